#include "ui/dialog_builder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QTreeWidget>
#include <charconv>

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
           kind == ControlKind::CheckBox || kind == ControlKind::GroupBox;
}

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
        return new QCheckBox(text(c.text), parent);
    case ControlKind::ComboBox:
        return new QComboBox(parent);
    case ControlKind::Slider:
        return new QSlider(has(c, style::Vertical) ? Qt::Vertical : Qt::Horizontal, parent);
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
    }
    return new QWidget(parent);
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

    QString lastStaticText;
    for (const ControlTemplate& c : dialog.controls) {
        const QRect place = units.toPixels(c.x, c.y, c.w, c.h);
        QWidget* widget = createControl(c, place, icons, &target);
        widget->setObjectName(QString::number(c.id));
        widget->setGeometry(place);
        widget->setEnabled(!has(c, style::Disabled));
        // Hidden first, shown with the dialog: a child set visible here would be shown before
        // its parent is.
        widget->setHidden(has(c, style::Hidden));

        // A control without words of its own is named by the label before it, as screen
        // readers did with dialog controls.
        QString name = hasCaption(c.kind) ? text(c.text) : QString();
        if (name.isEmpty())
            name = lastStaticText.isEmpty() ? text(dialog.caption) : lastStaticText;
        name.remove(QLatin1Char('&'));
        widget->setAccessibleName(name);
        if (c.kind == ControlKind::StaticText)
            lastStaticText = text(c.text).remove(QLatin1Char('&'));
    }
}

} // namespace ui
