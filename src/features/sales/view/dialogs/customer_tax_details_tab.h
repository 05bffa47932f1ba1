#pragma once

#include "features/sales/domain/receipt_tax_details.h"

#include <QWidget>

#include <optional>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace valtora {

// The customer picker's VAT refund details tab: the receipt's optional passport number (upper-cased
// as typed) and street address, and a button that clears both. Its texts are the picker's, in the picker's translation
// context.
class CustomerTaxDetailsTab : public QWidget {
public:
    explicit CustomerTaxDetailsTab(const std::optional<ReceiptTaxDetails>& details, QWidget* parent = nullptr);

    // The details as typed, trimmed; none when both are blank.
    std::optional<ReceiptTaxDetails> details() const;
    void setBusy(bool busy);

private:
    QLineEdit* passport_;
    QPlainTextEdit* address_;
    QPushButton* clear_;
};

} // namespace valtora
