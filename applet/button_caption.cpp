/*
 * Fits a caption to its button by measuring the room the style leaves, filling each line with as
 * many words as fit, and setting the result as the text. The original caption is kept in a dynamic
 * property, so unwrappedCaption() need not tell added breaks from given ones. Width and font are
 * read at the call, so a later change of either needs another setWrappedCaption().
 */
#include "button_caption.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QRadioButton>
#include <QStringList>
#include <QStyle>

namespace zelmora {
namespace {

// The caption's original text, kept beside the wrapped one.
constexpr const char* kCaptionProperty = "zelmoraCaption";

// The width the style leaves for the caption.
int textWidth(const QAbstractButton& button)
{
    const QStyle* style = button.style();
    int taken = 0;
    if (qobject_cast<const QRadioButton*>(&button))
        taken = style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, &button) +
                style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, &button);
    else if (qobject_cast<const QCheckBox*>(&button))
        taken = style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, &button) +
                style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, &button);
    else
        taken = 2 * (style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, &button) +
                     style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &button));
    // Kept at 1 or more even when the indicator or margins take the whole button.
    return std::max(1, button.width() - taken);
}

QString wrapLine(const QString& line, const QFontMetrics& metrics, int width)
{
    QStringList lines;
    QString current;
    for (const QString& word : line.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString candidate = current.isEmpty() ? word : current + QLatin1Char(' ') + word;
        // The first word of a line is taken unmeasured, so an overlong word never leaves an empty
        // line before it.
        if (current.isEmpty() || metrics.horizontalAdvance(candidate) <= width) {
            current = candidate;
            continue;
        }
        lines << current;
        current = word;
    }
    // Also runs for an empty line, which keeps blank lines in the caption.
    lines << current;
    return lines.join(QLatin1Char('\n'));
}

} // namespace

void setWrappedCaption(QAbstractButton& button, const QString& caption)
{
    const QFontMetrics metrics(button.font());
    const int width = textWidth(button);
    QStringList lines;
    for (const QString& line : caption.split(QLatin1Char('\n')))
        lines << wrapLine(line, metrics, width);
    button.setText(lines.join(QLatin1Char('\n')));
    button.setProperty(kCaptionProperty, caption);
    button.setAccessibleName(QString(caption).replace(QLatin1Char('\n'), QLatin1Char(' ')));
}

QString unwrappedCaption(const QAbstractButton& button)
{
    const QVariant caption = button.property(kCaptionProperty);
    // A button without a wrapped caption lacks the property and gives its plain text.
    return caption.isValid() ? caption.toString() : button.text();
}

} // namespace zelmora
