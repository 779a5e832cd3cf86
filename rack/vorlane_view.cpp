#include "vorlane_view.h"

#include <QEvent>
#include <QHelpEvent>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <cstdlib>
#include <ctime>

#include "cd_track_path.h"
#include "main_frame.h"
#include "panel_accessible.h"
#include "panel_keys.h"
#include "platform/cdaudio.h"
#include "platform/media.h"
#include "platform/system.h"
#include "pointer_mapping.h"
#include "skin_button.h"
#include "skin_layout.h"

namespace tumbel {
namespace {

// The regions with a tip, and the tip's string.
struct RegionTip {
    int region;
    int stringId;
};
constexpr RegionTip kRegionTips[] = {
    {layout::VolumeSlider, IDS_VOLUME_TIP},
    {layout::KeySlider, IDS_KEY_TIP},
    {layout::SeekBar, IDS_SEEK_TIP},
    {layout::ListScrollBar, IDS_SCROLL_TIP},
};

constexpr int kTickMs = 300;

} // namespace

CVorlaneView::CVorlaneView(RackServices services, CMainFrame& frame)
    : QWidget(&frame), services_(std::move(services)), frame_(frame), driver_(services_.devices),
      resources_(ResourceModule::program()), skin_([this] { return resources_.bitmap(IDB_SKIN); })
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
    // The panel takes the keys: a click anywhere on it (its buttons take no focus) gives it focus.
    setFocusPolicy(Qt::StrongFocus);
    installPanelAccessibility();
    timer_.setInterval(kTickMs);
    connect(&timer_, &QTimer::timeout, this, &CVorlaneView::OnTick);
}

CVorlaneView::~CVorlaneView() = default;

CSkinButton* CVorlaneView::button(int id) const
{
    const int index = id - layout::kButtons[0].id;
    if (index < 0 || index >= layout::kButtonCount)
        return nullptr;
    return buttons_[static_cast<std::size_t>(index)];
}

void CVorlaneView::OnInitialUpdate()
{
    if (started_)
        return;
    started_ = true;

    if (services_.loadResources)
        resources_ = services_.loadResources();
    state_.m_bCdCurrent = false;
    state_.m_bCdPaused = false;
    state_.m_bDriver = false;
    state_.m_bCdListed = false;
    state_.m_wCdDevice = 0;
    state_.m_nEnvironment = -2;

    createButtons();

    state_.m_nDragTarget = kNoDrag;
    state_.m_nListTop = 0;
    state_.m_nCurrent = 0;
    state_.m_nSelected = -1;
    state_.m_bVideoHidden = true;
    state_.m_bRestart = false;
    state_.m_bRecorded = false;
    state_.m_bTitleDirty = false;
    state_.m_nKeyShift = 0;

    // The shuffle draw uses the C generator, seeded once per run.
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    services_.probe.setAutoStart(false);
    InitPlayback();

    windows95_ = platform::osVersion().isWindows95();

    state_.m_bEffects = false;
    state_.m_bDriver = driver_.InitAudioDevice();
    if (state_.m_bDriver) {
        const std::optional<drvctl::EffectSettings> effects = driver_.ReadEffectSettings();
        if (effects) {
            state_.m_bVoiceCancel = effects->voiceCancel != 0;
            state_.m_nKeyShift = effects->pitchShift;
        } else {
            frame_.postClose();
        }
    }
    state_.m_bEffects = true;
    if (InitRackMixer())
        state_.m_bEffects = true;
    skin_.setSkinFile(QString());
    if (!state_.m_bDriver)
        WriteKaraokeLineEnable();

    timer_.start();
    if (!windows95_)
        frame_.applyOutline();

    LoadSettings();
    // A name that cannot even be looked up (a link loop, a part too long, a folder we may not
    // search) is as good as a missing file: the base skin.
    std::error_code lookup;
    if (!skin_.skinFile().isEmpty() && !std::filesystem::exists(skin_.skinFile().toStdString(), lookup))
        skin_.setSkinFile(QString());

    placement_ = placeOnScreen(placement_, services_.screenSize ? services_.screenSize() : QSize(1024, 768),
                               ScreenScale());
    frame_.placeAndShow(placement_, windows95_);

    display_.drawStatic(skin_.image());
    update();
    setFocus(Qt::OtherFocusReason);
}

void CVorlaneView::OnDestroy()
{
    if (!started_ || shutDown_)
        return;
    shutDown_ = true;
    if (state_.m_wCdDevice != 0)
        CloseCdDevice();
    SaveSettings();
    CloseRecorder();
    CloseRackMixer();
    timer_.stop();
    state_.m_playlist.clear();
}

