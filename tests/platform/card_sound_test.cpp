// Where the Speaker Test page and the media player play when nobody names a device: through the
// card's ALSA device "ostrel" while the card's driver runs and that device opens, else where they
// always played; a device the user names always wins. The ALSA configuration is the test's own:
// every PCM writes what it plays to a file of its name over the "null" device.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>

#include "platform/card_sound.h"
#include "platform/device_node.h"
#include "platform/media.h"
#include "platform/waveout.h"
#include "sandbox.h"
#include "scoped_env.h"

namespace {

namespace fs = std::filesystem;

enum class Ostrel {
    Missing, // the plugin and its snippet are not installed (a build tree)
    Plays,   // defined and opens
    Broken,  // defined, but its slave is not there
};

fs::path recordingOf(const std::string& pcm)
{
    return testsupport::sandbox().base / (pcm + ".raw");
}

std::string recordingPcm(const std::string& name)
{
    return "pcm." + name + " {\n  type file\n  slave.pcm { type null }\n  file \"" +
           recordingOf(name).string() + "\"\n  format \"raw\"\n}\n";
}

// The test's ALSA configuration, in place for one scope. Each one is a new file: ALSA reloads
// its configuration when the file list changes, but not for a file rewritten within a second.
class AlsaConfig {
public:
    explicit AlsaConfig(Ostrel ostrel)
        : path_(testsupport::sandbox().base / ("alsa-" + std::to_string(++count_) + ".conf"))
    {
        std::ofstream out(path_);
        out << recordingPcm("default");
        if (ostrel == Ostrel::Plays)
            out << recordingPcm("ostrel");
        if (ostrel == Ostrel::Broken)
            out << "pcm.ostrel {\n  type plug\n  slave.pcm \"not_there\"\n}\n";
        out.close();
        env_.emplace("ALSA_CONFIG_PATH", path_.c_str());
    }

private:
    static inline int count_ = 0;
    fs::path path_;
    std::optional<testsupport::ScopedEnv> env_;
};

// What a running driver leaves in the runtime directory: a published device node.
void publishDriver()
{
    const fs::path folder = platform::devicesFolder(testsupport::sandbox().runtime);
    fs::create_directories(folder);
    platform::DeviceNode node{"PCI\\VEN_8086&DEV_2415&SUBSYS_00000000&REV_01\\3&13C0B0C5&0&FD",
                              platform::deviceSocketFileName(0, "test"),
                              {}};
    std::ofstream(folder / platform::deviceNodeFileName(0)) << platform::formatDeviceNode(node);
}

struct Case {
    const char* what;
    bool driver;
    Ostrel ostrel;
    const char* named; // OSTREL_ALSA_DEVICE / OSTREL_AUDIO_SINK, or null
    const char* waveDevice;
    const char* mediaSink;
};

const Case kCases[] = {
    {"no driver", false, Ostrel::Plays, nullptr, "default", "autoaudiosink"},
    {"driver and card device", true, Ostrel::Plays, nullptr, "ostrel", "alsasink device=ostrel"},
    {"driver, card device not installed", true, Ostrel::Missing, nullptr, "default", "autoaudiosink"},
    {"driver, card device does not open", true, Ostrel::Broken, nullptr, "default", "autoaudiosink"},
    {"a named device wins", true, Ostrel::Plays, "default", "default", "default"},
};

// Plays one buffer through the Speaker Test page's output and returns which recording grew.
std::string waveOutDestination()
{
    platform::WaveFormatExtensible format;
    format.formatTag = platform::kWaveFormatPcm;
    format.channels = 2;
    format.samplesPerSec = 22050;
    format.bitsPerSample = 16;
    format.blockAlign = 4;
    format.avgBytesPerSec = 22050 * 4;

    std::mutex mutex;
    std::condition_variable doneSignal;
    bool done = false;
    auto service = platform::defaultWaveOutService();
    auto opened = service->open(format, [&](platform::WaveOutMessage message, platform::WaveHeader*) {
        if (message != platform::WaveOutMessage::Done)
            return;
        std::lock_guard lock(mutex);
        done = true;
        doneSignal.notify_all();
    });
    if (opened.error != platform::WaveOutError::Ok)
        return "nothing opened";
    std::vector<std::byte> sound(4 * 441, std::byte{0x11});
    platform::WaveHeader header;
    header.data = sound.data();
    header.bufferLength = static_cast<std::uint32_t>(sound.size());
    opened.device->prepare(header);
    opened.device->write(header);
    {
        std::unique_lock lock(mutex);
        doneSignal.wait_for(lock, std::chrono::seconds(20), [&] { return done; });
    }
    opened.device->unprepare(header);
    opened.device->close();
    for (const char* pcm : {"default", "ostrel"}) {
        std::error_code ec;
        if (fs::file_size(recordingOf(pcm), ec) == sound.size())
            return pcm;
    }
    return "no recording";
}

TEST(CardSound, DefaultOutputsFollowTheDriverAndTheInstalledDevice)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        for (const char* pcm : {"default", "ostrel"})
            fs::remove(recordingOf(pcm));
        fs::remove_all(platform::devicesFolder(testsupport::sandbox().runtime));
        if (c.driver)
            publishDriver();
        AlsaConfig config(c.ostrel);
        testsupport::ScopedEnv device("OSTREL_ALSA_DEVICE", c.named);
        testsupport::ScopedEnv sink("OSTREL_AUDIO_SINK", c.named);

        EXPECT_EQ(platform::audioSinkSetting(), c.mediaSink);
        EXPECT_EQ(waveOutDestination(), c.waveDevice);
    }
}

} // namespace
