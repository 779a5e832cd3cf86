#include "ui/accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <mutex>

namespace ui {
namespace {

constexpr const char* kFieldLabel = "ostrelFieldLabel";

// A value field: its name joins the label that names it with the text it shows now.
class ValueFieldAccessible : public QAccessibleWidget {
public:
    explicit ValueFieldAccessible(QLabel* label) : QAccessibleWidget(label, QAccessible::StaticText) {}

    QString text(QAccessible::Text t) const override
    {
        auto* field = static_cast<QLabel*>(widget());
        if (t == QAccessible::Name)
            return field->property(kFieldLabel).toString() + QLatin1Char(' ') + field->text();
        if (t == QAccessible::Value)
            return field->text();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* valueFieldFactory(const QString& className, QObject* object)
{
    if (className != QLatin1String("QLabel") || !object || !object->property(kFieldLabel).isValid())
        return nullptr;
    return new ValueFieldAccessible(static_cast<QLabel*>(object));
}

} // namespace

void nameValueField(QLabel& field, const QString& label)
{
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(valueFieldFactory); });
    QString name = label.trimmed();
    if (name.endsWith(QLatin1Char(':')))
        name = name.chopped(1).trimmed();
    field.setProperty(kFieldLabel, name);
    // Qt may already have made the label's plain interface (a text change announces itself);
    // drop it so the next query comes through the factory.
    if (QAccessibleInterface* old = QAccessible::queryAccessibleInterface(&field);
        old && !dynamic_cast<ValueFieldAccessible*>(old))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(old));
    field.setAccessibleName(name);
}

QString announcedName(QWidget& widget)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&widget);
    return iface ? iface->text(QAccessible::Name) : QString();
}

} // namespace ui
