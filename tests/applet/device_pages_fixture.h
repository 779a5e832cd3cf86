#pragma once
// The sheet of the applet over the simulated driver, for the Equalizer, Speaker Configuration and
// SPDIF-In pages: shows a page (which makes its window and runs its start-up), reads back the
// driver's request log, and waits for mixer changes by running the event loop until a deadline.

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>

#include "applet_fixture.h"
#include "drvctl/property_sets.h"
#include "tonvane_prop_sheet.h"

namespace devicepages {

// Runs the event loop until `done` holds or `limit` has passed; true when it holds.
inline bool processEventsUntil(const std::function<bool()>& done,
                               std::chrono::milliseconds limit = std::chrono::seconds(10))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, static_cast<int>(left.count()));
    }
    return true;
}

struct SheetOnMachine {
    explicit SheetOnMachine(const std::filesystem::path& machineFile) : a(machineFile)
    {
        EXPECT_EQ(a.send(cpl::CPL_INIT), 1);
        sheet = std::make_unique<zelmora::CTonvanePropSheet>(a.applet.context(), "caption");
        sheet->create();
        a.server.clearRequestLog();
    }
    ~SheetOnMachine() { sheet->destroyWindow(); }

    // Brings `page` to the front; its window (and start-up) the first time.
    template <class Page> Page& show(Page& page)
    {
        EXPECT_TRUE(sheet->contains(page));
        sheet->setActivePage(sheet->indexOf(page));
        return page;
    }

    // Property requests of one set since the log was last cleared.
    std::vector<sim::LoggedRequest> requests(const platform::Guid& set) const
    {
        std::vector<sim::LoggedRequest> matching;
        for (auto& r : a.server.requestLog())
            if (r.set == set)
                matching.push_back(r);
        return matching;
    }

    // The driver's value of a mixer control, read through a mixer handle of its own.
    std::uint32_t mixerValue(std::uint32_t controlId)
    {
        auto handle = a.mixers->open(a.applet.context().mixer.mixerId(), nullptr);
        EXPECT_TRUE(handle.ok());
        auto values = handle.value->values(controlId, 1, 0);
        EXPECT_TRUE(values.ok());
        return values.ok() ? values.value.at(0) : 0xDEADu;
    }

    // The driver goes away: its devices are withdrawn and every connection to them drops.
    void unplugDriver() { EXPECT_TRUE(a.server.control({{"op", "unpublish"}})["ok"].get<bool>()); }

    applettest::AppletOnMachine a;
    std::unique_ptr<zelmora::CTonvanePropSheet> sheet;
};

// A little-endian 32-bit value as the driver's log shows it.
inline std::int32_t int32Of(const std::vector<std::uint8_t>& bytes)
{
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4 && i < bytes.size(); ++i)
        v |= static_cast<std::uint32_t>(bytes[i]) << (8 * i);
    return static_cast<std::int32_t>(v);
}

} // namespace devicepages
