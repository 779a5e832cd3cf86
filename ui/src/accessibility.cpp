#include "ui/accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QGroupBox>
#include <QPointer>
#include <algorithm>
#include <mutex>

namespace ui {
namespace {

// Set on a dialog's static text: that it is one; on a value field also the fixed words in front
// of its value and the widget whose words they are, when one names it.
constexpr const char* kStaticText = "ostrelStaticText";
constexpr const char* kFieldLabel = "ostrelFieldLabel";
constexpr const char* kFieldNamer = "ostrelFieldNamer";

// A label's words as it draws them: an ampersand marks a mnemonic only where the label has a
// buddy to focus ("&&" draws one ampersand); elsewhere it is drawn as it is.
QString drawnText(const QLabel& label)
{
    const QString text = label.text();
    if (!label.buddy() || !text.contains(QLatin1Char('&')))
        return text;
    QString drawn;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&') && ++i == text.size())
            break;
        drawn += text[i];
    }
    return drawn;
}

QString withoutColon(QString words)
{
    words = words.remove(QLatin1Char('&')).trimmed();
    if (words.endsWith(QLatin1Char(':')))
        words = words.chopped(1).trimmed();
    return words;
}

// A dialog's static text. Its name is what it draws now, whatever the dialog's code set last;
// a value field's name has the words of what names it in front. The drawn words are also its
// text, which Qt's own label interface does not offer.
class StaticTextAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    StaticTextAccessible(QLabel* label, QWidget* namer)
        : QAccessibleWidget(label, QAccessible::StaticText), namer_(namer)
    {
    }

    void* interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name) {
            if (!isValueField())
                return drawn();
            return (fieldLabel() + QLatin1Char(' ') + drawn()).trimmed();
        }
        if (t == QAccessible::Value && isValueField())
            return drawn();
        return QAccessibleWidget::text(t);
    }

    QList<std::pair<QAccessibleInterface*, QAccessible::Relation>>
    relations(QAccessible::Relation match) const override
    {
        auto related = QAccessibleWidget::relations(match);
        if (QWidget* buddy = label()->buddy(); buddy && (match & QAccessible::Labelled)) {
            if (QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(buddy))
                related.append({iface, QAccessible::Labelled});
        }
        // A value field is labelled by what names it, whose words its name starts with.
        if (namer_ && (match & QAccessible::Label)) {
            if (QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(namer_.data()))
                related.append({iface, QAccessible::Label});
        }
        return related;
    }

    // The text interface: the drawn words, read only, without selection or cursor.
    void selection(int, int* startOffset, int* endOffset) const override { *startOffset = *endOffset = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int startOffset, int endOffset) const override
    {
        const QString words = drawn();
        if (endOffset < 0 || endOffset > words.size())
            endOffset = static_cast<int>(words.size());
        startOffset = std::clamp(startOffset, 0, endOffset);
        return words.mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return static_cast<int>(drawn().size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int* startOffset, int* endOffset) const override
    {
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

private:
    QLabel* label() const { return static_cast<QLabel*>(widget()); }
    QString drawn() const { return drawnText(*label()); }
    bool isValueField() const { return widget()->property(kFieldLabel).isValid(); }
    QString fieldLabel() const
    {
        if (auto* label = qobject_cast<QLabel*>(namer_.data()))
            return withoutColon(label->text());
        if (auto* frame = qobject_cast<QGroupBox*>(namer_.data()))
            return withoutColon(frame->title());
        return widget()->property(kFieldLabel).toString();
    }

    QPointer<QWidget> namer_;
};

QAccessibleInterface* staticTextFactory(const QString& className, QObject* object)
{
    if (className != QLatin1String("QLabel") || !object || !object->property(kStaticText).toBool())
        return nullptr;
    auto* namer = qobject_cast<QWidget*>(object->property(kFieldNamer).value<QObject*>());
    return new StaticTextAccessible(static_cast<QLabel*>(object), namer);
}

void markStaticText(QLabel& label)
{
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(staticTextFactory); });
    label.setProperty(kStaticText, true);
    // Qt may already have made the label's plain interface (a text change announces itself);
    // drop it so the next query comes through the factory.
    if (QAccessibleInterface* old = QAccessible::queryAccessibleInterface(&label))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(old));
}

} // namespace

void nameStaticText(QLabel& label)
{
    markStaticText(label);
}

void nameValueField(QLabel& field, QWidget& namer)
{
    field.setProperty(kFieldLabel, QString());
    field.setProperty(kFieldNamer, QVariant::fromValue(static_cast<QObject*>(&namer)));
    markStaticText(field);
}

void nameValueField(QLabel& field, const QString& label)
{
    field.setProperty(kFieldLabel, withoutColon(label));
    field.setProperty(kFieldNamer, QVariant());
    markStaticText(field);
}

QString announcedName(QWidget& widget)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&widget);
    return iface ? iface->text(QAccessible::Name) : QString();
}

} // namespace ui
