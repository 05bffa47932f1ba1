#pragma once

#include "core/support/decimal.h"
#include "ui/dialogs/sale_dialog.h"

#include <optional>

namespace valtora {

class DecimalField;

// One positive number: a quantity or a selling price. Confirm closes it (accepted) with the value
// once it parses and is above 0.
class NumberEntryDialog : public SaleDialog {
    Q_OBJECT

public:
    NumberEntryDialog(const QString& title, const QString& label, const QString& initialText,
                      QWidget* parent = nullptr);

    const std::optional<Decimal>& value() const { return value_; }
    void submit();

private:
    std::optional<Decimal> value_;
    DecimalField* field_;
};

} // namespace valtora
