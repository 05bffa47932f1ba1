#include "ui/widgets/field_width.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QWidget>

#include <algorithm>

namespace valtora {

namespace {

// The theme's field padding (14 px a side), its focused border (2 px a side) and the line edit's
// own text margins.
constexpr int fieldChrome = 40;
// A combo box adds its arrow.
constexpr int comboChrome = 64;

} // namespace

int fieldWidthForText(const QWidget& field, int characters)
{
    const QFontMetrics metrics(field.font());
    // Digits are wider than the font's average letter, and fields mostly hold numbers and codes.
    const int perCharacter = std::max(metrics.averageCharWidth(), metrics.horizontalAdvance(QLatin1Char('0')));
    const int text = perCharacter * std::max(characters, 1);
    if (const auto* combo = qobject_cast<const QComboBox*>(&field)) {
        int longest = 0;
        for (int i = 0; i < combo->count(); ++i)
            longest = std::max(longest, metrics.horizontalAdvance(combo->itemText(i)));
        return std::max(text, longest) + comboChrome;
    }
    // A placeholder names what goes in: it shows whole.
    if (const auto* line = qobject_cast<const QLineEdit*>(&field))
        return std::max(text, metrics.horizontalAdvance(line->placeholderText())) + fieldChrome;
    return text + fieldChrome;
}

void fitFieldToText(QWidget& field, int characters)
{
    field.setFixedWidth(fieldWidthForText(field, characters));
}

} // namespace valtora
