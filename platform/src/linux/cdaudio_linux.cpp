// A real CD drive. The table of contents and the door come from the CD-ROM ioctls on the drive's
// node, opened non-blocking so that an empty drive opens too. A play is a GStreamer pipeline
// (cdparanoiasrc in continuous mode, so one time line runs over the whole disc from the first
// track's start, into the sink OSTREL_AUDIO_SINK names) seeked to the range; its end of stream is
// the successful end of the play. The bus is read by a sync handler on the streaming threads,
// which queues the end under the play's number and wakes the notice descriptor; the UI thread
// drops ends of plays that were replaced meanwhile.

#include <fcntl.h>
#include <linux/cdrom.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>

#include <gst/gst.h>

#include <atomic>
#include <cstdlib>
#include <deque>
#include <mutex>

#include "platform/cd_toc.h"
#include "platform/cdaudio.h"
#include "platform/unique_fd.h"

namespace platform {
namespace {

// Integer division: at the 75 frames a second of CD audio this is 13333333 ns, a third of a
// nanosecond short. Over 300000 frames that adds up to 0.1 ms, far less than one frame.
constexpr GstClockTime kNsPerFrame = GST_SECOND / cd::kFramesPerSecond;
// Starting a pipeline on a drive that spins up can take seconds.
constexpr GstClockTime kStateTimeout = 10 * GST_SECOND;

// An empty disc means that no table of contents could be read, whatever the reason; doorOpen tells
// an open tray apart from the rest.
struct DriveState {
    bool doorOpen = false;
    std::optional<cd::Toc> disc;
};

DriveState readDrive(int fd)
{
    DriveState state;
    const int status = ::ioctl(fd, CDROM_DRIVE_STATUS, CDSL_CURRENT);
    state.doorOpen = status == CDS_TRAY_OPEN;
    // Both answers are needed: the first must be a plain OK, and the second can still say that no
    // disc is in.
    if (status != CDS_DISC_OK || ::ioctl(fd, CDROM_DISC_STATUS, 0) == CDS_NO_DISC)
        return state;
    cdrom_tochdr header{};
    if (::ioctl(fd, CDROMREADTOCHDR, &header) != 0 || header.cdth_trk0 < 1 ||
        header.cdth_trk1 < header.cdth_trk0)
        return state;
    std::vector<std::int32_t> starts;
    auto entry = [fd](int track) -> std::optional<std::int32_t> {
        cdrom_tocentry e{};
        e.cdte_track = static_cast<__u8>(track);
        // Asks for block numbers, so the kernel fills the lba member of the address union and not
        // the msf one.
        e.cdte_format = CDROM_LBA;
        if (::ioctl(fd, CDROMREADTOCENTRY, &e) != 0)
            return std::nullopt;
        return e.cdte_addr.lba;
    };
    for (int track = header.cdth_trk0; track <= header.cdth_trk1; ++track) {
        auto lba = entry(track);
        // One unreadable entry gives up the whole table: starts holds no track numbers, so a gap
        // would shift each later track by one.
        if (!lba)
            return state;
        starts.push_back(*lba);
    }
    if (auto leadOut = entry(CDROM_LEADOUT))
        state.disc = cd::Toc::fromBlockAddresses(header.cdth_trk0, starts, *leadOut);
    return state;
}

// Ends of plays reported by the streaming threads.
struct StreamEnd {
    std::uint64_t play = 0;
    CdNotice notice = CdNotice::Successful;
};

// One object per drive, shared by its handles, with at most one play at a time. The streaming
// threads touch only streaming_, wake_ and, under mutex_, ends_; the other members belong to the
// UI thread and have no lock.
class LinuxCdAudio final : public CdAudio {
public:
    explicit LinuxCdAudio(std::filesystem::path drive)
        : drive_(std::move(drive)), wake_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
    {
    }
    // Bringing the pipeline down stops its streaming threads, so onBusMessage cannot run on
    // members that are already destroyed.
    ~LinuxCdAudio() override { dropPipeline(); }

    std::unique_ptr<CdDevice> open() override;
    void setNoticeHandler(std::function<void(const CdCompletion&)> handler) override
    {
        handler_ = std::move(handler);
    }
    int noticeDescriptor() const override { return wake_.get(); }