void CVorlaneView::createButtons()
{
    for (std::size_t i = 0; i < layout::kButtons.size(); ++i) {
        const layout::SkinButtonPlace& place = layout::kButtons[i];
        auto* b = new CSkinButton(place, skin_, this);
        b->setTip(resources_.string(IDS_FIRST_BUTTON_TIP + (place.id - 1000)));
        b->setKey(keys::keyFor(place.id));
        connect(b, &CSkinButton::clicked, this, [this, id = place.id] { OnCommand(id); });
        b->show();
        buttons_[i] = b;
    }
}

void CVorlaneView::OnTick()
{
    const QImage& skin = skin_.image();
    display_.begin(skin);
    RackState& s = state_;
    if (s.m_bVideoHidden) {
        StatusValues status;
        status.voiceCancel = s.m_bVoiceCancel;
        status.keyShift = s.m_nKeyShift;
        status.environment = s.m_nEnvironment;
        status.driver = s.m_bDriver;
        if (s.m_bEffects && s.m_bDriver) {
            status.eaxEnabled = driver_.GetEaxEnable() != 0;
            status.presetIndex = static_cast<int>(driver_.listenerSnapshot().environment);
        }
        display_.drawStatusGroup(s.m_bEffects, status);
        display_.drawMuteAndRepeat(services_.player.mute(), s.m_nRepeatMode);
        int minutes = 0;
        int seconds = 0;
        PlayingTime(minutes, seconds);
        display_.drawPlayingTime(minutes, seconds);
        display_.drawTitle(s.m_playlist, s.m_nCurrent, s.m_bTitleDirty);
    }
    if (!s.m_bDriver && s.m_bEffects)
        RefreshEffectsFromMixer();
    display_.drawKeySlider(s.m_nKeyShift, s.m_nDragTarget == kDragKey);
    display_.drawLogo();
    display_.drawVolumeSlider(services_.player.volume(), s.m_nDragTarget == kDragVolume);
    double position = 0;
    double length = 0;
    SeekValues(position, length);
    display_.drawSeekBar(position, length, s.m_nDragTarget == kDragSeek,
                         !(s.m_bCdCurrent && s.m_nDragTarget == kDragSeek));
    display_.drawList(
        {s.m_playlist, s.m_nListTop, s.m_nCurrent, s.m_nSelected, s.m_nDragTarget == kDragScroll});
    display_.drawRecorder(RecorderDisplay());
    display_.end();
    repaintDirty();
    announcePanelChanges(*this);

    if (s.m_bCheckAudioCd && s.m_wCdDevice == 0)
        ScanAudioCd();
    if (afterTick_) {
        // A copy: the callback may replace itself.
        const std::function<void()> afterTick = afterTick_;
        afterTick();
    }
}

void CVorlaneView::PlayingTime(int& minutes, int& seconds)
{
    if (state_.m_bCdCurrent) {
        // Track-relative minutes and seconds of the drive's TMSF position.
        const std::uint32_t p = state_.m_wCdDevice != 0 ? GetCdPosition() : 0;
        minutes = static_cast<std::uint8_t>(p >> 8);
        seconds = static_cast<std::uint8_t>(p >> 16);
        return;
    }
    double position = services_.player.currentPosition();
    if (position == -1)
        position = 0;
    minutes = static_cast<int>(position * (1.0 / 60.0));
    seconds = static_cast<int>(position) % 60;
}

void CVorlaneView::SeekValues(double& position, double& length)
{
    if (state_.m_bCdCurrent) {
        // Whole seconds of the entry's MSF length against the seconds played.
        length = LengthSeconds(CurrentEntry());
        position = GetCdPlayedSeconds();
        return;
    }
    length = services_.player.duration();
    position = services_.player.currentPosition();
}

void CVorlaneView::repaintDirty()
{
    const QRegion dirty = display_.takeDirty();
    if (!dirty.isEmpty())
        update(dirty);
}

void CVorlaneView::DrawSeekThumbAt(int x)
{
    display_.drawSeekThumbAt(skin_.image(), x);
    repaintDirty();
}

void CVorlaneView::ClearListArea()
{
    display_.clearListArea(skin_.image());
    repaintDirty();
}

void CVorlaneView::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    const QRect panelRect(0, 0, layout::kPanelWidth, layout::kPanelHeight);
    for (const QRect& r : event->region()) {
        p.drawImage(r.intersected(panelRect), display_.panel(), r.intersected(panelRect));
        // Beyond the panel the view is the black background of the window.
        const QRegion outside = QRegion(r) - panelRect;
        for (const QRect& o : outside)
            p.fillRect(o, Qt::black);
    }
}

bool CVorlaneView::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int region = mapping::regionAt(help->pos());
        for (const RegionTip& tip : kRegionTips) {
            if (tip.region == region) {
                QToolTip::showText(help->globalPos(), resources_.string(tip.stringId), this,
                                   layout::kRegions[region]);
                return true;
            }
        }
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    return QWidget::event(event);
}

} // namespace tumbel
