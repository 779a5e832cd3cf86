// The media player on GStreamer's playbin, driven through the C API.
//
// Threads: playbin decodes and plays on its own streaming threads. They never call the owner:
// bus messages are caught by a synchronous bus handler and pictures by the appsink's callbacks,
// both of which only note what happened (under a mutex) and make the event descriptor readable.
// dispatchEvents() then acts on the owner's thread. Only the newest picture is kept, so a slow
// UI drops pictures instead of holding up the streaming thread.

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
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "../media_events.h"
#include "../media_wave_length.h"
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
// Parsers of streams without a length in their header (MP3 without a Xing frame) post it a few
// frames after the preroll; waited for only when the preroll did not bring it.
constexpr std::chrono::milliseconds kLengthWait{1000};

#if G_BYTE_ORDER == G_LITTLE_ENDIAN
constexpr const char* kPictureCaps = "video/x-raw,format=BGRA";
#else
constexpr const char* kPictureCaps = "video/x-raw,format=ARGB";
#endif

bool gstreamerReady()
{
    // gst_init_check is not safe to run twice at once; a function-local static is.
    static const bool ready = [] {
        GError* error = nullptr;
        const bool ok = gst_init_check(nullptr, nullptr, &error);
        if (error) {
            debug::output(std::string("GStreamer: ") + error->message + "\n");
            g_error_free(error);
        }
        return ok;
    }();
    return ready;
}

bool isReadableRegularFile(const std::string& path)
{
    // Without blocking: a FIFO at the name would hold the caller in open() for good.
    return opensAsRegularFile(path);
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
    GError* error = nullptr;
    GstElement* sink = gst_parse_bin_from_description(description.c_str(), TRUE, &error);
    if (error) {
        debug::output("Audio sink \"" + description + "\" refused (" + error->message +
                      "); using autoaudiosink\n");
        g_error_free(error);
        if (sink)
            gst_object_unref(sink);
        sink = nullptr;
    }
    return sink ? sink : makeElement("autoaudiosink");
}

class GstMediaPlayer final : public MediaPlayer {
public:
    GstMediaPlayer(MediaRole role, const std::string& audioSink)
    {
        if (!gstreamerReady())
            return;
        playbin_ = makeElement("playbin");
        if (!playbin_)
            return;
        gst_object_ref_sink(playbin_);
        const bool silent = role == MediaRole::Probe;
        GstElement* audio = silent ? makeSilentSink() : makeAudioSink(audioSink);
        GstElement* video = silent ? makeSilentSink() : makePictureSink();
        if (audio)
            g_object_set(playbin_, "audio-sink", audio, nullptr);
        if (video)
            g_object_set(playbin_, "video-sink", video, nullptr);
        GstBus* bus = gst_element_get_bus(playbin_);
        gst_bus_set_sync_handler(bus, &GstMediaPlayer::onBusMessage, this, nullptr);
        gst_object_unref(bus);
        applyVolume();
    }

    ~GstMediaPlayer() override
    {
        if (!playbin_)
            return;
        // NULL waits for the streaming threads, so no handler runs after this.
        gst_element_set_state(playbin_, GST_STATE_NULL);
        GstBus* bus = gst_element_get_bus(playbin_);
        gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
        gst_object_unref(bus);
        dropNotes();
        gst_object_unref(playbin_);
    }

    GstMediaPlayer(const GstMediaPlayer&) = delete;
    GstMediaPlayer& operator=(const GstMediaPlayer&) = delete;

