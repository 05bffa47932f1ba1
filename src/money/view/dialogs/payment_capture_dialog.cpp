/*
 * Collects one tender and checks it before handing it back. Choosing a method or a capture mode,
 * or editing the reference, changes a few state fields, and render() then derives from them which
 * controls show and what they say. A credit note takes an extra step: validateCreditNote() asks
 * the validator for the balance, and only then does the amount field appear. confirm() reads the
 * fields, stops at the first rule broken, and otherwise stores input_ and accepts the dialog.
 */
#include "money/view/dialogs/payment_capture_dialog.h"

#include "money/domain/payment_rules.h"
#include "money/view/dialogs/amount_texts.h"
#include "money/view/dialogs/decimal_field.h"
#include "ui/focus/page_focus.h"
#include "ui/theme/company_theme.h"
#include "ui/widgets/company_progress_indicator.h"
#include "ui/widgets/plain_label.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace valtora {

namespace {

// Free functions have no tr() of their own, so these texts use the dialog's translation context.
QString incompleteText()
{
    return PaymentCaptureDialog::tr("Check the cart and payments. The transaction is incomplete or invalid.");
}

QString notANumberText()
{
    return PaymentCaptureDialog::tr(
        "The amount must be a number with at most one decimal point or comma, such as 12.50 or 12,50.");
}

QString creditNoteFailureText()
{
    return PaymentCaptureDialog::tr("The credit note could not be validated. Check the number and try again.");
}

} // namespace

