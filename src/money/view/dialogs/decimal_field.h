#pragma once

#include "core/support/decimal.h"

#include <QLineEdit>

#include <optional>

namespace valtora {

// The numeric field of the sale dialogs: one line that keeps whatever is typed or pasted, and reads
// it as the tills read every typed number (readTypedNumber): a decimal comma is the decimal point,
// and text that is not plainly one number reads as no value, for the dialog to refuse with a
// message while the text stays there to be corrected. Dropping the characters it did not know
// once turned "12,50" into 1250.
class DecimalField : public QLineEdit {
    Q_OBJECT

public:
    // `label` names the field (its placeholder and accessible name); `autofocus`: the field takes
    // the focus when its dialog opens.
    DecimalField(const QString& label, bool autofocus, QWidget* parent = nullptr);

    QString label() const { return label_; }
    bool autofocus() const { return autofocus_; }
    // The text as an exact decimal; none when it does not read (empty, ".", "1.2.3", "1,234.50").
    std::optional<Decimal> value() const;
    // Something is typed, and it is not a number.
    bool holdsNoNumber() const;

    static std::optional<Decimal> parse(const QString& text);

private:
    QString label_;
    bool autofocus_;
};

} // namespace valtora
