/*
 * Edits the receipt's optional passport number and address in two fields that are themselves the
 * only state. The constructor fills them from earlier details, if there are some, and details()
 * reads them back on demand, so the caller has to ask before the tab is destroyed.
 */
#include "features/sales/view/dialogs/customer_tax_details_tab.h"

#include "features/sales/view/dialogs/customer_picker_dialog.h"
#include "ui/widgets/plain_label.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace valtora {

CustomerTaxDetailsTab::CustomerTaxDetailsTab(const std::optional<ReceiptTaxDetails>& details, QWidget* parent)
    : QWidget(parent)
{
    auto* taxColumn = new QVBoxLayout(this);
    taxColumn->setContentsMargins(0, 0, 0, 0);
    taxColumn->addWidget(plainLabel(CustomerPickerDialog::tr("Optional receipt details"), CompanyTextStyle::titleMedium,
                                    LabelWrap::words));
    taxColumn->addWidget(
        plainLabel(CustomerPickerDialog::tr("Add passport and address details for this sale's receipt, with or without "
                                            "a customer. You can leave either field blank. VAT charged on this sale "
                                            "stays the same."),
                   CompanyTextStyle::bodyMedium, LabelWrap::words));
    auto* passportLabel =
        plainLabel(CustomerPickerDialog::tr("Passport number"), CompanyTextStyle::labelLarge, LabelWrap::words);
    taxColumn->addWidget(passportLabel);
    passport_ = new QLineEdit(details ? details->passportNumber : QString());
    passport_->setObjectName(QStringLiteral("sale_tax_passport"));
    passport_->setInputMethodHints(Qt::ImhUppercaseOnly | Qt::ImhNoPredictiveText);
    // textEdited fires for the user's edits but not for setText, so the replacement below does not
    // call this handler again. Text set by the constructor does not pass through here either.
    connect(passport_, &QLineEdit::textEdited, passport_, [edit = passport_](const QString& text) {
        const QString upper = text.toUpper();
        // Leaving upper-case text alone matters because setText also clears the field's undo
        // history.
        if (upper == text) return;
        // setText moves the cursor to the end, so its place is kept. Typing b between A and C
        // gives AbC with the cursor at 2; it would jump to 3 without the restore.
        const int cursor = edit->cursorPosition();
        edit->setText(upper);
        edit->setCursorPosition(cursor);
    });
    passportLabel->setBuddy(passport_);
    taxColumn->addWidget(passport_);
    taxColumn->addWidget(
        plainLabel(CustomerPickerDialog::tr("Street address"), CompanyTextStyle::labelLarge, LabelWrap::words));
    address_ = new QPlainTextEdit(details ? details->address : QString());
    address_->setObjectName(QStringLiteral("sale_tax_address"));
    // Tab moves on to the next widget instead of inserting a tab character into the address.
    address_->setTabChangesFocus(true);
    const int lineHeight = address_->fontMetrics().lineSpacing();
    // The box holds two to four lines plus 16 pixels: a line spacing of 18 gives a height from 52
    // to 88. Longer addresses scroll.
    address_->setMinimumHeight(lineHeight * 2 + 16);
    address_->setMaximumHeight(lineHeight * 4 + 16);
    taxColumn->addWidget(address_);
    clear_ = new QPushButton(CustomerPickerDialog::tr("Clear details"));
    clear_->setObjectName(QStringLiteral("sale_tax_clear"));
    clear_->setAutoDefault(false);
    setButtonVariant(clear_, CompanyButtonVariant::outlined);
    taxColumn->addWidget(clear_, 0, Qt::AlignLeft);
    taxColumn->addStretch(1);
    connect(clear_, &QPushButton::clicked, this, [this] {
        passport_->clear();
        address_->clear();
    });
}

std::optional<ReceiptTaxDetails> CustomerTaxDetailsTab::details() const
{
    // Trimming comes before the empty test, so spaces alone count as nothing entered. Line breaks
    // inside the address stay.
    const ReceiptTaxDetails typed{passport_->text().trimmed(), address_->toPlainText().trimmed()};
    if (typed.isEmpty()) return std::nullopt;
    return typed;
}

void CustomerTaxDetailsTab::setBusy(bool busy)
{
    passport_->setEnabled(!busy);
    address_->setEnabled(!busy);
    clear_->setEnabled(!busy);
}

} // namespace valtora