    void setFileName(const std::string& path) override
    {
        ++generation_;
        unload();
        if (path.empty() || !playbin_ || !isReadableRegularFile(path))
            return closeFile();
        GError* error = nullptr;
        gchar* uri = gst_filename_to_uri(path.c_str(), &error);
        if (!uri) {
            if (error)
                g_error_free(error);
            return closeFile();
        }
        g_object_set(playbin_, "uri", uri, nullptr);
        g_free(uri);
        fileName_ = path;

        // A wave file's length is in its header: probing it needs no pipeline at all, which
        // matters when a playlist of many files is loaded. The pipeline stays down (not even
        // READY, which may open the audio device) until Play, Pause or a seek needs it.
        if (!autoStart_) {
            if (std::optional<double> seconds = media_detail::pcmWaveSeconds(path)) {
                duration_ = *seconds;
                return setState(ps::kStopped);
            }
        }
        // Open the file before returning, as the rack expects its duration and picture size
        // right after assigning the name.
        if (!bringUp() || waitForPreroll() == GST_STATE_CHANGE_FAILURE)
            return closeFile();
        waitForLength();
        if (autoStart_ && gst_element_set_state(playbin_, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
            return closeFile();
        setState(autoStart_ ? ps::kPlaying : ps::kStopped);
    }
    std::string fileName() const override { return fileName_; }

    void setAutoStart(bool on) override { autoStart_ = on; }
    bool autoStart() const override { return autoStart_; }

    double currentPosition() const override
    {
        if (!hasFile())
            return -1;
        if (seekTarget_ && asyncDone_.load() == seekMark_)
            return *seekTarget_; // the seek has not settled yet; the old position would flicker
        gint64 at = 0;
        if (!pipelineUp_ || !gst_element_query_position(playbin_, GST_FORMAT_TIME, &at) || at < 0)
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
            if (gst_element_query_duration(playbin_, GST_FORMAT_TIME, &length) && length > 0)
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
            g_object_set(playbin_, "mute", gboolean(on), nullptr);
    }

    int imageSourceWidth() const override
    {
        if (!hasFile() || !pipelineUp_)
            return 0;
        if (width_ > 0)
            return width_;
        gint videoStreams = 0;
        g_object_get(playbin_, "n-video", &videoStreams, nullptr);
        if (videoStreams <= 0)
            return 0;
        GstPad* pad = nullptr;
        g_signal_emit_by_name(playbin_, "get-video-pad", 0, &pad);
        if (!pad)
            return 0;
        if (GstCaps* caps = gst_pad_get_current_caps(pad)) {
            if (gst_caps_get_size(caps) > 0)
                gst_structure_get_int(gst_caps_get_structure(caps, 0), "width", &width_);
            gst_caps_unref(caps);
        }
        gst_object_unref(pad);
        return std::max(width_, 0);
    }

    void play() override
    {
        if (!hasFile())
            return;
        pipelineUp_ = true;
        if (gst_element_set_state(playbin_, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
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
            deliverPicture(notes.picture);
        if (notes.picture)
            gst_sample_unref(notes.picture);
    }

private:
    // What the streaming threads noted for the owner.
    struct Notes {
        bool ended = false;
        bool failed = false;
        GstSample* picture = nullptr;
    };

    bool hasFile() const { return !fileName_.empty(); }

    GstElement* makePictureSink()
    {
        GstElement* sink = makeElement("appsink");
        if (!sink)
            return makeSilentSink();
        GstCaps* caps = gst_caps_from_string(kPictureCaps);
        g_object_set(sink, "caps", caps, "max-buffers", 1u, "drop", TRUE, nullptr);
        gst_caps_unref(caps);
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

    void notePicture(GstSample* sample)
    {
        if (!sample)
            return;
        GstSample* older = nullptr;
        {
            std::lock_guard lock(notesMutex_);
            older = std::exchange(notes_.picture, sample);
        }
        if (older)
            gst_sample_unref(older);
        events_.wake();
    }

    static GstBusSyncReply onBusMessage(GstBus*, GstMessage* message, gpointer data)
    {
        auto* self = static_cast<GstMediaPlayer*>(data);
        switch (GST_MESSAGE_TYPE(message)) {
        case GST_MESSAGE_EOS:
            self->note([](Notes& n) { n.ended = true; });
            break;
        case GST_MESSAGE_ERROR: {
            GError* error = nullptr;
            gst_message_parse_error(message, &error, nullptr);
            debug::output(std::string("Media player: ") + (error ? error->message : "failure") + "\n");
            if (error)
                g_error_free(error);
            self->note([](Notes& n) { n.failed = true; });
            break;
        }
        case GST_MESSAGE_DURATION_CHANGED: {
            std::lock_guard lock(self->notesMutex_);
            ++self->lengthChanges_;
            self->lengthChanged_.notify_all();
            break;
        }
        case GST_MESSAGE_ASYNC_DONE:
            if (GST_MESSAGE_SRC(message) == GST_OBJECT(self->playbin_))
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
            lengthChanged_.notify_all(); // a failure ends the wait for the length too
        }
        events_.wake();
    }

    Notes takeNotes()
    {
        std::lock_guard lock(notesMutex_);
        return std::exchange(notes_, Notes{});
    }

    void dropNotes()
    {
        Notes notes = takeNotes();
        if (notes.picture)
            gst_sample_unref(notes.picture);
    }

    // Stops the pipeline and forgets everything about the previous file.
    void unload()
    {
        if (playbin_)
            gst_element_set_state(playbin_, GST_STATE_NULL);
        pipelineUp_ = false;
        dropNotes();
        events_.forgetEndOfStream();
        duration_ = 0;
        width_ = 0;
        seekTarget_.reset();
    }

    void closeFile()
    {
        unload();
        fileName_.clear();
        setState(ps::kNoFile);
    }

    // Puts the pipeline in PAUSED (from READY or PLAYING); false when that fails at once.
    bool bringUp()
    {
        pipelineUp_ = true;
        return gst_element_set_state(playbin_, GST_STATE_PAUSED) != GST_STATE_CHANGE_FAILURE;
    }

    // Until the length is known, the stream has posted no news of it for kLengthWait, or the
    // stream fails.
    void waitForLength()
    {
        const auto deadline = std::chrono::steady_clock::now() + kLengthWait;
        std::unique_lock lock(notesMutex_);
        for (;;) {
            const unsigned seen = lengthChanges_;
            lock.unlock();
            if (duration() > 0)
                return;
            lock.lock();
            if (!lengthChanged_.wait_until(lock, deadline,
                                           [&] { return lengthChanges_ != seen || notes_.failed; }) ||
                notes_.failed)
                return;
        }
    }

    GstStateChangeReturn waitForPreroll() const
    {
        return gst_element_get_state(playbin_, nullptr, nullptr, kOpenWait);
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
        if (gst_element_seek_simple(playbin_, GST_FORMAT_TIME, flags, at)) {
            seekTarget_ = seconds;
            seekMark_ = mark;
        }
    }

    void applyVolume()
    {
        if (playbin_)
            g_object_set(playbin_, "volume", linearVolume(volume_), nullptr);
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

    GstElement* playbin_ = nullptr;
    MediaEvents events_;
    std::mutex notesMutex_; // guards notes_ and lengthChanges_
    Notes notes_;
    unsigned lengthChanges_ = 0;
    std::condition_variable lengthChanged_;
    std::atomic<unsigned> asyncDone_{0};

    std::string fileName_;
    std::uint64_t generation_ = 0;
    bool autoStart_ = true;
    bool pipelineUp_ = false; // past READY: position and stream queries mean something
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

std::unique_ptr<MediaPlayer> createGstreamerMediaPlayer(MediaRole role, const std::string& audioSink)
{
    return std::make_unique<GstMediaPlayer>(role, audioSink);
}

} // namespace platform
