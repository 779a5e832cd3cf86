#pragma once
// The desktop as the companion's tests see it: records what the companion asked for, in order;
// raising a window answers `raiseWorks`.

#include <string>
#include <vector>

#include "companion.h"

namespace branteltest {

struct RecordedDesktop {
    std::vector<std::string> calls;
    bool raiseWorks = true;

    brantel::CompanionActions actions()
    {
        return {
            .openControlPanel = [this] { calls.push_back("control panel"); },
            .openPlayer = [this] { calls.push_back("player"); },
            .raiseWindow =
                [this](brantel::WindowId id) {
                    calls.push_back("raise " + std::to_string(id));
                    return raiseWorks;
                },
        };
    }
};

} // namespace branteltest
