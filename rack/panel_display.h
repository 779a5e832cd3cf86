#pragma once
// The panel as the user sees it, kept as an image that the window shows.
//
// Qt only draws on a window inside its paint event, so the display draws into this image instead
// and collects the rectangles it touched; the view then repaints those parts of them whose pixels
// changed (most of a tick redraws what is already there). Each element follows
// the same rule: its area is restored from the skin only when the value shown has changed since
// the previous tick (the remembered values below), then the element is drawn. Text is drawn
// without antialiasing, so drawing the same text again over itself leaves the same pixels.
//
// One drawing pass runs between begin() and end() with the skin image of that pass. UI thread.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRegion>
#include <QString>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "playlist_entry.h"

class QPainter;

namespace tumbel {

// What the status group shows.
struct StatusValues {
    bool voiceCancel = false;
    int keyShift = 0;
    int environment = 0; // what m_nEnvironment holds: remembered for the restore rule
    bool driver = false;
    // With the driver: whether the environment switch is on, and the preset to name.
    bool eaxEnabled = false;
    int presetIndex = 0;
};

// The recorder section.
struct RecorderValues {
    long long positionMs = 0;
    bool formatShown = false;
    int channels = 0;
    int bits = 0;
    int rate = 0;
};

struct ListValues {
    std::span<const PlaylistEntry> entries;
    int top = 0;
    int current = 0;
    int selected = -1;
    bool scrollDragged = false;
};

class PanelDisplay {
public:
    PanelDisplay();
    ~PanelDisplay();
    PanelDisplay(const PanelDisplay&) = delete;
    PanelDisplay& operator=(const PanelDisplay&) = delete;

    // Colours of the texts.
    static constexpr QColor kListText{0, 255, 100};
    static constexpr QColor kCurrentRow{255, 0, 0};
    static constexpr QColor kTitleText{255, 255, 255};
    static constexpr QColor kRecorderText{255, 0, 0};
    static constexpr QColor kUnavailableText{120, 120, 120};

    const QImage& panel() const { return panel_; }
    // The parts of the rectangles drawn since the last call whose pixels changed.
    QRegion takeDirty();

    // The whole static panel from the skin (what a paint request shows).
    void drawStatic(const QImage& skin);

    void begin(const QImage& skin);
    void end();

    void drawStatusGroup(bool effects, const StatusValues& status);
    void drawMuteAndRepeat(bool mute, int repeatMode);
    void drawPlayingTime(int minutes, int seconds);
    // Title of the current entry; clears `titleDirty` when set (list and title areas restored).
    void drawTitle(std::span<const PlaylistEntry> entries, int current, bool& titleDirty);
    void drawKeySlider(int keyShift, bool dragged);
    void drawLogo();
    void drawVolumeSlider(int volume, bool dragged);
    // The seek bar for an entry `length` long at `position` (same unit). With `drawThumb` false
    // (a CD thumb being dragged, which the drag draws) only the frame counter moves.
    void drawSeekBar(double position, double length, bool dragged, bool drawThumb = true);
    void drawList(const ListValues& list);
    void drawRecorder(const RecorderValues& recorder);

    // Drag of a CD track's thumb: the track restored and the thumb drawn under the pointer.
    void drawSeekThumbAt(const QImage& skin, int x);
    // The list area restored at once (a new selection is drawn on a clean area by the next tick).
    void clearListArea(const QImage& skin);

    // The fonts of the list (also the recorder's texts) and the title.
    static QFont listFont();
    static QFont titleFont();
    // The font of the list's length column: "mm:ss" fits the column whole.
    static QFont lengthFont();

    // The length text of a list entry, "%d%d:%d%d".
    static QString lengthText(const PlaylistEntry& entry);

private:
    enum class TextFont { list, title, length };
    // A text drawn into a box (clipped to it), and how.
    struct ShownText {
        QRect box;
        QString text;
        QColor colour;
        TextFont font;
        bool filled = false; // on the selection's opaque background
        bool operator==(const ShownText&) const = default;
    };
    // Whether the box already shows this text: drawn there, and nothing copied over it since.
    // Text is drawn without antialiasing, so drawing it again would change no pixel; laying it
    // out each tick is most of a tick's cost with a list shown. When not, it is remembered as
    // shown, for the caller draws it. Boxes of different texts never overlap: a text drawn over
    // another would otherwise have to be drawn again in the same order.
    bool showsAlready(const ShownText& text);
    void forgetTextsUnder(const QRect& area);

    QPainter& painter();
    void restore(const QRect& area);
    void copy(const QPoint& from, const QSize& size, const QPoint& to);
    void digit(QPoint from, QPoint to);

    QImage panel_;
    // What the window was last asked to show: the panel as of the previous takeDirty() (null
    // before the first).
    QImage shown_;
    // What was drawn on since the last takeDirty().
    std::vector<QRect> touched_;
    bool wholePanelTouched_ = false;
    const QImage* skin_ = nullptr;
    std::unique_ptr<QPainter> painter_; // during a pass, once something needs it
    QFont listFont_;
    QFont titleFont_;
    // Sizing it loads the system's font list, which a start with an empty list need not wait
    // for: found when the first row is drawn.
    std::optional<QFont> lengthFont_;

    // What the previous tick drew.
    struct Remembered {
        bool voiceCancel = false;
        int keyShift = 0;
        int environment = 0;
        bool mute = false;
        int repeatMode = 0;
        int current = 0;
        int count = 0;
        int top = 0;
        int channels = 0;
        int bits = 0;
        int rate = 0;
    } remembered_;
    std::vector<ShownText> textsShown_;
    int thumbFrame_ = 0;
    int dragThumbFrame_ = 0;
    int logoPhase_ = 0;
};

} // namespace tumbel
