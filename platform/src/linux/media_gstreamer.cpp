// The media player on GStreamer's playbin, driven through the C API.
//
// Threads: playbin decodes and plays on its own streaming threads. They never call the owner:
// bus messages are caught by a synchronous bus handler and pictures by the appsink's callbacks,
// both of which only note what happened (under a mutex) and make the event descriptor readable.
// dispatchEvents() then acts on the owner's thread. Only the newest picture is kept, so a slow
// UI drops pictures instead of holding up the streaming thread.
//
// Building the first playbin of a process loads GStreamer's registry and plugins, tens of
// milliseconds. A player builds its playbin on a thread of its own from the moment it is made, so
// that the program's window comes up meanwhile; the first file or stream waits for the build.
// Until then volume and mute are only kept, and applied once the pipeline is there.
//
// Everything taken from GStreamer with a reference is held in the owners of gst_owned.h: a player
// changes files thousands of times in a session, and one forgotten reference per change adds up.

#include <fcntl.h>
#include <sys/stat.h>

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "../media_events.h"
#include "../media_wave_length.h"
#include "gst_owned.h"
#include "platform/debug.h"
#include "platform/media.h"
#include "platform/outside_file.h"
#include "platform/unique_fd.h"

namespace platform {
namespace {

using media_detail::MediaEvents;
namespace ps = play_state;

// Opening a local file (typefinding, demuxing the header, one decoded buffer) takes a few tens
// of milliseconds; this is only the bound for a file system that hangs.
constexpr GstClockTime kOpenWait = 2 * GST_SECOND;
// Running a stream to learn its length (see runForLength) takes milliseconds: the parser posts its
// estimate after a few seconds' worth of frames, decoded as fast as the machine goes. This is only
// the bound for a stream that never tells.
constexpr std::chrono::seconds kLengthRunLimit{2};

#if G_BYTE_ORDER == G_LITTLE_ENDIAN
constexpr const char* kPictureCaps = "video/x-raw,format=BGRA";
#else
constexpr const char* kPictureCaps = "video/x-raw,format=ARGB";
#endif

bool gstreamerReady()
{
    // gst_init_check is not safe to run twice at once; a function-local static is.
    static const bool ready = [] {
        GError* failure = nullptr;
        const bool ok = gst_init_check(nullptr, nullptr, &failure);
        if (const gst::ErrorRef error{failure})
            debug::output(std::string("GStreamer: ") + error->message + "\n");
        return ok;
    }();
    return ready;
}

bool isReadableRegularFile(const std::string& path)
{
    // Without blocking: a FIFO at the name would hold the caller in open() for good.
    return opensAsRegularFile(path);
}

std::string stringTag(const GstTagList* list, const char* tag, guint index = 0)
{
    const gchar* value = nullptr;
    if (!gst_tag_list_peek_string_index(list, tag, index, &value) || !value)
        return {};
    return value;
}

MediaTags tagsFrom(const GstTagList* list)
{
    MediaTags tags;
    if (!list)
        return tags;
    tags.title = stringTag(list, GST_TAG_TITLE);
    tags.album = stringTag(list, GST_TAG_ALBUM);
    const guint artists = gst_tag_list_get_tag_size(list, GST_TAG_ARTIST);
    for (guint i = 0; i < artists; ++i) {
        std::string artist = stringTag(list, GST_TAG_ARTIST, i);
        if (!artist.empty())
            tags.artists.push_back(std::move(artist));
    }
    guint track = 0;
    if (gst_tag_list_get_uint(list, GST_TAG_TRACK_NUMBER, &track))
        tags.trackNumber = static_cast<int>(std::min<guint>(track, 1u << 30));
    GstSample* picture = nullptr;
    if (!gst_tag_list_get_sample(list, GST_TAG_IMAGE, &picture))
        gst_tag_list_get_sample(list, GST_TAG_PREVIEW_IMAGE, &picture);
    const gst::SampleRef image{picture};
    if (GstBuffer* buffer = image ? gst_sample_get_buffer(image.get()) : nullptr) {
        GstMapInfo mapped;
        if (gst_buffer_map(buffer, &mapped, GST_MAP_READ)) {
            const auto* bytes = reinterpret_cast<const std::byte*>(mapped.data);
            tags.image.assign(bytes, bytes + mapped.size);
            gst_buffer_unmap(buffer, &mapped);
        }
        const GstCaps* caps = gst_sample_get_caps(image.get());
        if (caps && gst_caps_get_size(caps) > 0)
            tags.imageType = gst_structure_get_name(gst_caps_get_structure(caps, 0));
    }
    return tags;
}

// Hundredths of a decibel to the linear factor playbin's volume property takes.
double linearVolume(int hundredthsOfDb)
{
    return std::pow(10.0, hundredthsOfDb / 2000.0);
}

GstElement* makeElement(const char* factory)
{
    return gst_element_factory_make(factory, nullptr);
}

GstElement* makeSilentSink()
{
    GstElement* sink = makeElement("fakesink");
    if (sink)
        g_object_set(sink, "sync", FALSE, nullptr);
    return sink;
}

GstElement* makeAudioSink(const std::string& description)
{
    GError* failure = nullptr;
    gst::ObjectRef<GstElement> sink{gst_parse_bin_from_description(description.c_str(), TRUE, &failure)};
    if (const gst::ErrorRef error{failure}) {
        debug::output("Audio sink \"" + description + "\" refused (" + error->message +
                      "); using autoaudiosink\n");
        sink.reset();
    }
    return sink ? sink.release() : makeElement("autoaudiosink");
}

class GstMediaPlayer final : public MediaPlayer {
public:
    GstMediaPlayer(MediaRole role, std::function<std::string()> audioSink) : silent_(role == MediaRole::Probe)
    {
        auto build = [this, sink = std::move(audioSink)]() -> gst::ObjectRef<GstElement> {
            // Nothing thrown here may reach the owner through the future: no pipeline instead.
            try {
                return buildPlaybin(sink);
            } catch (const std::exception& e) {
                debug::output(std::string("GStreamer: cannot build the player: ") + e.what() + "\n");
                return {};
            }
        };
        try {
            building_ = std::async(std::launch::async, std::move(build));
        } catch (const std::system_error&) {
            // No thread to be had: built here, as the first file would wait for it anyway.
            std::promise<gst::ObjectRef<GstElement>> built;
            built.set_value(build());
            building_ = built.get_future();
        }
    }

