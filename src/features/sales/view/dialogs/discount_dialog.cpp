/*
 * Turns one entered figure, read as a new price, a percentage or an amount, into a discount
 * proposal, previews it and hands it over with an authoriser's code. render and submit both go
 * through proposal(), so the preview and the submitted percentage come from the same calculation.
 * Without a check, submit accepts at once; with one, runCheck awaits its answer while checking_
 * holds off a second submission. The result is put in input_ just before the dialog accepts.
 */
#include "features/sales/view/dialogs/discount_dialog.h"

#include "money/view/dialogs/amount_texts.h"
#include "money/view/dialogs/decimal_field.h"
#include "ui/dialogs/supervisor_code_dialog.h"
#include "ui/focus/page_focus.h"
#include "ui/theme/company_theme.h"

#include <QComboBox>
#include <QPointer>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace valtora {

namespace {

QString kindName(LocalDiscountInputKind kind)
{
    switch (kind) {
    case LocalDiscountInputKind::newPrice:
        return DiscountDialog::tr("New price");
    case LocalDiscountInputKind::percentage:
        return DiscountDialog::tr("Discount percentage");
    case LocalDiscountInputKind::amount:
        return DiscountDialog::tr("Discount amount");
    }
    return {};
}

// One row of the preview: the label at the left, the value at the right.
QLabel* addPreviewRow(QGridLayout* grid, const QString& label, const QString& key)
{
    // The heading already fills row 0, so rowCount() is 1 at the first call and the three preview
    // rows land in rows 1, 2 and 3.
    const int row = grid->rowCount();
    auto* caption = new QLabel(label);
    applyTextStyle(caption, CompanyTextStyle::bodyMedium);
    grid->addWidget(caption, row, 0);
    auto* value = new QLabel;
    value->setObjectName(key);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    applyTextStyle(value, CompanyTextStyle::titleMedium);
    grid->addWidget(value, row, 1);
    return value;
}

} // namespace

DiscountDialog::DiscountDialog(const QString& title, Decimal oldPrice, Decimal currentPercentage, QWidget* parent)
    : SaleDialog(title, parent), oldPrice_(std::move(oldPrice))
{
    setObjectName(QStringLiteral("discount_dialog"));
    auto* text = new QLabel(tr("Choose one discount method and enter the authorising employee's code. The discount "
                               "cannot exceed that employee's discount limit."));
    text->setWordWrap(true);
    applyTextStyle(text, CompanyTextStyle::bodyLarge);
    body()->addWidget(text);

    error_ = new QLabel;
    error_->setObjectName(QStringLiteral("discount_error"));
    error_->setWordWrap(true);
    applyTextStyle(error_, CompanyTextStyle::bodyLarge, currentCompanyTheme().scheme.error);
    error_->hide();
    body()->addWidget(error_);

    auto* methodLabel = new QLabel(tr("How would you like to enter the discount?"));
    applyTextStyle(methodLabel, CompanyTextStyle::labelLarge);
    body()->addWidget(methodLabel);
    method_ = new QComboBox;
    method_->setObjectName(QStringLiteral("discount_method_input"));
    for (LocalDiscountInputKind kind :
         {LocalDiscountInputKind::newPrice, LocalDiscountInputKind::percentage, LocalDiscountInputKind::amount})
        method_->addItem(kindName(kind), int(kind));
    // This uses the kind's number as an index, so the items must be added in the order of the
    // enumerators' values. The signal is not connected yet, so setKind does not run here.
    method_->setCurrentIndex(int(LocalDiscountInputKind::percentage));
    methodLabel->setBuddy(method_);
    body()->addWidget(method_);

    valueLabel_ = new QLabel(kindName(kind_));
    applyTextStyle(valueLabel_, CompanyTextStyle::labelLarge);
    body()->addWidget(valueLabel_);
    value_ = new DecimalField(kindName(kind_), true);
    value_->setObjectName(QStringLiteral("discount_value_input"));
    // A current discount of zero leaves the field empty, so the placeholder shows instead of a 0
    // to delete.
    if (currentPercentage.signum() > 0) value_->setText(plainDecimal(currentPercentage));
    valueLabel_->setBuddy(value_);
    body()->addWidget(value_);

    auto* preview = new QFrame;
    preview->setObjectName(QStringLiteral("discount_preview"));
    preview->setFrameShape(QFrame::StyledPanel);
    auto* grid = new QGridLayout(preview);
    auto* heading = new QLabel(tr("Discount preview"));
    applyTextStyle(heading, CompanyTextStyle::titleMedium);
    grid->addWidget(heading, 0, 0, 1, 2);
    oldPriceText_ = addPreviewRow(grid, tr("Old price"), QStringLiteral("discount_preview_old_price"));
    newPriceText_ = addPreviewRow(grid, tr("New price"), QStringLiteral("discount_preview_new_price"));
    percentageText_ = addPreviewRow(grid, tr("Discount percentage"), QStringLiteral("discount_preview_percentage"));
    body()->addWidget(preview);

    auto* codeLabel = new QLabel(tr("Authoriser code"));
    applyTextStyle(codeLabel, CompanyTextStyle::labelLarge);
    body()->addWidget(codeLabel);
    code_ = supervisorCodeField(QStringLiteral("discount_authorisation_input"));
    codeLabel->setBuddy(code_);
    body()->addWidget(code_);

    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    auto* cancel = new QPushButton(tr("Cancel"));
    cancel->setObjectName(QStringLiteral("discount_cancel"));
    cancel->setAutoDefault(false);
    apply_ = new QPushButton(tr("Apply discount"));
    apply_->setObjectName(QStringLiteral("discount_apply"));
    // Enter in a field presses Apply, while Cancel has auto-default turned off so that it does not
    // take Enter over.
    apply_->setDefault(true);
    setButtonVariant(apply_, CompanyButtonVariant::filled);
    actions->addWidget(cancel);
    actions->addWidget(apply_);
    body()->addLayout(actions);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(apply_, &QPushButton::clicked, this, &DiscountDialog::submit);
    connect(method_, &QComboBox::currentIndexChanged, this,
            [this](int index) { setKind(static_cast<LocalDiscountInputKind>(method_->itemData(index).toInt())); });
    connect(value_, &QLineEdit::textChanged, this, &DiscountDialog::render);
    PageFocus::install(this, [this] { return value_; });
    // The value was filled in before textChanged was connected, so the first preview has to be
    // drawn by hand.
    render();
}

