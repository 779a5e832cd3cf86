#pragma once
// The General page: the installed driver file's version, the DirectX version, the controller
// and codec names, and whether the tray companion shows its icon. Everything is read once, when
// the page's window is made; the tray setting is posted to the companion and stored in the
// registry on a click.

#include "applet_context.h"
#include "ui/property_page.h"

class QCheckBox;
class QLabel;

namespace zelmora {

class CGeneralPage : public ui::PropertyPage {
public:
    explicit CGeneralPage(AppletContext& context);

    // The registry key and value of the tray setting (local machine).
    static constexpr const char* kTrayKey = "Software\\Ostrel\\AC97 Audio\\Brantel";
    static constexpr const char* kShowIconValue = "ShowIcon";

protected:
    void onInitDialog() override;

private:
    void showDriverVersion();
    void showTraySetting();
    void OnShowIconClicked();

    AppletContext& m_context;
    QLabel* m_ctlController = nullptr;    // 1024
    QLabel* m_ctlCodec = nullptr;         // 1023
    QCheckBox* m_ctlShowIcon = nullptr;   // 1009
    QLabel* m_ctlDriverVersion = nullptr; // 1021
    QLabel* m_ctlDirectX = nullptr;       // 1022
};

} // namespace zelmora
