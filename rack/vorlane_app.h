#pragma once
// The player program: one frame holding one panel. Building it runs the panel's start-up;
// closing the frame runs its shutdown.

#include <memory>

#include "main_frame.h"
#include "rack_services.h"

namespace tumbel {

class CVorlaneView;

class CVorlaneApp {
public:
    explicit CVorlaneApp(RackServices services);
    ~CVorlaneApp();

    // Creates the frame and the panel, runs the start-up and shows the window. A close request
    // made during the start-up (no driver settings, ...) closes the window once the event loop
    // runs.
    bool InitInstance();

    CMainFrame& frame() { return *frame_; }
    CVorlaneView& view() { return *view_; }

private:
    RackServices services_;
    std::unique_ptr<CMainFrame> frame_;
    CVorlaneView* view_ = nullptr; // owned by the frame
};

} // namespace tumbel
