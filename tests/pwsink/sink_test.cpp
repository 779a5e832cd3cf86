// ostrel-sink against a real sound server: PipeWire with WirePlumber and its PulseAudio service,
// a null sink as the default output, the simulated driver in process and ostrel-sink as a program
// of its own on the same runtime directory. A tone is played to the card's sink and recorded from
// the null sink's monitor: the effects switched with ostrelctl are heard and go again, the sound
// passes through unchanged in level while the driver is away, the sink comes back after the
// server restarts, its output follows the card's channel mode, and SIGTERM ends it cleanly.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "background_program.h"
#include "child_process.h"
#include "default_machine.h"
#include "ostrelctl_run.h"
#include "sim/driver_server.h"
#include "sound_server.h"
#include "tone_through_sink.h"

namespace {

using pwsinktest::ToneThroughSink;
using testsupport::BackgroundProgram;
using wavetest::SoundServer;

constexpr const char* kSink = "ostrel_ac97";
constexpr const char* kOutput = "ostrel_ac97.output";

int ostrelctl(std::vector<std::string> args)
{
    const auto run = testsupport::runOstrelctl(std::move(args));
    EXPECT_EQ(run.status, 0) << run.errors;
    return run.status;
}

// The paragraph of a `pactl list` listing that holds `marker`; empty when none does.
std::string paragraphWith(const std::string& listing, const std::string& marker)
{
    const std::size_t at = listing.find(marker);
    if (at == std::string::npos)
        return {};
    const std::size_t before = listing.rfind("\n\n", at);
    const std::size_t begin = before == std::string::npos ? 0 : before + 2;
    const std::size_t end = listing.find("\n\n", at);
    return listing.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

// The index of the sink `name` in `pactl list short sinks` (lines of index, name, driver, format,
// state); empty when it is not there.
std::string sinkIndex(const std::string& shortList, const std::string& name)
{
    const std::size_t at = shortList.find("\t" + name + "\t");
    if (at == std::string::npos)
        return {};
    const std::size_t before = shortList.rfind('\n', at);
    const std::size_t begin = before == std::string::npos ? 0 : before + 1;
    return shortList.substr(begin, at - begin);
}

// The value after `name` ("Sink: ", "Channel Map: ") on its line of a paragraph; empty when absent.
std::string field(const std::string& paragraph, const std::string& name)
{
    const std::size_t at = paragraph.find(name);
    if (at == std::string::npos)
        return {};
    const std::size_t begin = at + name.size();
    return paragraph.substr(begin, paragraph.find('\n', begin) - begin);
}

class CardSinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto missing = SoundServer::missingPrograms();
        for (const char* program : {"paplay", "parec"})
            if (SoundServer::findProgram(program).empty())
                missing.emplace_back(program);
        if (!missing.empty())
            GTEST_SKIP() << "no " << missing.front() << " here (scripts/setup installs it)";

        server_.emplace();
        ASSERT_TRUE(server_->ready()) << server_->error();
        sim::ServerOptions options;
        options.stateFile = testsupport::sandbox().root / "nubrex-state.json";
        driver_.emplace(testsupport::defaultMachine(), testsupport::sandbox().runtime, options);
        ASSERT_TRUE(driver_->start()) << driver_->error();
        // The default machine has six speakers; the level checks play stereo into a stereo sink.
        ASSERT_EQ(ostrelctl({"speakers", "2"}), 0);

        sink_.emplace(std::vector<std::string>{std::string(OSTREL_BIN_DIR) + "/ostrel-sink"},
                      testsupport::sandbox().base / "ostrel-sink.log");
        ASSERT_TRUE(sink_->started());
        ASSERT_TRUE(server_->waitUntil([&] { return outputPlaysIntoTheNullSink(); }))
            << "the sink never played into the default output\n--- ostrel-sink\n"
            << sink_->log() << server_->logs();
    }

    void TearDown() override
    {
        if (!sink_)
            return;
        EXPECT_EQ(sink_->stop(SIGTERM), 0) << "SIGTERM ends it cleanly\n" << sink_->log();
        EXPECT_TRUE(server_->waitUntil([&] { return sinkParagraph().empty(); })) << "its sink goes with it";
    }

    std::string sinkParagraph()
    {
        return paragraphWith(server_->command({"pactl", "list", "sinks"}).text,
                             "Name: " + std::string(kSink) + "\n");
    }
    std::string outputParagraph()
    {
        return paragraphWith(server_->command({"pactl", "list", "sink-inputs"}).text,
                             "node.name = \"" + std::string(kOutput) + "\"");
    }

    // The card's sink is there and its output stream plays into the null sink.
    bool outputPlaysIntoTheNullSink()
    {
        const std::string sinks = server_->command({"pactl", "list", "short", "sinks"}).text;
        const std::string nullSink = sinkIndex(sinks, SoundServer::kSinkName);
        return !sinkIndex(sinks, kSink).empty() && !nullSink.empty() &&
               field(outputParagraph(), "Sink: ") == nullSink;
    }

    // The tone played to `sink`, recorded from the null sink's monitor.
    std::unique_ptr<ToneThroughSink> playTone(const std::string& sink = kSink)
    {
        auto tone = std::make_unique<ToneThroughSink>(sink, std::string(SoundServer::kSinkName) + ".monitor",
                                                      testsupport::sandbox().base);
        EXPECT_TRUE(tone->started());
        return tone;
    }

    std::string logs(const ToneThroughSink& tone) const
    {
        return tone.recentLevels() + tone.logs() + "\n--- ostrel-sink\n" + sink_->log();
    }

