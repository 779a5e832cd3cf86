/*
 * Opens devices through the wrapped set and puts each handle inside one that passes control
 * requests on unchanged. When a request comes back busy, the handle sets a flag it shares with the
 * BusyWatch that opened it; nothing here clears that flag again.
 */
#include "busy_watch.h"

namespace ostrelctl {
namespace {

class WatchedHandle final : public platform::DeviceHandle {
public:
    // Takes over the handle but only refers to the flag, so it must not outlive the BusyWatch that
    // holds it.
    WatchedHandle(std::unique_ptr<platform::DeviceHandle> handle, bool& sawBusy)
        : handle_(std::move(handle)), sawBusy_(sawBusy)
    {
    }

    std::uint32_t control(std::uint32_t code, std::span<const std::uint8_t> input,
                          std::span<std::uint8_t> output, std::uint32_t& returned) override
    {
        const std::uint32_t status = handle_->control(code, input, output, returned);
        if (status == platform::kStatusDeviceBusy)
            sawBusy_ = true;
        return status;
    }

private:
    std::unique_ptr<platform::DeviceHandle> handle_;
    bool& sawBusy_;
};

} // namespace

std::unique_ptr<platform::DeviceHandle> BusyWatch::open(std::string_view interfacePath)
{
    auto handle = devices_.open(interfacePath);
    // A failed open stays null for the caller; wrapped, it would look like a usable handle and be
    // dereferenced on the first request.
    if (!handle)
        return nullptr;
    return std::make_unique<WatchedHandle>(std::move(handle), sawBusy_);
}

} // namespace ostrelctl
