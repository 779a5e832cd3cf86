#pragma once
// Makes media files for the GStreamer tests with GStreamer's own elements, so a test needs no
// sample files of formats the machine may not decode. Include only where GStreamer is linked.

#include <gst/gst.h>

#include <filesystem>
#include <functional>
#include <string>

namespace testsupport {

// Runs a gst-launch style pipeline that ends in "filesink location=<path>". An empty string when
// one of its elements is not installed or the pipeline fails. `prepare`, when given, sees the
// pipeline before it runs (to hand its elements tags, say).
inline std::string gstEncode(const std::filesystem::path& path, const std::string& pipelineHead,
                             const std::function<void(GstElement* pipeline)>& prepare = {})
{
    if (!gst_init_check(nullptr, nullptr, nullptr))
        return {};
    const std::string description = pipelineHead + " ! filesink location=\"" + path.string() + "\"";
    GError* error = nullptr;
    GstElement* pipeline = gst_parse_launch(description.c_str(), &error);
    if (error) {
        g_error_free(error);
        if (pipeline)
            gst_object_unref(pipeline);
        return {};
    }
    if (prepare)
        prepare(pipeline);
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus* bus = gst_element_get_bus(pipeline);
    GstMessage* end =
        gst_bus_timed_pop_filtered(bus, 30 * GST_SECOND, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    const bool ok = end && GST_MESSAGE_TYPE(end) == GST_MESSAGE_EOS;
    if (end)
        gst_message_unref(end);
    gst_object_unref(bus);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    return ok ? path.string() : std::string();
}

// An MP3 of `seconds` of tone at a constant 64 kbit/s, as lamemp3enc writes it into a file it
// cannot seek back in: without a Xing or VBRI frame, so the length is in no header. Empty when
// lamemp3enc is not installed.
inline std::string gstConstantBitrateMp3(const std::filesystem::path& path, int seconds)
{
    return gstEncode(path, "audiotestsrc num-buffers=" + std::to_string(seconds * 10) +
                               " samplesperbuffer=4410 ! audio/x-raw,rate=44100,channels=1 ! "
                               "audioconvert ! lamemp3enc target=bitrate bitrate=64 cbr=true");
}

} // namespace testsupport
