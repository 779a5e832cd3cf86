#pragma once
// Owning holders for what GStreamer and GLib hand over with a reference ("transfer full"): the
// holder gives it back when it goes, on every path out. A reference that is only borrowed
// ("transfer none") is never put in one.

#include <gst/gst.h>

#include <memory>

namespace platform::gst {

// Calls `Release` on the pointer it holds; a null pointer is never passed on.
template <auto Release> struct Releaser {
    template <typename T> void operator()(T* p) const { Release(p); }
};

template <typename T, auto Release> using Owned = std::unique_ptr<T, Releaser<Release>>;

// Any GstObject: elements, bins, buses, pads.
template <typename T> using ObjectRef = Owned<T, gst_object_unref>;
using CapsRef = Owned<GstCaps, gst_caps_unref>;
using SampleRef = Owned<GstSample, gst_sample_unref>;
using MessageRef = Owned<GstMessage, gst_message_unref>;
using ErrorRef = Owned<GError, g_error_free>;
using StringRef = Owned<gchar, g_free>;
using TagListRef = Owned<GstTagList, gst_tag_list_unref>;

} // namespace platform::gst
