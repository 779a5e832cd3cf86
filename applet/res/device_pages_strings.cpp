// Strings of the Speaker Configuration and SPDIF-In pages.
#include "device_pages_resources.h"

namespace zelmora::res {
namespace {

// The ids stay clear of those in the applet's other string tables, although a lookup is handed one
// table at a time.
constexpr ui::StringEntry kStrings[] = {
    {IDS_JACK_LINE_IN, "Line In"},
    {IDS_JACK_REAR_OUT, "Rear Speaker Out"},
    {IDS_JACK_MIC_IN, "Mic In"},
    {IDS_JACK_CENTER_OUT, "Center/Subwoofer Speaker Out"},
    {IDS_SPDIF_LOCK, "Lock"},
    {IDS_SPDIF_UNLOCK, "Unlock"},
    {IDS_SPDIF_NO_COPY, "No Copy"},
    {IDS_SPDIF_SINGLE_COPY, "Single Copy"},
    {IDS_SPDIF_UNLIMITED_COPY, "Unlimited Copy"},
};

} // namespace

// The span views an array with static storage, so it stays valid for the whole run and the caller
// owns nothing.
std::span<const ui::StringEntry> devicePageStrings()
{
    return kStrings;
}

} // namespace zelmora::res
