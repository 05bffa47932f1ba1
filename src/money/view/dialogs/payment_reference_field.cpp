/*
 * Builds a captioned text field whose rules follow the kind of reference asked for: up to four
 * digits and a note for a card, free text otherwise. The field's maximum length doubles as the
 * record of which rules are in force, so length, validator and input hints change together and
 * only on a real switch. Edits are passed on through textChanged, except the emptying done by
 * clearQuietly.
 */
#include "money/view/dialogs/payment_reference_field.h"

#include "ui/theme/company_theme.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace valtora {

// The texts are the payment dialog's own and are translated with it.

PaymentReferenceField::PaymentReferenceField(QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    caption_ = new QLabel;
    applyTextStyle(caption_, CompanyTextStyle::labelLarge);
    column->addWidget(caption_);
    field_ = new QLineEdit;
    field_->setObjectName(QStringLiteral("payment_reference_input"));
    column->addWidget(field_);
    note_ = new QLabel(QCoreApplication::translate("valtora::PaymentCaptureDialog",
                                                   "Enter exactly the final four digits printed on the card."));
    note_->setWordWrap(true);
    applyTextStyle(note_, CompanyTextStyle::bodyMedium);
    column->addWidget(note_);
    // The forwarded signal drops the new text, so a listener calls text() and gets it trimmed.
    connect(field_, &QLineEdit::textChanged, this, &PaymentReferenceField::textChanged);
}

QString PaymentReferenceField::text() const
{
    return field_->text().trimmed();
}

void PaymentReferenceField::setKind(Kind kind)
{
    note_->setVisible(kind == Kind::cardLastDigits);
    if (kind == Kind::cardLastDigits) {
        caption_->setText(QCoreApplication::translate("valtora::PaymentCaptureDialog", "Card last 4 digits"));
        if (field_->maxLength() != 4) {
            field_->setMaxLength(4);
            // The pattern also accepts fewer than four digits, so a half-typed "12" is acceptable
            // to the field; it does not enforce that all four are there.
            field_->setValidator(
                new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,4}")), field_));
            field_->setInputMethodHints(Qt::ImhDigitsOnly);
        }
    } else {
        caption_->setText(
            kind == Kind::creditNoteNumber
                ? QCoreApplication::translate("valtora::PaymentCaptureDialog", "Credit note number")
                : QCoreApplication::translate("valtora::PaymentCaptureDialog", "Reference / credit note number"));
        // A length of 4 means the card rules are in force; otherwise the field is left as it is.
        // 32767 is QLineEdit's default maximum length.
        if (field_->maxLength() == 4) {
            field_->setValidator(nullptr);
            field_->setMaxLength(32767);
            field_->setInputMethodHints(Qt::ImhNone);
        }
    }
}

void PaymentReferenceField::clearQuietly()
{
    // Blocks the line edit, not this widget, so nothing reaches the forwarding connection; the
    // block ends with the scope, after the clear.
    const QSignalBlocker block(field_);
    field_->clear();
}

} // namespace valtora