    ~GstMediaPlayer() override
    {
        // The build holds `this` in the picture sink's callbacks: it ends before the player does.
        if (!pipelineReady())
            return;
        // NULL waits for the streaming threads, so no handler runs after this.
        gst_element_set_state(playbin_.get(), GST_STATE_NULL);
        gst_bus_set_sync_handler(bus().get(), nullptr, nullptr, nullptr);
        dropNotes();
    }

    GstMediaPlayer(const GstMediaPlayer&) = delete;
    GstMediaPlayer& operator=(const GstMediaPlayer&) = delete;

    void setFileName(const std::string& path) override
    {
        ++generation_;
        if (isStreamLocation(path))
            return openStream(path);
        const bool usable = !path.empty() && pipelineReady() && isReadableRegularFile(path);
        // A wave file's length is in its header: probing it needs no pipeline at all, which
        // matters when a playlist of many files is loaded. The pipeline stays down until Play,
        // Pause or a seek needs it; the audible player's goes all the way down to NULL then, as
        // READY may open the audio device.
        const std::optional<double> waveSeconds =
            usable && !autoStart_ ? media_detail::pcmWaveSeconds(path) : std::nullopt;
        unload(waveSeconds && !silent_ ? GST_STATE_NULL : GST_STATE_READY);
        if (!usable)
            return closeFile();
        GError* failure = nullptr;
        const gst::StringRef uri{gst_filename_to_uri(path.c_str(), &failure)};
        const gst::ErrorRef error{failure};
        if (!uri)
            return closeFile();
        g_object_set(playbin_.get(), "uri", uri.get(), nullptr);
        fileName_ = path;
        if (waveSeconds) {
            duration_ = *waveSeconds;
            return setState(ps::kStopped);
        }

        // Open the file before returning, as the rack expects its duration and picture size
        // right after assigning the name. A stream that failed already is refused at once.
        if (!bringUp() || waitForPreroll() == GST_STATE_CHANGE_FAILURE || failureNoted())
            return closeFile();
        // Only the silent player may run a stream to learn its length; the playing one learns it
        // while it plays (duration() asks again until it is known).
        if (silent_ && duration() <= 0 && !runForLength())
            return closeFile();
        if (autoStart_) {
            pipelineUp_ = true;
            if (gst_element_set_state(playbin_.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
                return closeFile();
        }
        setState(autoStart_ ? ps::kPlaying : ps::kStopped);
    }
    std::string fileName() const override { return fileName_; }

    MediaTags tags() const override
    {
        std::lock_guard lock(notesMutex_);
        return tagsFrom(tags_.get());
    }

    void setAutoStart(bool on) override { autoStart_ = on; }
    bool autoStart() const override { return autoStart_; }

    double currentPosition() const override
    {
        if (!hasFile())
            return -1;
        if (seekTarget_ && asyncDone_.load() == seekMark_)
            return *seekTarget_; // the seek has not settled yet; the old position would flicker
        gint64 at = 0;
        if (!pipelineUp_ || !gst_element_query_position(playbin_.get(), GST_FORMAT_TIME, &at) || at < 0)
            return seekTarget_.value_or(0);
        return double(at) / GST_SECOND;
    }

    void setCurrentPosition(double seconds) override
    {
        if (!hasFile() || !std::isfinite(seconds))
            return;
        const double length = duration();
        seconds = std::max(seconds, 0.0);
        if (length > 0)
            seconds = std::min(seconds, length);
        seekTo(seconds);
    }

    double duration() const override
    {
        if (!hasFile())
            return 0;
        if (duration_ <= 0 && pipelineUp_) {
            gint64 length = 0;
            if (gst_element_query_duration(playbin_.get(), GST_FORMAT_TIME, &length) && length > 0)
                duration_ = double(length) / GST_SECOND;
        }
        return std::max(duration_, 0.0);
    }

    int playState() const override { return state_; }

    int volume() const override { return volume_; }
    void setVolume(int hundredthsOfDb) override
    {
        volume_ = std::clamp(hundredthsOfDb, kMediaVolumeMin, kMediaVolumeMax);
        applyVolume();
    }
    bool mute() const override { return mute_; }
    void setMute(bool on) override
    {
        mute_ = on;
        if (playbin_)
            g_object_set(playbin_.get(), "mute", gboolean(on), nullptr);
    }

    int imageSourceWidth() const override
    {
        if (!hasFile())
            return 0;
        if (width_ > 0 || !pipelineUp_)
            return std::max(width_, 0);
        gint videoStreams = 0;
        g_object_get(playbin_.get(), "n-video", &videoStreams, nullptr);
        if (videoStreams <= 0)
            return 0;
        GstPad* videoPad = nullptr;
        g_signal_emit_by_name(playbin_.get(), "get-video-pad", 0, &videoPad);
        const gst::ObjectRef<GstPad> pad{videoPad};
        if (!pad)
            return 0;
        const gst::CapsRef caps{gst_pad_get_current_caps(pad.get())};
        if (caps && gst_caps_get_size(caps.get()) > 0)
            gst_structure_get_int(gst_caps_get_structure(caps.get(), 0), "width", &width_);
        return std::max(width_, 0);
    }

    void play() override
    {
        if (!hasFile())
            return;
        pipelineUp_ = true;
        if (gst_element_set_state(playbin_.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
            return closeFile();
        setState(ps::kPlaying);
    }
    void pause() override
    {
        if (!hasFile())
            return;
        if (!bringUp())
            return closeFile();
        setState(ps::kPaused);
    }
    void stop() override
    {
        if (!hasFile())
            return;
        // Paused underneath: the position stays where it was, and Play carries on from there.
        if (pipelineUp_ && !bringUp())
            return closeFile();
        setState(ps::kStopped);
    }

    void setEndOfStreamHandler(std::function<void(std::int32_t)> handler) override
    {
        onEnd_ = std::move(handler);
    }
    void setPlayStateHandler(std::function<void(int, int)> handler) override
    {
        onState_ = std::move(handler);
    }
    void setVideoFrameHandler(std::function<void(const VideoFrame&)> handler) override
    {
        onFrame_ = std::move(handler);
    }
    int eventDescriptor() const override { return events_.descriptor(); }

    void dispatchEvents() override
    {
        Notes notes = takeNotes();
        if (notes.failed) {
            closeFile();
        } else if (notes.ended && hasFile()) {
            // The end stops the player and rewinds it, so Play starts the file again.
            if (!bringUp())
                closeFile();
            else
                seekTo(0);
            if (hasFile())
                setState(ps::kStopped);
            events_.endOfStream(0);
        }
        const std::uint64_t generation = generation_;
        const MediaEvents::Taken taken = events_.take();
        if (taken.state && onState_)
            onState_(taken.state->first, taken.state->second);
        if (taken.endOfStream && onEnd_)
            onEnd_(*taken.endOfStream);
        // A handler may have loaded another file, or the file failed: its picture is not shown then.
        if (notes.picture && generation == generation_ && hasFile() && onFrame_)
            deliverPicture(notes.picture.get());
    }

private:
    // What the streaming threads noted for the owner.
    struct Notes {
        bool ended = false;
        bool failed = false;
        gst::SampleRef picture;
    };

    bool hasFile() const { return !fileName_.empty(); }

    // Runs on the building thread: touches nothing of the player's but the picture sink's link
    // back to it, which only streaming threads use, once the pipeline plays.
    gst::ObjectRef<GstElement> buildPlaybin(const std::function<std::string()>& audioSink)
    {
        if (!gstreamerReady())
            return {};
        GstElement* made = makeElement("playbin");
        if (!made)
            return {};
        gst::ObjectRef<GstElement> playbin{GST_ELEMENT(gst_object_ref_sink(made))};
        // The sinks are floating: playbin takes them over.
        GstElement* audio =
            silent_ ? makeSilentSink() : makeAudioSink(audioSink ? audioSink() : std::string());
        GstElement* video = silent_ ? makeSilentSink() : makePictureSink();
        if (audio)
            g_object_set(playbin.get(), "audio-sink", audio, nullptr);
        if (video)
            g_object_set(playbin.get(), "video-sink", video, nullptr);
        return playbin;
    }

    // Waits for the build when it is still running; false when GStreamer or playbin is missing.
    // The owner's thread is the only one that sets `playbin_`, before any streaming thread exists.
    bool pipelineReady()
    {
        if (building_.valid()) {
            playbin_ = building_.get();
            if (playbin_) {
                gst_bus_set_sync_handler(bus().get(), &GstMediaPlayer::onBusMessage, this, nullptr);
                applyVolume();
                g_object_set(playbin_.get(), "mute", gboolean(mute_), nullptr);
            }
        }
        return bool(playbin_);
    }

    gst::ObjectRef<GstBus> bus() const { return gst::ObjectRef<GstBus>{gst_element_get_bus(playbin_.get())}; }

    GstElement* makePictureSink()
    {
        GstElement* sink = makeElement("appsink");
        if (!sink)
            return makeSilentSink();
        const gst::CapsRef caps{gst_caps_from_string(kPictureCaps)};
        g_object_set(sink, "caps", caps.get(), "max-buffers", 1u, "drop", TRUE, nullptr);
        GstAppSinkCallbacks callbacks{};
        callbacks.new_preroll = &GstMediaPlayer::onPreroll;
        callbacks.new_sample = &GstMediaPlayer::onSample;
        gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, this, nullptr);
        return sink;
    }

    static GstFlowReturn onPreroll(GstAppSink* sink, gpointer self)
    {
        static_cast<GstMediaPlayer*>(self)->notePicture(gst_app_sink_pull_preroll(sink));
        return GST_FLOW_OK;
    }

    static GstFlowReturn onSample(GstAppSink* sink, gpointer self)
    {
        static_cast<GstMediaPlayer*>(self)->notePicture(gst_app_sink_pull_sample(sink));
        return GST_FLOW_OK;
    }

    void notePicture(GstSample* pulled)
    {
        gst::SampleRef sample{pulled};
        if (!sample)
            return;
        {
            std::lock_guard lock(notesMutex_);
            std::swap(notes_.picture, sample);
        }
        sample.reset(); // the older picture, freed outside the lock
        events_.wake();
    }

    // Every message passes through here and is dropped: a handler that drops a message owns it.
    static GstBusSyncReply onBusMessage(GstBus*, GstMessage* posted, gpointer data)
    {
        const gst::MessageRef message{posted};
        auto* self = static_cast<GstMediaPlayer*>(data);
        switch (GST_MESSAGE_TYPE(posted)) {
        case GST_MESSAGE_EOS:
            self->note([](Notes& n) { n.ended = true; });
            break;
        case GST_MESSAGE_ERROR: {
            GError* failure = nullptr;
            gst_message_parse_error(posted, &failure, nullptr);
            const gst::ErrorRef error{failure};
            debug::output(std::string("Media player: ") + (error ? error->message : "failure") + "\n");
            self->note([](Notes& n) { n.failed = true; });
            break;
        }
        case GST_MESSAGE_DURATION_CHANGED: {
            std::lock_guard lock(self->notesMutex_);
            ++self->lengthChanges_;
            self->lengthChanged_.notify_all();
            break;
        }
        case GST_MESSAGE_TAG: {
            GstTagList* postedTags = nullptr;
            gst_message_parse_tag(posted, &postedTags);
            gst::TagListRef tags{postedTags};
            std::lock_guard lock(self->notesMutex_);
            // The same tags reach every sink; the first value of each one stands.
            if (!self->tags_)
                self->tags_ = std::move(tags);
            else if (tags) {
                // The list kept may still be shared with the message that brought it.
                self->tags_.reset(gst_tag_list_make_writable(self->tags_.release()));
                gst_tag_list_insert(self->tags_.get(), tags.get(), GST_TAG_MERGE_KEEP);
            }
            break;
        }
        case GST_MESSAGE_ASYNC_DONE:
            if (GST_MESSAGE_SRC(posted) == GST_OBJECT(self->playbin_.get()))
                ++self->asyncDone_;
            break;
        default:
            break;
        }
        // Nobody pops this bus: everything the player needs was noted above.
        return GST_BUS_DROP;
    }

    template <typename F> void note(F change)
    {
        {
            std::lock_guard lock(notesMutex_);
            change(notes_);
            lengthChanged_.notify_all(); // the end or a failure ends the wait for the length too
        }
        events_.wake();
    }

    Notes takeNotes()
    {
        std::lock_guard lock(notesMutex_);
        return std::exchange(notes_, Notes{});
    }

    void dropNotes() { takeNotes(); }

    bool failureNoted()
    {
        std::lock_guard lock(notesMutex_);
        return notes_.failed;
    }

    // Brings the pipeline down to `down` and drops what its streams noted. READY between files:
    // the next file passes through it anyway, and GStreamer (1.22) keeps about 4 KB for good on
    // every trip through NULL. NULL when no file follows, which also lets the audio device go.
    void takeDown(GstState down)
    {
        // A pipeline already resting at `down` is left alone: each state change takes playbin's
        // locks and wakes its threads, which adds up over a list of thousands of probed files.
        if (playbin_ && (pipelineUp_ || resting_ != down))
            gst_element_set_state(playbin_.get(), down);
        resting_ = down;
        pipelineUp_ = false;
        dropNotes();
        events_.forgetEndOfStream();
    }

    // Takes the pipeline down and forgets everything about the previous file.
    void unload(GstState down)
    {
        takeDown(down);
        {
            std::lock_guard lock(notesMutex_);
            tags_.reset();
        }
        duration_ = 0;
        width_ = 0;
        seekTarget_.reset();
    }

    void closeFile()
    {
        // READY holds no file open (the source exists from PAUSED on); only the audible player's
        // sinks may hold the sound device there, so only it goes down to NULL.
        unload(silent_ ? GST_STATE_READY : GST_STATE_NULL);
        fileName_.clear();
        setState(ps::kNoFile);
    }

    // A network stream is handed to playbin as it is and not waited for: connecting may take
    // long, and its length may never be known. Failures arrive as for a file that turns out
    // undecodable. The silent probe never opens one: learning about a stream means receiving it.
    void openStream(const std::string& uri)
    {
        unload(GST_STATE_READY);
        if (silent_ || !pipelineReady())
            return closeFile();
        g_object_set(playbin_.get(), "uri", uri.c_str(), nullptr);
        fileName_ = uri;
        if (autoStart_) {
            pipelineUp_ = true;
            if (gst_element_set_state(playbin_.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
                return closeFile();
        }
        setState(autoStart_ ? ps::kPlaying : ps::kStopped);
    }

    // Puts the pipeline in PAUSED (from READY or PLAYING); false when that fails at once.
    bool bringUp()
    {
        pipelineUp_ = true;
        return gst_element_set_state(playbin_.get(), GST_STATE_PAUSED) != GST_STATE_CHANGE_FAILURE;
    }

    // A stream with its length in no header (an MP3 without a Xing or VBRI frame, at a constant
    // bitrate or not) gets it from its parser, which estimates it from the frames it has seen and
    // posts it a few seconds' worth of frames in. Nothing flows past the preroll, so waiting in
    // PAUSED brings nothing: the silent player runs the stream into its free-running sinks until
    // the length is posted, the stream ends or fails, then takes the pipeline down again, so the
    // file stays opened and unplayed. False when the stream failed.
    bool runForLength()
    {
        if (gst_element_set_state(playbin_.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
            return false;
        const auto deadline = std::chrono::steady_clock::now() + kLengthRunLimit;
        bool failed = false;
        std::unique_lock lock(notesMutex_);
        for (;;) {
            const unsigned seen = lengthChanges_;
            const bool ended = notes_.ended;
            failed = notes_.failed;
            lock.unlock();
            if (failed || duration() > 0 || ended)
                break;
            lock.lock();
            if (!lengthChanged_.wait_until(lock, deadline, [&] {
                    return lengthChanges_ != seen || notes_.failed || notes_.ended;
                })) {
                lock.unlock();
                break;
            }
        }
        imageSourceWidth(); // kept for when the pipeline is down
        takeDown(GST_STATE_READY);
        return !failed;
    }

    GstStateChangeReturn waitForPreroll() const
    {
        return gst_element_get_state(playbin_.get(), nullptr, nullptr, kOpenWait);
    }

    void seekTo(double seconds)
    {
        // A seek needs a prerolled pipeline; opening a file takes only moments (see kOpenWait).
        if (!pipelineUp_ && !bringUp())
            return closeFile();
        if (waitForPreroll() == GST_STATE_CHANGE_FAILURE)
            return closeFile();
        const auto at = gint64(seconds * GST_SECOND);
        const unsigned mark = asyncDone_.load();
        const auto flags = GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE);
        if (gst_element_seek_simple(playbin_.get(), GST_FORMAT_TIME, flags, at)) {
            seekTarget_ = seconds;
            seekMark_ = mark;
        }
    }

    void applyVolume()
    {
        if (playbin_)
            g_object_set(playbin_.get(), "volume", linearVolume(volume_), nullptr);
    }

    void setState(int state)
    {
        if (state == state_)
            return;
        events_.stateChanged(state_, state);
        state_ = state;
    }

    void deliverPicture(GstSample* sample)
    {
        GstVideoInfo info;
        GstCaps* caps = gst_sample_get_caps(sample);
        GstBuffer* buffer = gst_sample_get_buffer(sample);
        if (!caps || !buffer || !gst_video_info_from_caps(&info, caps))
            return;
        GstVideoFrame mapped;
        if (!gst_video_frame_map(&mapped, &info, buffer, GST_MAP_READ))
            return;
        VideoFrame frame;
        frame.width = GST_VIDEO_FRAME_WIDTH(&mapped);
        frame.height = GST_VIDEO_FRAME_HEIGHT(&mapped);
        frame.stride = GST_VIDEO_FRAME_PLANE_STRIDE(&mapped, 0);
        const auto* pixels = static_cast<const std::uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&mapped, 0));
        frame.pixels = {pixels, std::size_t(frame.stride) * std::size_t(frame.height)};
        if (width_ <= 0)
            width_ = frame.width;
        onFrame_(frame);
        gst_video_frame_unmap(&mapped);
    }

    const bool silent_;                                // the probe: never heard nor seen
    std::future<gst::ObjectRef<GstElement>> building_; // valid until the owner has taken the result
    gst::ObjectRef<GstElement> playbin_;
    MediaEvents events_;
    mutable std::mutex notesMutex_; // guards notes_, tags_ and lengthChanges_
    Notes notes_;
    gst::TagListRef tags_;
    unsigned lengthChanges_ = 0;
    std::condition_variable lengthChanged_;
    std::atomic<unsigned> asyncDone_{0};

    std::string fileName_;
    std::uint64_t generation_ = 0;
    bool autoStart_ = true;
    bool pipelineUp_ = false;           // past READY: position and stream queries mean something
    GstState resting_ = GST_STATE_NULL; // where takeDown() last left the pipeline
    int state_ = ps::kNoFile;
    int volume_ = kMediaVolumeMax;
    bool mute_ = false;
    mutable double duration_ = 0;
    mutable int width_ = 0;
    std::optional<double> seekTarget_;
    unsigned seekMark_ = 0;

    std::function<void(std::int32_t)> onEnd_;
    std::function<void(int, int)> onState_;
    std::function<void(const VideoFrame&)> onFrame_;
};

} // namespace

std::unique_ptr<MediaPlayer> createGstreamerMediaPlayer(MediaRole role,
                                                        std::function<std::string()> audioSink)
{
    return std::make_unique<GstMediaPlayer>(role, std::move(audioSink));
}

std::unique_ptr<MediaPlayer> createGstreamerMediaPlayer(MediaRole role, const std::string& audioSink)
{
    return createGstreamerMediaPlayer(role, [audioSink] { return audioSink; });
}

} // namespace platform