    std::size_t dispatchNotices() override
    {
        std::uint64_t count = 0;
        // Resets the eventfd before the ends are collected. An end that arrives after this read
        // makes the descriptor readable again, so it is not missed.
        [[maybe_unused]] auto n = ::read(wake_.get(), &count, sizeof count);
        collectEnds();
        std::deque<CdCompletion> due;
        // The handler may start or stop a play, which appends to due_; the swap keeps this loop's
        // queue unchanged, and the new completions wait for the next dispatch.
        due.swap(due_);
        for (const CdCompletion& completion : due)
            if (handler_)
                handler_(completion);
        return due.size();
    }

    // --- the drive, used by the handles ---
    std::optional<DriveState> refresh(int fd)
    {
        collectEnds(); // a play that has ended is not reported as playing
        DriveState drive = readDrive(fd);
        // A disc that is gone or has another table fails the running play. This comes before toc_
        // is replaced, as address() must still count from the old disc's first track.
        if (owner_ && (!drive.disc || drive.disc != toc_))
            endPlay(CdNotice::Failure, address());
        if (drive.disc)
            toc_ = drive.disc;
        // The result always holds a value, so callers dereference it untested; a missing disc
        // shows only in its disc member.
        return drive;
    }

    // False means the play was refused and a running one goes on, unless refresh() ended it. Once
    // accepted, the outcome arrives as a notice, even when starting fails.
    bool play(int fd, std::uint32_t owner, std::uint32_t from, std::uint32_t to)
    {
        auto drive = refresh(fd);
        if (!drive->disc || from > to)
            return false;
        // Must come before owner_ changes, since endPlay() addresses the notice to the current
        // owner.
        if (owner_)
            endPlay(CdNotice::Superseded, address());
        owner_ = owner;
        ++play_;
        end_ = to;
        position_ = from;
        // An empty range succeeds at once, with no pipeline.
        if (from == to) {
            endPlay(CdNotice::Successful, to);
            return true;
        }
        if (!startPipeline(from, to)) {
            endPlay(CdNotice::Failure, from);
            return true; // the play was taken; it failed at once
        }
        return true;
    }

    bool pause(int fd)
    {
        if (!refresh(fd)->disc)
            return false;
        if (pipeline_ && !paused_) {
            // Taken while paused_ is still false; afterwards address() returns position_ without
            // asking the pipeline.
            position_ = address();
            gst_element_set_state(pipeline_, GST_STATE_PAUSED);
            gst_element_get_state(pipeline_, nullptr, nullptr, kStateTimeout);
            paused_ = true;
        }
        return true;
    }

    bool stop(int fd)
    {
        if (!refresh(fd)->disc)
            return false;
        if (owner_)
            endPlay(CdNotice::Aborted, address());
        return true;
    }

    void closed(std::uint32_t id)
    {
        // A handle whose play was superseded or has ended is no longer the owner, so closing it
        // leaves another handle's play running. Ids are never 0, so an idle drive does not match
        // either.
        if (owner_ == id)
            endPlay(CdNotice::Aborted, address());
    }

    std::optional<CdMode> mode(int fd)
    {
        auto drive = refresh(fd);
        if (drive->doorOpen)
            return CdMode::Open;
        if (!drive->disc)
            return CdMode::NotReady;
        if (!pipeline_)
            return CdMode::Stopped;
        return paused_ ? CdMode::Paused : CdMode::Playing;
    }

    std::uint32_t address()
    {
        if (!pipeline_ || paused_ || !toc_)
            return position_;
        gint64 at = 0;
        if (!gst_element_query_position(pipeline_, GST_FORMAT_TIME, &at) || at < 0)
            return position_;
        // Pipeline time 0 is the first track's start: with that at 150, a position of 2 s gives
        // 150 + 150 = 300. The limit keeps a pipeline that ran slightly past the range from
        // reporting more than its end.
        return std::min<std::uint64_t>(toc_->starts().front() + static_cast<std::uint64_t>(at) / kNsPerFrame,
                                       end_);
    }

    const std::filesystem::path& drive() const { return drive_; }
    const std::optional<cd::Toc>& toc() const { return toc_; }
    std::uint32_t nextId()
    {
        if (nextId_ == 0) // wrapped: 0 means "no device" to callers
            nextId_ = 1;
        return nextId_++;
    }

private:
    static GstBusSyncReply onBusMessage(GstBus*, GstMessage* message, gpointer self)
    {
        auto* audio = static_cast<LinuxCdAudio*>(self);
        const auto type = GST_MESSAGE_TYPE(message);
        if (type == GST_MESSAGE_EOS || type == GST_MESSAGE_ERROR) {
            {
                std::lock_guard lock(audio->mutex_);
                // Tagged with the play's number because the UI thread may start another play
                // before it reads this entry.
                audio->ends_.push_back({audio->streaming_.load(),
                                        type == GST_MESSAGE_EOS ? CdNotice::Successful : CdNotice::Failure});
            }
            const std::uint64_t one = 1;
            [[maybe_unused]] auto n = ::write(audio->wake_.get(), &one, sizeof one);
        }
        // A sync handler that returns GST_BUS_DROP owns the message and has to release it.
        gst_message_unref(message);
        return GST_BUS_DROP;
    }

