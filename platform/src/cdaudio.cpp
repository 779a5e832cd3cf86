// Which drive the programs use. The simulated driver is the default for the sound card, so its
// drive is the default too when its machine has one; otherwise the usual node of the first real
// drive. Decided once, when the service is made.

#include <cstdlib>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/cdaudio.h"
#include "platform/control_channel.h"
#include "platform/system.h"

namespace platform {
namespace {

constexpr std::string_view kDefaultDrive = "/dev/cdrom";

// Whether the simulated driver now running has a drive; a machine without one refuses the
// command.
bool simulatedDriveAnswers(const std::filesystem::path& runtime)
{
    auto reply = controlExchange(runtime, R"({"op":"cd-status"})", std::chrono::seconds(2));
    if (!reply)
        return false;
    const auto answer = nlohmann::json::parse(*reply, nullptr, false);
    return answer.is_object() && answer.value("ok", false) == true;
}

} // namespace

std::unique_ptr<CdAudio> makeCdAudio()
{
    const char* chosen = std::getenv("OSTREL_CD_DRIVE");
    const std::string_view drive = chosen ? chosen : "";
    if (drive == "sim")
        return makeSimulatedCdAudio(runtimeDir());
    if (!drive.empty())
        return makeLinuxCdAudio(std::filesystem::path(drive));
    if (simulatedDriveAnswers(runtimeDir()))
        return makeSimulatedCdAudio(runtimeDir());
    return makeLinuxCdAudio(std::filesystem::path(kDefaultDrive));
}

} // namespace platform