// The starting index reads the member methods_, as the parameter has been moved from by then; this
// relies on methods_ being declared before methodIndex_. With no methods the index is -1 and
// selectedMethod() gives none.
PaymentCaptureDialog::PaymentCaptureDialog(QList<PaymentMethodOption> methods, Decimal due, bool terminalAvailable,
                                           bool allowCashChange, bool partialOnly,
                                           PaymentCreditNoteValidator onValidateCreditNote, QWidget* parent)
    : SaleDialog(tr("Add payment"), parent),
      methods_(std::move(methods)),
      due_(std::move(due)),
      terminalAvailable_(terminalAvailable),
      allowCashChange_(allowCashChange),
      partialOnly_(partialOnly),
      onValidateCreditNote_(std::move(onValidateCreditNote)),
      methodIndex_(methods_.isEmpty() ? -1 : 0),
      captureMode_(terminalAvailable ? PaymentCardCaptureMode::terminal : PaymentCardCaptureMode::manual)
{
    setObjectName(QStringLiteral("payment_capture_dialog"));
    error_ = new QLabel;
    error_->setObjectName(QStringLiteral("payment_error"));
    error_->setWordWrap(true);
    applyTextStyle(error_, CompanyTextStyle::bodyLarge, currentCompanyTheme().scheme.error);
    error_->hide();
    body()->addWidget(error_);

    body()->addWidget(plainLabel(tr("Payment type"), CompanyTextStyle::labelLarge));
    method_ = new QComboBox;
    method_->setObjectName(QStringLiteral("payment_method_input"));
    for (const PaymentMethodOption& option : methods_)
        method_->addItem(option.description, option.payTypeId);
    method_->setCurrentIndex(methodIndex_);
    method_->setEnabled(!methods_.isEmpty());
    body()->addWidget(method_);

    captureLabel_ = plainLabel(tr("Card capture"), CompanyTextStyle::labelLarge);
    body()->addWidget(captureLabel_);
    capture_ = new QComboBox;
    capture_->setObjectName(QStringLiteral("card_capture_mode_input"));
    // The item data carries the mode because positions shift: manual entry is at 1 after the
    // terminal entry, but at 0 without a terminal.
    if (terminalAvailable_) capture_->addItem(tr("Use card terminal"), int(PaymentCardCaptureMode::terminal));
    capture_->addItem(tr("Manual entry"), int(PaymentCardCaptureMode::manual));
    body()->addWidget(capture_);

    amountLabel_ = plainLabel(tr("Tendered amount"), CompanyTextStyle::labelLarge);
    body()->addWidget(amountLabel_);
    amount_ = new DecimalField(tr("Tendered amount"), false);
    amount_->setObjectName(QStringLiteral("payment_amount_input"));
    // The whole due is proposed, except for a partial payment, where confirm() would refuse it.
    if (!partialOnly_) amount_->setText(plainDecimal(due_));
    body()->addWidget(amount_);

    balance_ = new QLabel;
    balance_->setObjectName(QStringLiteral("credit_note_balance"));
    applyTextStyle(balance_, CompanyTextStyle::titleMedium);
    body()->addWidget(balance_);

    reference_ = new PaymentReferenceField;
    reference_->layout()->setSpacing(body()->spacing());
    body()->addWidget(reference_);

    auto* validateRow = new QHBoxLayout;
    validate_ = new QPushButton(tr("Validate credit note"));
    validate_->setObjectName(QStringLiteral("validate_credit_note"));
    validate_->setAutoDefault(false);
    setButtonVariant(validate_, CompanyButtonVariant::outlined);
    validatingIndicator_ = new CompanyProgressIndicator(24);
    validatingIndicator_->setObjectName(QStringLiteral("credit_note_validating"));
    validateRow->addWidget(validate_);
    validateRow->addWidget(validatingIndicator_);
    validateRow->addStretch(1);
    body()->addLayout(validateRow);

    cashLimit_ = new QLabel;
    cashLimit_->setObjectName(QStringLiteral("cash_tender_limit"));
    cashLimit_->setWordWrap(true);
    applyTextStyle(cashLimit_, CompanyTextStyle::bodyMedium);
    body()->addWidget(cashLimit_);

    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    auto* cancel = new QPushButton(tr("Cancel"));
    cancel->setObjectName(QStringLiteral("payment_cancel"));
    cancel->setAutoDefault(false);
    confirm_ = new QPushButton;
    confirm_->setObjectName(QStringLiteral("payment_confirm"));
    confirm_->setDefault(true);
    setButtonVariant(confirm_, CompanyButtonVariant::filled);
    actions->addWidget(cancel);
    actions->addWidget(confirm_);
    body()->addLayout(actions);
    body()->addStretch(1);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(confirm_, &QPushButton::clicked, this, &PaymentCaptureDialog::confirm);
    connect(validate_, &QPushButton::clicked, this, [this] { QCoro::connect(validateCreditNote(), this, [] {}); });
    // activated is sent for the user's choice only, so the setCurrentIndex() calls in render() do
    // not come back here.
    connect(method_, &QComboBox::activated, this, &PaymentCaptureDialog::selectMethod);
    connect(capture_, &QComboBox::activated, this, [this](int index) {
        selectCaptureMode(static_cast<PaymentCardCaptureMode>(capture_->itemData(index).toInt()));
    });
    connect(reference_, &PaymentReferenceField::textChanged, this, &PaymentCaptureDialog::referenceEdited);
    // The amount comes first; for a credit note not yet validated it is hidden and the note's
    // number takes its place.
    PageFocus::install(this, [this]() -> QWidget* {
        if (amount_->isVisible()) return amount_;
        if (reference_->isVisible()) return reference_->field();
        return method_;
    });
    render();
}

PaymentCaptureDialog::~PaymentCaptureDialog() = default;

std::optional<PaymentMethodOption> PaymentCaptureDialog::selectedMethod() const
{
    if (methodIndex_ < 0 || methodIndex_ >= methods_.size()) return std::nullopt;
    return methods_[methodIndex_];
}

QString PaymentCaptureDialog::errorText() const
{
    return error_->text();
}