    // Ends the plays the streaming threads saw end; ends of plays replaced meanwhile are stale.
    void collectEnds()
    {
        std::deque<StreamEnd> ends;
        {
            // Held only for the swap. endPlay() below waits for the streaming threads to stop, and
            // one of them may be waiting for this mutex in onBusMessage.
            std::lock_guard lock(mutex_);
            ends.swap(ends_);
        }
        // If play 5 has replaced play 4, a late end of 4 is skipped. An error followed by a second
        // message for the same play counts once, as the first clears owner_.
        for (const StreamEnd& end : ends)
            if (owner_ && end.play == play_)
                endPlay(end.notice, end.notice == CdNotice::Successful ? end_ : address());
    }

    bool startPipeline(std::uint32_t from, std::uint32_t to)
    {
        dropPipeline();
        if (!gst_init_check(nullptr, nullptr, nullptr) || !toc_)
            return false;
        const char* sinkText = std::getenv("OSTREL_AUDIO_SINK");
        const std::string sink = sinkText && *sinkText ? sinkText : "autoaudiosink";
        // Escapes quotes and backslashes, so the path stays inside the quoted property of the
        // pipeline text.
        gchar* device = g_strescape(drive_.c_str(), nullptr);
        const std::string description = "cdparanoiasrc device=\"" + std::string(device) +
                                        "\" mode=continuous ! audioconvert ! audioresample ! " + sink;
        g_free(device);
        GError* error = nullptr;
        pipeline_ = gst_parse_launch(description.c_str(), &error);
        // The parser can return an element together with an error; that counts as failure too, and
        // dropPipeline() releases the element.
        if (error) {
            g_error_free(error);
            dropPipeline();
            return false;
        }
        // Set before the handler is installed, so that no message is filed under the previous
        // play's number.
        streaming_ = play_;
        GstBus* bus = gst_element_get_bus(pipeline_);
        gst_bus_set_sync_handler(bus, &LinuxCdAudio::onBusMessage, this, nullptr);
        gst_object_unref(bus);
        const GstClockTime first = toc_->starts().front();
        // The pipeline has to reach PAUSED before it can take the seek. With the first track at
        // 150, playing from 4650 seeks to 4500 frames, about 60 s. The stop position is what
        // produces the end of stream at the range's end. The subtraction is unsigned, so the range
        // must not begin before the first track.
        if (gst_element_set_state(pipeline_, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE ||
            gst_element_get_state(pipeline_, nullptr, nullptr, kStateTimeout) == GST_STATE_CHANGE_FAILURE ||
            !gst_element_seek(pipeline_, 1.0, GST_FORMAT_TIME,
                              static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                              GST_SEEK_TYPE_SET, static_cast<gint64>((from - first) * kNsPerFrame),
                              GST_SEEK_TYPE_SET, static_cast<gint64>((to - first) * kNsPerFrame)) ||
            gst_element_set_state(pipeline_, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
            dropPipeline();
            return false;
        }
        paused_ = false;
        return true;
    }

    void dropPipeline()
    {
        if (!pipeline_)
            return;
        gst_element_set_state(pipeline_, GST_STATE_NULL);
        gst_object_unref(pipeline_);
        pipeline_ = nullptr;
        paused_ = false;
    }

    // Callers compute the address as an argument, before the pipeline it is read from is dropped.
    // The notice is only queued, so the handler runs from dispatchNotices() and not in the middle
    // of a device call.
    void endPlay(CdNotice notice, std::uint32_t at)
    {
        dropPipeline();
        if (owner_)
            due_.push_back({owner_, notice});
        owner_ = 0;
        position_ = at;
        const std::uint64_t one = 1;
        [[maybe_unused]] auto n = ::write(wake_.get(), &one, sizeof one);
    }

    std::filesystem::path drive_;
    UniqueFd wake_;
    std::function<void(const CdCompletion&)> handler_;
    std::deque<CdCompletion> due_;
    std::uint32_t nextId_ = 1;

    // The last table read; it stays when the drive is emptied, so a later refresh() can tell
    // whether the disc changed.
    std::optional<cd::Toc> toc_;
    GstElement* pipeline_ = nullptr;
    bool paused_ = false;
    // Id of the handle whose play is running or paused, 0 when there is none.
    std::uint32_t owner_ = 0;
    std::uint64_t play_ = 0;                  // number of the latest play
    std::atomic<std::uint64_t> streaming_{0}; // the play the pipeline's bus reports for
    std::uint32_t position_ = 0;              // while no pipeline runs, or paused
    std::uint32_t end_ = 0;

    std::mutex mutex_;
    std::deque<StreamEnd> ends_;
};

// A client's handle, with its own descriptor and time format; playing state lives in the shared
// audio object, which must outlive it.
class LinuxDevice final : public CdDevice {
public:
    LinuxDevice(LinuxCdAudio& audio, UniqueFd fd, std::uint32_t id)
        : audio_(audio), fd_(std::move(fd)), id_(id)
    {
    }
    ~LinuxDevice() override { audio_.closed(id_); }

    std::uint32_t id() const override { return id_; }
    void setTimeFormat(CdTimeFormat format) override { format_ = format; }
    CdTimeFormat timeFormat() const override { return format_; }

    bool play(std::uint32_t from, std::uint32_t to) override
    {
        auto drive = audio_.refresh(fd_.get());
        if (!drive->disc)
            return false;
        auto a = addressOf(*drive->disc, from);
        auto b = addressOf(*drive->disc, to);
        // Both points must convert before the shared play is touched, so a bad range does not
        // supersede a running one.
        return a && b && audio_.play(fd_.get(), id_, *a, *b);
    }

    bool playTo(std::uint32_t to) override
    {
        auto drive = audio_.refresh(fd_.get());
        if (!drive->disc)
            return false;
        auto b = addressOf(*drive->disc, to);
        // This is also how a paused play goes on: paused at 4000, playing to 9000 starts a new
        // play from 4000. Before any play the position is 0, which is raised to the first track's
        // start.
        const std::uint32_t here = std::max(audio_.address(), drive->disc->starts().front());
        return b && audio_.play(fd_.get(), id_, here, *b);
    }

    bool pause() override { return audio_.pause(fd_.get()); }
    bool stop() override { return audio_.stop(fd_.get()); }
    std::optional<CdMode> mode() override { return audio_.mode(fd_.get()); }

    std::optional<std::uint32_t> position() override
    {
        auto drive = audio_.refresh(fd_.get());
        if (!drive->disc)
            return std::nullopt;
        const std::uint32_t here = std::max(audio_.address(), drive->disc->starts().front());
        return format_ == CdTimeFormat::Tmsf ? drive->disc->tmsfOfAddress(here) : cd::Toc::msfOfAddress(here);
    }

    std::optional<std::uint32_t> trackLength(std::uint32_t track) override
    {
        auto drive = audio_.refresh(fd_.get());
        return drive->disc ? drive->disc->trackLength(track) : std::nullopt;
    }

    bool mediaPresent() override { return audio_.refresh(fd_.get())->disc.has_value(); }

    std::optional<std::uint32_t> trackCount() override
    {
        auto drive = audio_.refresh(fd_.get());
        return drive->disc ? std::optional(drive->disc->trackCount()) : std::nullopt;
    }

private:
    std::optional<std::uint32_t> addressOf(const cd::Toc& toc, std::uint32_t point) const
    {
        return format_ == CdTimeFormat::Tmsf ? toc.addressOfTmsf(point) : toc.addressOfMsf(point);
    }

    LinuxCdAudio& audio_;
    UniqueFd fd_;
    std::uint32_t id_;
    CdTimeFormat format_ = CdTimeFormat::Msf;
};

std::unique_ptr<CdDevice> LinuxCdAudio::open()
{
    if (!wake_)
        return nullptr;
    UniqueFd fd(::open(drive_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    // A node that does not answer the drive status is no CD drive.
    if (!fd || ::ioctl(fd.get(), CDROM_DRIVE_STATUS, CDSL_CURRENT) < 0)
        return nullptr;
    // Opening needs a readable disc. This refresh also fails another handle's play if the disc was
    // changed.
    if (!refresh(fd.get())->disc)
        return nullptr;
    const std::uint32_t id = nextId();
    return std::make_unique<LinuxDevice>(*this, std::move(fd), id);
}

} // namespace

std::unique_ptr<CdAudio> makeLinuxCdAudio(std::filesystem::path drive)
{
    return std::make_unique<LinuxCdAudio>(std::move(drive));
}

} // namespace platform
