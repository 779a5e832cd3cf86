/*
 * Fills the General page when its window is made, then handles the tray icon switch. A version or
 * name label is set only when its source answers and is otherwise left untouched. The check box
 * combines the stored setting with whether the companion's window exists; a click looks for that
 * window afresh, tells it the choice and stores the same choice for the next showTraySetting().
 */
#include "general_page.h"

#include <QCheckBox>
#include <QLabel>

#include "platform/fileversion.h"
#include "platform/messages.h"
#include "platform/registry.h"
#include "platform/system.h"
#include "res/resources.h"
#include "ui/string_table.h"
#include "ui/switch_button.h"

namespace zelmora {
namespace {

constexpr int IDC_SHOW_ICON = 1009;
constexpr int IDC_DRIVER_VERSION = 1021;
constexpr int IDC_DIRECTX_VERSION = 1022;
constexpr int IDC_CODEC = 1023;
constexpr int IDC_CONTROLLER = 1024;

QString fromView(std::string_view s)
{
    // The length is passed along because a string_view need not end in a null.
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

} // namespace

CGeneralPage::CGeneralPage(AppletContext& context) : PropertyPage(res::kGeneralTemplate), m_context(context)
{
}

void CGeneralPage::onInitDialog()
{
    // The controls are looked up first, since the show functions below use these pointers.
    m_ctlController = control<QLabel>(IDC_CONTROLLER);
    m_ctlCodec = control<QLabel>(IDC_CODEC);
    m_ctlShowIcon = control<QCheckBox>(IDC_SHOW_ICON);
    m_ctlDriverVersion = control<QLabel>(IDC_DRIVER_VERSION);
    m_ctlDirectX = control<QLabel>(IDC_DIRECTX_VERSION);

    const std::uint32_t code = platform::directx::directXVersionCode(m_context.directx.components());
    if (auto text = platform::directx::directXVersionText(code))
        m_ctlDirectX->setText(fromView(*text));

    showDriverVersion();

    if (auto name = m_context.link.GetControllerName())
        m_ctlController->setText(fromView(*name));
    if (auto codec = drvctl::codecDisplayName(m_context.link.codecType()))
        m_ctlCodec->setText(fromView(*codec));

    showTraySetting();
    m_ctlShowIcon->setText(ui::loadString(res::stringTable(), res::IDS_SHOW_TRAY_ICON));
    ui::onUserToggle(*m_ctlShowIcon, window(), [this](bool) { OnShowIconClicked(); });
}

void CGeneralPage::showDriverVersion()
{
    const auto file = platform::systemRoot() / "system32" / "drivers" / "nubrex.sys";
    if (auto version = platform::readFileVersion(file))
        m_ctlDriverVersion->setText(QString::fromStdString(platform::formatFileVersion(*version)));
}

void CGeneralPage::showTraySetting()
{
    // The default is to show: a missing key, a failed query or a value of the wrong size leaves 1
    // in place.
    std::uint8_t show = 1;
    platform::Registry registry;
    if (auto key = registry.openKey(platform::Hive::LocalMachine, kTrayKey)) {
        // Up to one byte: a longer value does not fit and leaves the default.
        std::uint8_t stored = show;
        std::size_t size = 0;
        // The size test also turns down an empty value, which would fill nothing in.
        if (key->query(kShowIconValue, std::span(&stored, 1), size) == platform::RegStatus::Ok && size == 1)
            show = stored;
    }
    // Without the companion there is no icon, so the box is clear whatever is stored; the stored
    // value itself stays.
    if (!platform::messages::findWindow(kTrayClassName))
        show = 0;
    ui::showChecked(*m_ctlShowIcon, show != 0);
}

void CGeneralPage::OnShowIconClicked()
{
    const auto tray = platform::messages::findWindow(kTrayClassName);
    if (!tray) {
        // Nothing to tell and nothing worth storing: the companion is not running.
        ui::showChecked(*m_ctlShowIcon, false);
        return;
    }
    const std::uint8_t show = m_ctlShowIcon->isChecked() ? 1 : 0;
    // Posted before the registry is touched, so the companion hears of the choice even when the
    // key cannot be opened.
    platform::messages::post(*tray, WM_TRAY_SHOWICON, show, 0);

    platform::Registry registry;
    // One byte, the only size showTraySetting() accepts.
    if (auto key = registry.createKey(platform::Hive::LocalMachine, kTrayKey))
        key->set(kShowIconValue, platform::RegType::Binary, std::span(&show, 1));
}

} // namespace zelmora
