#pragma once

#include "core/support/decimal.h"
#include "features/sales/view/dialogs/measurement_input.h"
#include "ui/dialogs/sale_dialog.h"

#include <optional>

namespace valtora {

class DecimalField;

// The measure of a weighed or measured item whose barcode carried none, with the price base and,
// for a manually priced product, the selling price. Confirm closes it (accepted) with a
// MeasurementInput once every value is above 0.
class MeasurementDialog : public SaleDialog {
    Q_OBJECT

public:
    MeasurementDialog(bool manualPricing, Decimal price, QWidget* parent = nullptr);

    const std::optional<MeasurementInput>& input() const { return input_; }
    void submit();

private:
    bool manualPricing_;
    std::optional<MeasurementInput> input_;
    DecimalField* measure_;
    DecimalField* base_;
    DecimalField* sellingPrice_ = nullptr;
};

} // namespace valtora
