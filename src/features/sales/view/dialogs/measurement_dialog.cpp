/*
 * Asks for the measure and the price base of an item and, under manual pricing, for its selling
 * price. The constructor builds the third field only for that case, and `submit` reads it under
 * the same flag. The dialog does no pricing itself: it checks that the values parse and are above
 * 0, stores them together and accepts.
 */
#include "features/sales/view/dialogs/measurement_dialog.h"

#include "money/view/dialogs/amount_texts.h"
#include "money/view/dialogs/decimal_field.h"
#include "ui/theme/company_theme.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace valtora {

MeasurementDialog::MeasurementDialog(bool manualPricing, Decimal price, QWidget* parent)
    : SaleDialog(tr("Weighted / measured item"), parent), manualPricing_(manualPricing)
{
    setObjectName(QStringLiteral("measurement_dialog"));
    auto* text = new QLabel(
        tr("The line price is the base price multiplied by the entered value, divided by the measurement base."));
    text->setWordWrap(true);
    applyTextStyle(text, CompanyTextStyle::bodyLarge);
    body()->addWidget(text);

    auto* form = new QFormLayout;
    form->setRowWrapPolicy(QFormLayout::WrapAllRows);
    // None of the fields takes the focus: the cashier reads the scale first.
    measure_ = new DecimalField(tr("Entered weight or measure"), false);
    measure_->setObjectName(QStringLiteral("measurement_measure_input"));
    form->addRow(measure_->label(), measure_);
    base_ = new DecimalField(tr("Price measurement base"), false);
    base_->setObjectName(QStringLiteral("measurement_base_input"));
    // A base of 1 makes the price count per single unit. By the formula shown above, a price of
    // 4.00 and a measure of 2.5 give 10.00 with base 1, and 0.10 with base 100.
    base_->setText(QStringLiteral("1"));
    form->addRow(base_->label(), base_);
    // Without manual pricing `sellingPrice_` stays null, so any use of it has to be guarded by
    // `manualPricing_`.
    if (manualPricing_) {
        sellingPrice_ = new DecimalField(tr("Selling price"), false);
        sellingPrice_->setObjectName(QStringLiteral("measurement_price_input"));
        sellingPrice_->setText(plainDecimal(price));
        form->addRow(sellingPrice_->label(), sellingPrice_);
    }
    body()->addLayout(form);

    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    auto* cancel = new QPushButton(tr("Cancel"));
    cancel->setObjectName(QStringLiteral("measurement_cancel"));
    cancel->setAutoDefault(false);
    auto* confirm = new QPushButton(tr("Confirm"));
    confirm->setObjectName(QStringLiteral("measurement_confirm"));
    confirm->setDefault(true);
    setButtonVariant(confirm, CompanyButtonVariant::filled);
    actions->addWidget(cancel);
    actions->addWidget(confirm);
    body()->addLayout(actions);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(confirm, &QPushButton::clicked, this, &MeasurementDialog::submit);
    // The focus goes to the dialog itself, so that no field holds it on opening.
    setFocus(Qt::OtherFocusReason);
}

// A missing or non-positive value leaves the dialog open without a message, and `input_`
// unchanged.
void MeasurementDialog::submit()
{
    const std::optional<Decimal> measure = measure_->value();
    const std::optional<Decimal> base = base_->value();
    // The emptiness tests come first, as the values may be dereferenced only once they exist. The
    // base is a divisor, so 0 must not get through.
    if (!measure || measure->signum() <= 0 || !base || base->signum() <= 0) return;
    // Stays empty for a product that is not manually priced, which tells the receiver that no
    // price was asked for.
    std::optional<Decimal> sellingPrice;
    if (manualPricing_) {
        sellingPrice = sellingPrice_->value();
        if (!sellingPrice || sellingPrice->signum() <= 0) return;
    }
    input_ = MeasurementInput{*measure, *base, sellingPrice};
    accept();
}

} // namespace valtora