void DiscountDialog::setKind(LocalDiscountInputKind kind)
{
    if (method_->currentIndex() != int(kind)) method_->setCurrentIndex(int(kind)); // comes back here
    // When a caller's kind differs from the combo box, the line above runs this method a second
    // time through the signal. That inner call does the work, and the outer one stops here.
    if (kind_ == kind) return;
    kind_ = kind;
    valueLabel_->setText(kindName(kind));
    value_->setPlaceholderText(kindName(kind));
    // The old figure would mean something else under the new method: a 20 typed as a percentage
    // would become a price of 20. kind_ is already changed, so the render that clearing triggers
    // uses the new method.
    value_->clear();
    // Clearing an already empty field emits no signal, so the preview is refreshed here as well.
    render();
}

std::optional<LocalDiscountProposal> DiscountDialog::proposal() const
{
    const std::optional<Decimal> value = value_->value();
    if (!value) return std::nullopt;
    return LocalDiscountProposal::calculate(kind_, oldPrice_, *value);
}

void DiscountDialog::render()
{
    const std::optional<LocalDiscountProposal> proposed = proposal();
    oldPriceText_->setText(saleDialogMoney(oldPrice_));
    // Without a usable figure the preview falls back to the old price and 0 percent, so it does
    // not keep numbers from an earlier entry.
    newPriceText_->setText(saleDialogMoney(proposed ? proposed->newPrice : oldPrice_));
    percentageText_->setText(shortDecimal(proposed ? proposed->percentage : Decimal(), 2) + tr("% off"));
    apply_->setEnabled(proposed.has_value() && !checking_);
}

QString DiscountDialog::errorText() const
{
    // isHidden tells whether the label itself was hidden, so the text can be read even while the
    // dialog is not on screen.
    return error_->isHidden() ? QString() : error_->text();
}

void DiscountDialog::submit()
{
    const std::optional<LocalDiscountProposal> proposed = proposal();
    const QString code = code_->text().trimmed();
    // The code is tested only here, as render enables Apply without looking at it. A missing code
    // makes the press do nothing.
    if (!proposed || code.isEmpty() || checking_) return;
    // Whichever method was chosen, what goes out is the percentage from the proposal, not the
    // figure as typed.
    const DiscountInput input{proposed->percentage, code};
    if (!check_) {
        input_ = input;
        accept();
        return;
    }
    QCoro::connect(runCheck(input), this, [] {});
}

// The input is taken by value so that it lives in the coroutine's frame; submit's own copy is gone
// once the first co_await suspends.
QCoro::Task<> DiscountDialog::runCheck(DiscountInput input)
{
    // The dialog can be destroyed while the check is pending, and this pointer then turns null.
    QPointer<DiscountDialog> self(this);
    checking_ = true;
    // Drawing again after checking_ is set disables Apply for the length of the check.
    render();
    // A local copy keeps the callable alive until its coroutine finishes, even if the dialog and
    // its check_ are gone by then.
    const Check check = check_;
    const std::optional<QString> refusal = co_await check(input);
    // This test has to come before the first use of a member after the wait.
    if (!self) co_return;
    checking_ = false;
    render();
    // No refusal text means the check agreed; otherwise the dialog stays open, with Apply enabled
    // again for another try.
    if (!refusal) {
        input_ = input;
        accept();
        co_return;
    }
    // What was typed stays; the code, the likeliest to fix, is selected so that typing replaces it.
    error_->setText(*refusal);
    error_->show();
    PageFocus::focusToFix(this, code_);
}

} // namespace valtora
