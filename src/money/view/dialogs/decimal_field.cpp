/*
 * Sets up the line edit for numbers and leaves the reading to readTypedNumber, on every call.
 */
#include "money/view/dialogs/decimal_field.h"

#include "ui/format/typed_number.h"

namespace valtora {

DecimalField::DecimalField(const QString& label, bool autofocus, QWidget* parent)
    : QLineEdit(parent), label_(label), autofocus_(autofocus)
{
    setPlaceholderText(label);
    setAccessibleName(label);
    setInputMethodHints(Qt::ImhFormattedNumbersOnly | Qt::ImhNoPredictiveText);
}

std::optional<Decimal> DecimalField::value() const
{
    return parse(text());
}

bool DecimalField::holdsNoNumber() const
{
    // A blank field is empty, not wrong: "  " gives false, "12,50" false, "1.2.3" true.
    return !text().trimmed().isEmpty() && !value();
}

std::optional<Decimal> DecimalField::parse(const QString& text)
{
    return readTypedNumber(text);
}

} // namespace valtora
