#include "vorlane_app.h"

#include "vorlane_view.h"

namespace tumbel {

CVorlaneApp::CVorlaneApp(RackServices services) : services_(std::move(services)) {}

CVorlaneApp::~CVorlaneApp()
{
    // A frame that never closed (a test that ends without closing) still runs the shutdown, so
    // devices are closed in order.
    if (view_)
        view_->OnDestroy();
}

bool CVorlaneApp::InitInstance()
{
    frame_ = std::make_unique<CMainFrame>();
    view_ = new CVorlaneView(services_, *frame_);
    frame_->setView(view_);
    frame_->setOnClose([this] { view_->OnDestroy(); });
    view_->OnInitialUpdate();
    return true;
}

} // namespace tumbel
