/*
 * Strips typed or pasted text to digits and points, and reads it as an exact decimal on request.
 * The validator and parse share keepDecimalCharacters, but only parse judges the number as a
 * whole.
 */
#include "features/sales/view/dialogs/decimal_field.h"

#include <QValidator>

namespace valtora {

namespace {

// Drops what is not a digit or a point instead of refusing the whole keystroke or paste.
class DecimalCharacters final : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& position) const override
    {
        const QString kept = DecimalField::keepDecimalCharacters(input);
        if (kept != input) {
            // The cursor moves back by the characters dropped before it: in "1,23" with the cursor
            // at 3, "1,2" shrinks to "12", so it lands at 2.
            position = int(DecimalField::keepDecimalCharacters(input.left(position)).size());
            input = kept;
        }
        return Acceptable;
    }
};

} // namespace

DecimalField::DecimalField(const QString& label, bool autofocus, QWidget* parent)
    : QLineEdit(parent), label_(label), autofocus_(autofocus)
{
    setPlaceholderText(label);
    setAccessibleName(label);
    setValidator(new DecimalCharacters(this));
    setInputMethodHints(Qt::ImhFormattedNumbersOnly | Qt::ImhNoPredictiveText);
}

std::optional<Decimal> DecimalField::value() const
{
    return parse(text());
}

std::optional<Decimal> DecimalField::parse(const QString& text)
{
    const QString trimmed = text.trimmed();
    // Unlike the field, parse refuses foreign characters: "1a2" gives none, not 12.
    if (trimmed.isEmpty() || keepDecimalCharacters(trimmed) != trimmed) return std::nullopt;
    return Decimal::parse(trimmed.toStdString());
}

QString DecimalField::keepDecimalCharacters(const QString& text)
{
    QString kept;
    kept.reserve(text.size());
    for (const QChar c : text) {
        if ((c >= u'0' && c <= u'9') || c == u'.') kept.append(c);
    }
    return kept;
}

} // namespace valtora
