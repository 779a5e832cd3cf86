#include "tonvane_prop_sheet.h"

#include <QPushButton>

#include "platform/messages.h"
#include "res/resources.h"
#include "ui/string_table.h"

namespace zelmora {
namespace {

QString title(int id)
{
    return ui::loadString(res::stringTable(), id);
}

} // namespace

CTonvanePropSheet::CTonvanePropSheet(AppletContext& context, const QString& caption, QWidget* parent,
                                     int selectPage)
    : PropertySheet(caption, parent, selectPage), m_sndEfctPage(context), m_equalizerPage(context),
      m_spkCfgPage(context), m_spkTestPage(context), m_spdifInPage(context), m_generalPage(context),
      m_context(context), m_strSndEfctTitle(title(res::IDS_TITLE_SOUND_EFFECT)),
      m_strEqualizerTitle(title(res::IDS_TITLE_EQUALIZER)),
      m_strSpkCfgTitle(title(res::IDS_TITLE_SPEAKER_CONFIG)),
      m_strSpkTestTitle(title(res::IDS_TITLE_SPEAKER_TEST)),
      m_strSpdifInTitle(title(res::IDS_TITLE_SPDIF_IN)), m_strGeneralTitle(title(res::IDS_TITLE_GENERAL))
{
    addPage(m_sndEfctPage, m_strSndEfctTitle);
    addPage(m_equalizerPage, m_strEqualizerTitle);
    if (drvctl::hasSpeakerPages(context.link.codecType())) {
        addPage(m_spkCfgPage, m_strSpkCfgTitle);
        addPage(m_spkTestPage, m_strSpkTestTitle);
    }

    // A look at the mixer without a window, only to learn whether the S/PDIF input exists; it
    // is closed whether or not it opened.
    drvctl::MixerControlDescription scratch;
    context.mixer.OpenDriverMixer(nullptr);
    const bool hasSpdif = context.mixer.FindSpdifInControl(&scratch);
    context.mixer.CloseDriverMixer();
    if (hasSpdif)
        addPage(m_spdifInPage, m_strSpdifInTitle);

    addPage(m_generalPage, m_strGeneralTitle);
}

CTonvanePropSheet::~CTonvanePropSheet()
{
    closeSheetPort();
    m_mixerNotifier.reset();
    m_context.mixer.CloseDriverMixer();
}

bool CTonvanePropSheet::onInitDialog()
{
    const bool result = PropertySheet::onInitDialog();

    // Pages write every change at once: nothing to apply and nothing to cancel.
    button(kApplyId)->hide();
    button(kCancelId)->hide();
    QPushButton* ok = button(kOkId);
    const QRect client = rect();
    const QRect place = ok->geometry();
    const int x = (client.right() + place.left() - place.right() - client.left()) / 2;
    ok->move(x, place.top());
    ok->show();

    if (m_context.mixer.OpenDriverMixer(this)) {
        m_mixerNotifier = std::make_unique<ui::FdNotifier>(
            m_context.mixer.notificationFd(), [this] { m_context.mixer.dispatchNotifications(); });
        findMixerControls();
    }

    tellTray(windowHandle());
    openSheetPort();
    return result;
}

void CTonvanePropSheet::findMixerControls()
{
    if (contains(m_spdifInPage) && !m_context.mixer.FindSpdifInControl(&m_spdifInPage.m_spdifControl))
        m_spdifInPage.m_spdifControl = drvctl::MixerControlDescription::absent();
    if (contains(m_spkCfgPage)) {
        if (!m_context.mixer.FindOutputLineControl("Surround", &m_spkCfgPage.m_surroundControl))
            m_spkCfgPage.m_surroundControl = drvctl::MixerControlDescription::absent();
        if (!m_context.mixer.FindOutputLineControl("Center", &m_spkCfgPage.m_centerControl))
            m_spkCfgPage.m_centerControl = drvctl::MixerControlDescription::absent();
    }
}

void CTonvanePropSheet::mixerDriverBack()
{
    // The driver that came back may number its controls otherwise, and switches may have changed
    // while it was away without anyone hearing of it: find the controls again and let the pages
    // read every switch they show, as if each had just changed.
    findMixerControls();
    const platform::MixerHandle* handle = m_context.mixer.handle();
    for (const drvctl::MixerControlDescription* shown :
         {&m_spdifInPage.m_spdifControl, &m_spkCfgPage.m_surroundControl, &m_spkCfgPage.m_centerControl})
        if (!shown->isAbsent())
            OnMixerControlChange(handle ? handle->id() : 0, shown->control.controlId);
}

void CTonvanePropSheet::onDestroy()
{
    // Closed first: a question arriving now must not be answered with a window that is going.
    closeSheetPort();
    tellTray(platform::messages::kNoWindow);
}

// A companion that starts while the sheet is open has missed the window it was told at the
// opening; it asks here. When another open sheet already holds the name, that one answers.
void CTonvanePropSheet::openSheetPort()
{
    auto port = std::make_unique<platform::messages::MessagePort>(kSheetClassName);
    if (!port->isOpen())
        return;
    m_sheetPort = std::move(port);
    m_sheetPortNotifier = std::make_unique<ui::FdNotifier>(m_sheetPort->fd(), [this] {
        bool asked = false;
        m_sheetPort->dispatch(
            [&](const platform::messages::Message& m) { asked |= m.message == WM_TRAY_WHICHSHEET; });
        if (asked)
            tellTray(windowHandle());
    });
}

void CTonvanePropSheet::closeSheetPort()
{
    m_sheetPortNotifier.reset();
    m_sheetPort.reset();
}

void CTonvanePropSheet::tellTray(std::uint64_t window)
{
    if (auto tray = platform::messages::findWindow(kTrayClassName))
        platform::messages::post(*tray, WM_TRAY_SHEETWINDOW, window, 0);
}

void CTonvanePropSheet::mixerControlChanged(const platform::MixerControlChange& change)
{
    OnMixerControlChange(change.handle, change.controlId);
}

void CTonvanePropSheet::OnMixerControlChange(std::uint32_t mixerHandle, std::uint32_t controlId)
{
    // A page hears about changes only once its window exists: before that it has read nothing
    // it would need to update.
    if (contains(m_spdifInPage) && m_spdifInPage.hasWindow())
        m_spdifInPage.OnMixerControlChange(mixerHandle, controlId);
    if (contains(m_spkCfgPage) && m_spkCfgPage.hasWindow())
        m_spkCfgPage.OnMixerControlChange(mixerHandle, controlId);
}

} // namespace zelmora
