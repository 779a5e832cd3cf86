#include "vorlane_view.h"

#include <QEvent>
#include <QHelpEvent>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <cstdlib>
#include <ctime>
#include <utility>

#include "main_frame.h"
#include "panel_accessible.h"
#include "panel_keys.h"
#include "platform/cdaudio.h"
#include "platform/media.h"
#include "platform/system.h"
#include "pointer_mapping.h"
#include "skin_button.h"
#include "skin_layout.h"
#include "ui/fd_notifier.h"
#include "video_view.h"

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
    : QWidget(&frame), services_(std::move(services)), frame_(frame), playback_(services_),
      driver_(services_.devices), resources_(ResourceModule::program()),
      skin_([this] { return resources_.bitmap(IDB_SKIN); })
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
    // The panel takes the keys: a click anywhere on it (its buttons take no focus) gives it focus.
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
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
    createButtons();

    // The shuffle draw uses the C generator, seeded once per run.
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    services_.probe.setAutoStart(false);
    watchDevices();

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
    playback_.setCdLine(mixer_.get());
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
                               screenScale());
    frame_.placeAndShow(placement_, windows95_);

    display_.drawStatic(skin_.image());
    update();
    setFocus(Qt::OtherFocusReason);
}

// The devices' events reach the model through the event loop; the model's changes reach the
// panel's video window, its list and the accessibility tree.
void CVorlaneView::watchDevices()
{
    video_ = std::make_unique<VideoFeed>(services_.player, this);
    platform::MediaPlayer& player = services_.player;
    playerEvents_ =
        std::make_unique<ui::FdNotifier>(player.eventDescriptor(), [&player] { player.dispatchEvents(); });
    platform::CdAudio& cd = services_.cd;
    cdNotices_ = std::make_unique<ui::FdNotifier>(cd.noticeDescriptor(), [&cd] { cd.dispatchNotices(); });
    playbackWatch_ = playback_.subscribe([this](unsigned changes) { playbackChanged(changes); });
}

void CVorlaneView::playbackChanged(unsigned changes)
{
    if (changes & Playback::kVideo)
        video_->window()->setVisible(!playback_.videoHidden());
    // A row picked: its highlight is drawn by the next tick on a clean area.
    if ((changes & Playback::kSelection) && playback_.selected() >= 0)
        ClearListArea();
    if ((changes & Playback::kList) && rememberList_)
        listSave_.start();
    // Lengths learned change the rows' texts: drawn afresh on a clean area by the next tick.
    if (changes & Playback::kLengths)
        state_.m_bTitleDirty = true;
    announcePanelChanges(*this);
}

void CVorlaneView::OnDestroy()
{
    if (!started_ || shutDown_)
        return;
    shutDown_ = true;
    playback_.close();
    SaveSettings();
    if (rememberList_) {
        listSave_.stop();
        writeRememberedList();
        saveRememberedPlace();
    }
    CloseRecorder();
    CloseRackMixer();
    timer_.stop();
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
    // Also for a panel that is never painted (hidden, or on no screen).
    if (std::exchange(lengthProbeDue_, false))
        lengthProbe_.start();
    const QImage& skin = skin_.image();
    display_.begin(skin);
    RackState& s = state_;
    const Playback& p = playback_;
    if (p.videoHidden()) {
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
        display_.drawMuteAndRepeat(services_.player.mute(), p.repeatMode());
        const PlayingTime time = playback_.playingTime();
        display_.drawPlayingTime(time.minutes, time.seconds);
        display_.drawTitle(p.entries(), p.current(), s.m_bTitleDirty);
    }
    if (!s.m_bDriver && s.m_bEffects)
        RefreshEffectsFromMixer();
    display_.drawKeySlider(s.m_nKeyShift, s.m_nDragTarget == kDragKey);
    display_.drawLogo();
    display_.drawVolumeSlider(services_.player.volume(), s.m_nDragTarget == kDragVolume);
    const SeekPlace seek = playback_.seekPlace();
    const bool seeking = s.m_nDragTarget == kDragSeek;
    display_.drawSeekBar(seek.position, seek.length, seeking, !(seeking && p.thumbFollowsPointer()));
    display_.drawList({p.entries(), p.top(), p.current(), p.selected(), s.m_nDragTarget == kDragScroll});
    display_.drawRecorder(RecorderDisplay());
    display_.end();
    // Painted now rather than posted: an idle player's loop then wakes once per tick, not twice.
    if (const QRegion dirty = display_.takeDirty(); !dirty.isEmpty())
        repaint(dirty);
    // The place in the entry and the effects read from the mixer move without the model.
    announcePanelChanges(*this);

    playback_.scanForDisc();
    if (afterTick_) {
        // A copy: the callback may replace itself.
        const std::function<void()> afterTick = afterTick_;
        afterTick();
    }
}

std::pair<int, int> CVorlaneView::playingTime()
{
    const PlayingTime time = playback_.playingTime();
    return {time.minutes, time.seconds};
}

QWidget* CVorlaneView::videoWindow() const
{
    return video_ ? video_->window() : nullptr;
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
    // Each slice of probing holds up the event loop, and showing the window takes a few turns of
    // it: the lengths are learned once the panel is on screen.
    if (std::exchange(lengthProbeDue_, false))
        lengthProbe_.start();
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