    std::optional<SoundServer> server_;
    std::optional<sim::DriverServer> driver_;
    std::optional<BackgroundProgram> sink_;
};

auto within(double db, double tolerance)
{
    return [=](double level) { return std::abs(level - db) <= tolerance; };
}
auto below(double db)
{
    return [=](double level) { return level < db; };
}

TEST_F(CardSinkTest, AnEffectSwitchedOnIsHeardAndGoneWhenSwitchedOff)
{
    struct Case {
        const char* effect;
        std::vector<std::vector<std::string>> on; // ostrelctl commands
        std::vector<std::string> off;
        std::function<bool(double)> heard; // the tone's level with the effect on
    };
    const Case cases[] = {
        // 1 kHz is the centre of band 5.
        {"equalizer band 5 at -12 dB", {{"eq", "5", "-12"}, {"eq", "on"}}, {"eq", "off"}, within(-12, 0.5)},
        // The tone is the same in both channels: it is what voice cancellation takes away.
        {"voice cancellation", {{"voice", "on"}}, {"voice", "off"}, below(-30)},
    };
    auto tone = playTone();
    ASSERT_TRUE(tone->settles(within(0, 0.5)))
        << "with every effect off the tone passes as played: " << logs(*tone);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.effect);
        for (const auto& command : c.on)
            ASSERT_EQ(ostrelctl(command), 0);
        EXPECT_TRUE(tone->settles(c.heard)) << "switched on, it is heard: " << logs(*tone);
        ASSERT_EQ(ostrelctl(c.off), 0);
        EXPECT_TRUE(tone->settles(within(0, 0.5))) << "switched off, it is gone: " << logs(*tone);
    }
}

TEST_F(CardSinkTest, WithoutTheDriverTheSoundPassesThroughUnchangedUntilItComesBack)
{
    ASSERT_EQ(ostrelctl({"eq", "5", "-12"}), 0);
    ASSERT_EQ(ostrelctl({"eq", "on"}), 0);
    auto tone = playTone();
    ASSERT_TRUE(tone->settles(within(-12, 0.5))) << logs(*tone);

    ASSERT_TRUE(driver_->control({{"op", "unpublish"}}).value("ok", false));
    EXPECT_TRUE(tone->settles(within(0, 0.2)))
        << "the driver is gone: the tone passes unchanged in level: " << logs(*tone);
    ASSERT_TRUE(driver_->control({{"op", "republish"}}).value("ok", false));
    EXPECT_TRUE(tone->settles(within(-12, 0.5)))
        << "the driver is back, and its equalizer with it: " << logs(*tone);
}

TEST_F(CardSinkTest, MadeTheDefaultOutputItPlaysOnToTheOutputBeforeIt)
{
    ASSERT_EQ(ostrelctl({"eq", "5", "-12"}), 0);
    ASSERT_EQ(ostrelctl({"eq", "on"}), 0);
    ASSERT_EQ(server_->command({"pactl", "set-default-sink", kSink}).status, 0);
    ASSERT_TRUE(server_->waitUntil([&] {
        return server_->command({"pactl", "get-default-sink"}).text.rfind(kSink, 0) == 0;
    })) << "the sink can be the default output";
    EXPECT_TRUE(server_->waitUntil([&] { return outputPlaysIntoTheNullSink(); }))
        << "its own output is never linked back into itself\n"
        << outputParagraph();
    auto tone = playTone("@DEFAULT_SINK@");
    EXPECT_TRUE(tone->settles(within(-12, 0.5)))
        << "what plays to the default goes through the card: " << logs(*tone);
}

TEST_F(CardSinkTest, TheSinkComesBackWhenTheSoundServerRestarts)
{
    ASSERT_EQ(ostrelctl({"eq", "5", "-12"}), 0);
    ASSERT_EQ(ostrelctl({"eq", "on"}), 0);
    ASSERT_TRUE(server_->restart()) << server_->error();
    ASSERT_TRUE(server_->waitUntil([&] { return outputPlaysIntoTheNullSink(); }))
        << "the sink was not published again\n--- ostrel-sink\n"
        << sink_->log() << server_->logs();
    auto tone = playTone();
    EXPECT_TRUE(tone->settles(within(-12, 0.5)))
        << "the card's effects play on the new server: " << logs(*tone);
}

TEST_F(CardSinkTest, TheSinkIsStereoAndItsOutputFollowsTheCardsChannelMode)
{
    const std::string sink = sinkParagraph();
    EXPECT_EQ(field(sink, "Description: "), "Ostrel AC97 Audio");
    EXPECT_EQ(field(sink, "Channel Map: "), "front-left,front-right");
    EXPECT_NE(sink.find("media.class = \"Audio/Sink\""), std::string::npos) << sink;

    struct Case {
        const char* speakers;
        const char* channelMap; // in the order the card's speaker spread writes
    };
    const Case cases[] = {
        {"6", "front-left,front-right,rear-left,rear-right,front-center,lfe"},
        {"4", "front-left,front-right,rear-left,rear-right"},
        {"2", "front-left,front-right"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.speakers) + " speakers");
        ASSERT_EQ(ostrelctl({"speakers", c.speakers}), 0);
        EXPECT_TRUE(server_->waitUntil([&] {
            const std::string output = outputParagraph();
            return field(output, "Channel Map: ") == c.channelMap && outputPlaysIntoTheNullSink();
        })) << outputParagraph()
            << "\n--- ostrel-sink\n"
            << sink_->log();
    }
}

} // namespace