// The reference, the validation and the error belong to the method left behind and are dropped;
// the typed amount stays.
void PaymentCaptureDialog::selectMethod(int index)
{
    if (index < 0 || index >= methods_.size()) return;
    methodIndex_ = index;
    if (method_->currentIndex() != index) method_->setCurrentIndex(index);
    reference_->clearQuietly();
    validation_.reset();
    setError(QString());
    // A card method starts on the terminal again when there is one, even if manual entry was
    // chosen before.
    if (methods_[index].isCard)
        captureMode_ = terminalAvailable_ ? PaymentCardCaptureMode::terminal : PaymentCardCaptureMode::manual;
    render();
}

// confirm() copies the reference even when its field is hidden, so digits typed for manual entry
// must not remain for a terminal payment.
void PaymentCaptureDialog::selectCaptureMode(PaymentCardCaptureMode mode)
{
    captureMode_ = mode;
    reference_->clearQuietly();
    setError(QString());
    render();
}

// A validated balance belongs to the number it was asked for, so an edit withdraws it and render()
// hides the amount again. With no validation there is nothing to withdraw, and an error on show
// stays.
void PaymentCaptureDialog::referenceEdited()
{
    if (!validation_) return;
    validation_.reset();
    setError(QString());
    render();
}

void PaymentCaptureDialog::setError(const QString& text)
{
    error_->setText(text);
    error_->setVisible(!text.isEmpty());
}

void PaymentCaptureDialog::render()
{
    const std::optional<PaymentMethodOption> method = selectedMethod();
    const bool card = method && method->isCard;
    const bool creditNote = method && method->isCreditNote;
    const bool cash = method && method->isCash;
    const bool onTerminal = card && captureMode_ == PaymentCardCaptureMode::terminal;
    const bool manualCard = card && captureMode_ == PaymentCardCaptureMode::manual;

    captureLabel_->setVisible(card);
    capture_->setVisible(card);
    capture_->setCurrentIndex(capture_->findData(int(captureMode_)));

    const bool amountShown = !creditNote || validation_.has_value();
    amountLabel_->setVisible(amountShown);
    amount_->setVisible(amountShown);
    balance_->setVisible(creditNote && validation_.has_value());
    if (validation_) balance_->setText(tr("Available balance") + QStringLiteral(": ") + saleDialogMoney(validation_->balance));

    reference_->setVisible(!onTerminal);
    reference_->setKind(manualCard   ? PaymentReferenceField::Kind::cardLastDigits
                        : creditNote ? PaymentReferenceField::Kind::creditNoteNumber
                                     : PaymentReferenceField::Kind::reference);

    validate_->setVisible(creditNote && !validating_);
    validate_->setEnabled(!validating_);
    validatingIndicator_->setVisible(creditNote && validating_);

    cashLimit_->setVisible(cash && allowCashChange_);
    if (cash && allowCashChange_)
        cashLimit_->setText(tr("Maximum cash tender for this balance: ") +
                            saleDialogMoney(due_ + PaymentRules::maxCashChange) + QStringLiteral("."));

    confirm_->setText(onTerminal ? tr("Pay on terminal") : tr("Confirm"));
    confirm_->setEnabled(!methods_.isEmpty() && !validating_);
    if (isVisible()) {
        enforceTouchTargets();
        // A card's capture mode and last digits, a note's balance: shown whole, not in a strip.
        growToContent();
    }
}

