#include "ui/dialog_builder.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTreeWidget>
#include <algorithm>
#include <charconv>
#include <optional>
#include <vector>

#include "ui/accessibility.h"
#include "ui/track_bar.h"
#include "ui/up_down.h"

namespace ui {
namespace {

QString text(std::string_view s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

bool has(const ControlTemplate& c, std::uint32_t flag)
{
    return (c.style & flag) != 0;
}

// Kinds whose text is their caption; the others are named by the label before them.
bool hasCaption(ControlKind kind)
{
    return kind == ControlKind::StaticText || kind == ControlKind::PushButton ||
           kind == ControlKind::CheckBox || kind == ControlKind::GroupBox || kind == ControlKind::RadioButton;
}

// A check box whose caption wraps within its width, the indicator centred beside it; a click
// anywhere on it toggles it.
class MultiLineCheckBox : public QCheckBox {
public:
    using QCheckBox::QCheckBox;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QStylePainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        const QString caption = option.text;
        option.text.clear();
        QStyleOptionButton indicator = option;
        indicator.rect = style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, this);
        indicator.rect.moveTop((height() - indicator.rect.height()) / 2);
        painter.drawPrimitive(QStyle::PE_IndicatorCheckBox, indicator);
        QRect textRect = rect();
        textRect.setLeft(indicator.rect.right() + 1 +
                         style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &option, this));
        painter.drawItemText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, palette(),
                             isEnabled(), caption, QPalette::WindowText);
    }
    bool hitButton(const QPoint& position) const override { return rect().contains(position); }
};

int iconId(std::string_view s)
{
    int id = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), id);
    return ec == std::errc() && end == s.data() + s.size() ? id : 0;
}

QWidget* createControl(const ControlTemplate& c, const QRect& place, const IconSource& icons, QWidget* parent)
{
    switch (c.kind) {
    case ControlKind::StaticText: {
        auto* label = new QLabel(text(c.text), parent);
        label->setWordWrap(true);
        if (has(c, style::AlignCenter))
            label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        else if (has(c, style::AlignRight))
            label->setAlignment(Qt::AlignRight | Qt::AlignTop);
        else
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        if (has(c, style::Border))
            label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        return label;
    }
    case ControlKind::PushButton: {
        auto* button = new QPushButton(text(c.text), parent);
        button->setDefault(has(c, style::DefaultButton));
        return button;
    }
    case ControlKind::ProgressBar: {
        auto* bar = new QProgressBar(parent);
        bar->setRange(0, 100);
        bar->setValue(0);
        bar->setTextVisible(false);
        return bar;
    }
    case ControlKind::Icon: {
        auto* label = new QLabel(parent);
        label->setAlignment(Qt::AlignCenter);
        if (icons) {
            const int side = std::min(place.width(), place.height());
            label->setPixmap(icons(iconId(c.text)).pixmap(side, side));
        }
        return label;
    }
    case ControlKind::CheckBox:
        if (has(c, style::PushLike)) {
            auto* button = new QPushButton(text(c.text), parent);
            button->setCheckable(true);
            return button;
        }
        if (has(c, style::MultiLine))
            return new MultiLineCheckBox(text(c.text), parent);
        return new QCheckBox(text(c.text), parent);
    case ControlKind::RadioButton:
        return new QRadioButton(text(c.text), parent);
    case ControlKind::ComboBox:
        return new QComboBox(parent);
    case ControlKind::Slider:
        return new TrackBar(has(c, style::Vertical) ? Qt::Vertical : Qt::Horizontal, parent);
    case ControlKind::ListView: {
        auto* list = new QTreeWidget(parent);
        list->setRootIsDecorated(false);
        list->setUniformRowHeights(true);
        return list;
    }
    case ControlKind::GroupBox:
        return new QGroupBox(text(c.text), parent);
    case ControlKind::Edit: {
        auto* edit = new QLineEdit(text(c.text), parent);
        edit->setReadOnly(has(c, style::ReadOnly));
        return edit;
    }
    case ControlKind::UpDown: {
        auto* upDown = new UpDown(parent);
        upDown->setArrowKeys(has(c, style::ArrowKeys));
        return upDown;
    }
    }
    return new QWidget(parent);
}

// A static text with an id and a sunken frame shows a value that the dialog's code fills in; it
// is named by its label, not by its changing text.
bool isValueField(const ControlTemplate& c)
{
    return c.kind == ControlKind::StaticText && c.id != kStaticId && has(c, style::Border);
}

// Labels and frames name the controls that have no words of their own.
bool isNamer(const ControlTemplate& c)
{
    return (c.kind == ControlKind::StaticText && !isValueField(c)) || c.kind == ControlKind::GroupBox;
}

QString plain(std::string_view s)
{
    return text(s).remove(QLatin1Char('&'));
}

// What names a control without words of its own: the label right under it (a scale's value
// under an upright slider), else the label on its row just to its left (both "beside" it), else
// the nearest label or group box before it in the table; none: the dialog's caption.
struct Namer {
    std::optional<std::size_t> index;
    bool beside = false;
};

