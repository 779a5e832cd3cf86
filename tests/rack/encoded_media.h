#pragma once
// Media files made by a GStreamer pipeline of the test (tone, encoded and tagged), and the real
// tumbel program on GStreamer playing into a sink that keeps time but makes no sound.

#include <gst/gst.h>
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <filesystem>
#include <string>
#include <vector>

#include "gst_encode.h"
#include "tumbel_on_bus.h"

namespace racktest {

struct Tags {
    const char* title = nullptr;
    std::vector<const char*> artists;
    const char* album = nullptr;
    unsigned track = 0;
    QByteArray cover; // PNG bytes; empty: none
};

// A small PNG, as a cover picture would be.
inline QByteArray coverPicture(Qt::GlobalColor color)
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

inline bool hasElements(std::initializer_list<const char*> factories)
{
    if (!gst_init_check(nullptr, nullptr, nullptr))
        return false;
    for (const char* f : factories) {
        GstElementFactory* factory = gst_element_factory_find(f);
        if (!factory)
            return false;
        gst_object_unref(factory);
    }
    return true;
}

// Hands `tags` to the pipeline's element named "tagger" (an encoder or muxer that writes tags).
inline void setTags(GstElement* pipeline, const Tags& tags)
{
    GstElement* tagger = gst_bin_get_by_name(GST_BIN(pipeline), "tagger");
    if (!tagger)
        return;
    if (GST_IS_TAG_SETTER(tagger)) {
        GstTagSetter* setter = GST_TAG_SETTER(tagger);
        if (tags.title)
            gst_tag_setter_add_tags(setter, GST_TAG_MERGE_APPEND, GST_TAG_TITLE, tags.title, nullptr);
        for (const char* artist : tags.artists)
            gst_tag_setter_add_tags(setter, GST_TAG_MERGE_APPEND, GST_TAG_ARTIST, artist, nullptr);
        if (tags.album)
            gst_tag_setter_add_tags(setter, GST_TAG_MERGE_APPEND, GST_TAG_ALBUM, tags.album, nullptr);
        if (tags.track)
            gst_tag_setter_add_tags(setter, GST_TAG_MERGE_APPEND, GST_TAG_TRACK_NUMBER, tags.track, nullptr);
        if (!tags.cover.isEmpty()) {
            GstBuffer* bytes =
                gst_buffer_new_memdup(tags.cover.constData(), static_cast<gsize>(tags.cover.size()));
            GstCaps* caps =
                gst_caps_new_simple("image/png", "image-type", G_TYPE_STRING, "front-cover", nullptr);
            GstSample* picture = gst_sample_new(bytes, caps, nullptr, nullptr);
            gst_tag_setter_add_tags(setter, GST_TAG_MERGE_APPEND, GST_TAG_IMAGE, picture, nullptr);
            gst_sample_unref(picture);
            gst_caps_unref(caps);
            gst_buffer_unref(bytes);
        }
    }
    gst_object_unref(tagger);
}

// `buffers` of 1024 samples of tone at 44.1 kHz (20: half a second), encoded by `encoder` (a
// gst-launch fragment naming its tag setter "tagger") into `file`.
inline bool makeFile(const std::filesystem::path& file, const char* encoder, const Tags& tags,
                     int buffers = 20)
{
    const std::string head = "audiotestsrc num-buffers=" + std::to_string(buffers) +
                             " samplesperbuffer=1024 ! audioconvert ! " + encoder;
    return !testsupport::gstEncode(file, head, [&](GstElement* pipeline) {
                setTags(pipeline, tags);
            }).empty();
}

inline constexpr const char* kOgg = "vorbisenc name=tagger ! oggmux";

class TumbelOnGstreamer : public TumbelOnBus {
protected:
    void SetUp() override
    {
        TumbelOnBus::SetUp();
        if (IsSkipped())
            return;
        if (!hasElements({"audiotestsrc", "vorbisenc", "oggmux"}))
            GTEST_SKIP() << "GStreamer's Vorbis encoder or Ogg muxer is missing";
        QProcessEnvironment env = tumbel_.processEnvironment();
        env.insert(QStringLiteral("OSTREL_MEDIA"), QStringLiteral("gstreamer"));
        env.insert(QStringLiteral("OSTREL_AUDIO_SINK"), QStringLiteral("fakesink sync=true"));
        tumbel_.setProcessEnvironment(env);
    }
};

} // namespace racktest