// Asks the validator about the number as it stands now and applies the answer only if the dialog
// is still open and the number unchanged. A failure, an empty number or an empty validator shows
// the same message; an answer for a number edited meanwhile is dropped without one.
QCoro::Task<> PaymentCaptureDialog::validateCreditNote()
{
    const QString number = reference_->text();
    if (number.isEmpty() || !onValidateCreditNote_ || validating_) {
        setError(creditNoteFailureText());
        co_return;
    }
    validating_ = true;
    // An earlier balance must not survive a repeat check that fails.
    validation_.reset();
    setError(QString());
    // The button hides while the note is checked: the focus waits on the dialog, not on Cancel.
    PageFocus::holdWhileBusy(this);
    render();

    QPointer<PaymentCaptureDialog> self(this);
    PaymentCreditNoteValidator validator = onValidateCreditNote_; // outlives the dialog while awaited
    std::optional<PaymentCreditNoteValidation> answer;
    bool failed = false;
    try {
        answer = co_await validator(number);
    } catch (...) {
        // Only a local flag is set, as the dialog may be gone by now; that is tested next.
        failed = true;
    }
    if (!self) co_return;
    validating_ = false;
    if (!isFinished()) {
        if (failed) {
            setError(creditNoteFailureText());
        } else if (reference_->text() == number) {
            validation_ = answer;
            // Proposes what the note can cover: with 150 due, a balance of 80.5 fills in "80.5"
            // and one of 500 fills in "150".
            amount_->setText(plainDecimal(std::min(answer->balance, due_)));
        }
    }
    // Before the focus moves: render() enables Confirm and shows the validate button again, and
    // neither takes the focus until then.
    render();
    // Enter then keeps the tender; a number to fix is typed over.
    if (!isFinished() && (focusWidget() == nullptr || focusWidget() == this)) {
        if (validation_) confirm_->setFocus(Qt::OtherFocusReason);
        else if (validate_->isVisible()) validate_->setFocus(Qt::OtherFocusReason);
    }
}

void PaymentCaptureDialog::confirm()
{
    const std::optional<PaymentMethodOption> method = selectedMethod();
    if (!method || validating_) return;
    const std::optional<Decimal> amount = amount_->value();
    const QString reference = reference_->text();
    // Tested before the missing value below, because such text has no value either and would get
    // the general message. An empty field is left to that next check.
    if (amount_->holdsNoNumber()) {
        // The text stays as typed, selected, so that the cashier corrects it or types over it.
        setError(notANumberText());
        amount_->setFocus(Qt::OtherFocusReason);
        amount_->selectAll();
        return;
    }
    // Amounts finer than a cent are refused, not rounded: 12.505 differs from its rounded 12.51,
    // while 12.5 equals 12.50.
    if (!amount || amount->signum() <= 0 || *amount != amount->roundedHalfAwayFromZero(2)) {
        setError(incompleteText());
        return;
    }
    if (!method->isCash && *amount > due_) {
        setError(tr("Only cash may exceed the remaining balance."));
        return;
    }
    // The validation must be for the number now in the field; case is ignored, so "cn12" matches
    // "CN12". An amount equal to the balance passes.
    if (method->isCreditNote &&
        (!validation_ || validation_->number.compare(reference, Qt::CaseInsensitive) != 0 ||
         *amount > validation_->balance)) {
        setError(tr("The credit note is invalid, used, or has insufficient balance."));
        return;
    }
    // Something must remain due: with 100 due, 99.99 passes and 100 does not. This holds for cash
    // as well, before the change rules.
    if (partialOnly_ && *amount >= due_) {
        setError(incompleteText());
        return;
    }
    if (method->isCash) {
        // With change allowed, cash may exceed the due up to and including the limit; without it,
        // cash stops at the due like other methods.
        if (allowCashChange_ && *amount > due_ + PaymentRules::maxCashChange) {
            setError(tr("Cash tender may not exceed the remaining balance by more than R 200.00."));
            return;
        }
        if (!allowCashChange_ && *amount > due_) {
            setError(tr("The cash tender may not exceed the amount due."));
            return;
        }
    }
    // The whole reference must be the digits: "1234" passes, "123" and "12345" do not. Terminal
    // payments skip this.
    if (method->isCard && captureMode_ == PaymentCardCaptureMode::manual &&
        !QRegularExpression(QStringLiteral("^\\d{4}$")).match(reference).hasMatch()) {
        setError(tr("Manual card payment requires exactly four numeric digits."));
        return;
    }
    setError(QString());
    // Stored before accept(), so that whoever waits for the dialog to close finds it. The capture
    // mode is set for a card only.
    input_ = PaymentCaptureInput{*method, *amount, reference,
                                 method->isCard ? std::optional<PaymentCardCaptureMode>(captureMode_) : std::nullopt};
    accept();
}

} // namespace valtora