Namer namerOf(const DialogTemplate& dialog, std::size_t index)
{
    constexpr int kColumnGap = 8; // dialog units between a control and the label under it
    constexpr int kRowGap = 24;   // ... and between a label and the control right of it
    const ControlTemplate& c = dialog.controls[index];
    std::optional<std::size_t> below;
    std::optional<std::size_t> rowLabel;
    for (std::size_t i = 0; i < dialog.controls.size(); ++i) {
        const ControlTemplate& other = dialog.controls[i];
        if (other.kind != ControlKind::StaticText || !isNamer(other) || other.text.empty())
            continue;
        const int centreX = other.x + other.w / 2;
        const int gapBelow = other.y - (c.y + c.h);
        if (centreX >= c.x && centreX <= c.x + c.w && gapBelow >= 0 && gapBelow <= kColumnGap &&
            (!below || other.y < dialog.controls[*below].y))
            below = i;
        const int centre = other.y + other.h / 2;
        const int ownCentre = c.y + c.h / 2;
        const bool sameRow =
            centre >= c.y && centre <= c.y + c.h && ownCentre >= other.y && ownCentre <= other.y + other.h;
        const int gapLeft = c.x - (other.x + other.w);
        if (sameRow && gapLeft >= -2 && gapLeft <= kRowGap &&
            (!rowLabel || other.x + other.w > dialog.controls[*rowLabel].x + dialog.controls[*rowLabel].w))
            rowLabel = i;
    }
    if (below)
        return {below, true};
    if (rowLabel)
        return {rowLabel, true};
    for (std::size_t i = index; i-- > 0;) {
        const ControlTemplate& before = dialog.controls[i];
        if (isNamer(before) && !before.text.empty())
            return {i, false};
    }
    return {};
}

// Names `widget`, made from template entry `index`, for screen readers.
void nameControl(const DialogTemplate& dialog, std::size_t index, QWidget& widget,
                 const std::vector<QWidget*>& widgets)
{
    const ControlTemplate& c = dialog.controls[index];
    if (isValueField(c)) {
        const Namer namer = namerOf(dialog, index);
        if (namer.index)
            nameValueField(*static_cast<QLabel*>(&widget), *widgets[*namer.index]);
        else
            nameValueField(*static_cast<QLabel*>(&widget), plain(dialog.caption));
        return;
    }
    // A static text's words are the ones it shows now, also when the dialog's code fills them in
    // later; Qt names buttons and frames by their current caption too.
    if (c.kind == ControlKind::StaticText) {
        nameStaticText(*static_cast<QLabel*>(&widget));
        return;
    }
    if (hasCaption(c.kind) && !c.text.empty())
        return;
    // A label beside a control that takes the focus is its label the way Qt links them: the
    // control is named by the label's text as it reads now, the label's mnemonic focuses it,
    // and screen readers get the label relation. A label holds one such link; other controls,
    // and those named by a frame or the caption (texts a dialog does not change), get a copy.
    const Namer namer = namerOf(dialog, index);
    auto* label = namer.beside ? qobject_cast<QLabel*>(widgets[*namer.index]) : nullptr;
    if (label && !label->buddy() && widget.focusPolicy() != Qt::NoFocus) {
        label->setBuddy(&widget);
        return;
    }
    widget.setAccessibleName(namer.index ? plain(dialog.controls[*namer.index].text) : plain(dialog.caption));
}

} // namespace

QFont templateFont(const DialogTemplate& dialog)
{
    QFont font(text(dialog.fontFamily), dialog.fontPointSize);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

void buildDialog(QWidget& target, const DialogTemplate& dialog, const IconSource& icons)
{
    const QFont font = templateFont(dialog);
    const DialogUnits units(font);
    target.setFont(font);
    target.setWindowTitle(text(dialog.caption));
    target.setFixedSize(units.toPixelsX(dialog.width), units.toPixelsY(dialog.height));

    std::vector<QWidget*> widgets;
    widgets.reserve(dialog.controls.size());
    QWidget* previous = nullptr;
    QButtonGroup* radioGroup = nullptr;
    for (const ControlTemplate& c : dialog.controls) {
        const QRect place = units.toPixels(c.x, c.y, c.w, c.h);
        QWidget* widget = createControl(c, place, icons, &target);
        widget->setObjectName(QString::number(c.id));
        widget->setGeometry(place);
        // A drop-down list's template height includes its open list; closed it is one line high.
        if (auto* combo = qobject_cast<QComboBox*>(widget)) {
            const int closed = combo->sizeHint().height();
            combo->resize(place.width(), closed);
            combo->setMaxVisibleItems(std::max(1, (place.height() - closed) / std::max(1, closed)));
        }
        widget->setEnabled(!has(c, style::Disabled));
        // Hidden first, shown with the dialog: a child set visible here would be shown before
        // its parent is.
        widget->setHidden(has(c, style::Hidden));
        // An up-down attaches to the control made just before it, as it did to the one before
        // it in the window order.
        if (auto* upDown = dynamic_cast<UpDown*>(widget); upDown && has(c, style::AutoBuddy) && previous)
            upDown->setBuddy(previous, has(c, style::AlignRight));
        // Radio buttons exclude each other by group, not by sharing the dialog as their parent, so
        // one dialog can hold several choices.
        if (auto* radio = qobject_cast<QRadioButton*>(widget)) {
            if (!radioGroup || has(c, style::Group))
                radioGroup = new QButtonGroup(&target);
            radioGroup->addButton(radio, c.id);
        }
        previous = widget;
        widgets.push_back(widget);
    }
    // Controls without words of their own are named the way screen readers named dialog
    // controls: by the label beside or before them, which may come later in the table.
    for (std::size_t i = 0; i < widgets.size(); ++i)
        nameControl(dialog, i, *widgets[i], widgets);
}

} // namespace ui
