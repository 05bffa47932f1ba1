#pragma once

#include "core/support/decimal.h"

#include <QLineEdit>

#include <optional>

namespace valtora {

// The numeric field of the sale dialogs: one line that keeps only the digits 0 to 9 and the point
// of whatever is typed or pasted. More than one point can be typed; such text then reads as no
// value.
class DecimalField : public QLineEdit {
    Q_OBJECT

public:
    // `label` names the field (its placeholder and accessible name); `autofocus`: the field takes
    // the focus when its dialog opens.
    DecimalField(const QString& label, bool autofocus, QWidget* parent = nullptr);

    QString label() const { return label_; }
    bool autofocus() const { return autofocus_; }
    // The trimmed text as an exact decimal; none when it does not parse (empty, ".", "1.2.3").
    std::optional<Decimal> value() const;

    static std::optional<Decimal> parse(const QString& text);
    // The text with every character other than 0-9 and "." dropped.
    static QString keepDecimalCharacters(const QString& text);

private:
    QString label_;
    bool autofocus_;
};

} // namespace valtora
