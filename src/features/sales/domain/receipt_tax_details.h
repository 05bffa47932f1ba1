#pragma once

#include <QString>

namespace valtora {

// The passport number and address a VAT branch prints on a customer's tax invoice.
struct ReceiptTaxDetails {
    QString passportNumber;
    QString address;

    // Both blank after trimming.
    bool isEmpty() const { return passportNumber.trimmed().isEmpty() && address.trimmed().isEmpty(); }

    friend bool operator==(const ReceiptTaxDetails&, const ReceiptTaxDetails&) = default;
};

} // namespace valtora
