#pragma once

// The ERP's receipt of a posted debtor payment: who received it, whose account it was paid on, the
// tenders and the invoices each tender was allocated to. Its JSON form (the exact field names, with
// case) is the payload of a debtor receipt's print job and reads back unchanged.

#include "core/support/decimal.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <stdexcept>

namespace valtora {

// An ERP answer about payments on account that cannot be read; the message says what was wrong.
class DebtorPaymentFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A receipt record that cannot be read.
class DebtorPaymentReceiptFormatError : public DebtorPaymentFormatError {
public:
    using DebtorPaymentFormatError::DebtorPaymentFormatError;
};

// The part of a tender applied to one invoice.
struct DebtorPaymentReceiptAllocation {
    std::int64_t invoiceHeaderId = 0;
    QString invoiceNo;
    QDateTime invoiceDate; // in its zone as written, local time without one: its calendar fields are the invoice's date
    int invoiceDateMicroseconds = 0; // beyond the whole milliseconds of invoiceDate: 0 to 999
    Decimal invoiceTotal;
    std::optional<Decimal> balanceBefore;
    Decimal allocatedAmount;
    std::optional<Decimal> remainingBalance;
    Decimal currencyQuantity;
    std::optional<Decimal> vatAmount;

    // Read and written as the receipt reads and writes its allocations.
    static DebtorPaymentReceiptAllocation fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;

    friend bool operator==(const DebtorPaymentReceiptAllocation&, const DebtorPaymentReceiptAllocation&) = default;
};

// One tender of a receipt.
struct DebtorPaymentReceiptLine {
    std::int64_t payTypeId = 0;
    QString payType;
    Decimal amount;
    QString reference;
    std::int64_t currCodeId = 0;
    QString currencyCode;
    Decimal currencyQuantity;
    Decimal rate;
    bool settlementDiscount = false;
    std::optional<Decimal> vatAmount;
    QList<DebtorPaymentReceiptAllocation> allocations; // may be empty here; a posted payment's may not

    // Read and written as the receipt reads and writes its lines.
    static DebtorPaymentReceiptLine fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;

    friend bool operator==(const DebtorPaymentReceiptLine&, const DebtorPaymentReceiptLine&) = default;
};

struct DebtorPaymentReceipt {
    std::optional<QString> paymentNumber; // none when blank
    QDateTime postedAt;                   // to the millisecond (cut), in its zone as written, local time without one
    int postedAtMicroseconds = 0;         // beyond the whole milliseconds of postedAt: 0 to 999
    QString authoriser;
    QString createdBy;
    int terminalNo = 0;
    QString shiftNo;
    QString companyName;
    QString companyAddress;
    QString companyPhone;
    QString companyEmail;
    QString companyCrn;
    QString companyVatNo;
    QString paymentBranchName;
    std::int64_t customerId = 0;
    QString customerNo;
    QString customerName;
    QString customerAddress;
    QString customerPhone;
    QString customerEmail;
    QString currencyCode;
    std::optional<Decimal> balanceBeforePayment;
    Decimal totalPaid;
    std::optional<Decimal> remainingBalance;
    QList<DebtorPaymentReceiptLine> payments;

    // Reads the record from an object whose keys are exactly the field names (compared with case).
    // Decimals may be JSON numbers or numeric texts; identifiers and integers only whole-number
    // JSON numbers or texts (42.0 is no identifier). A time without a zone is local time. Throws
    // DebtorPaymentReceiptFormatError.
    static DebtorPaymentReceipt fromJson(const nlohmann::ordered_json& json);
    // The same keys in the same order: decimals as exact decimal texts, times as ISO-8601 texts with
    // milliseconds in their own zone (a local time without one), absent optional values as null.
    nlohmann::ordered_json toJson() const;

    // The number of the receipt and of the local rows that mirror it: the payment number, or
    // "DP-", the customer number, "-" and the posting instant in whole milliseconds since the epoch.
    QString number() const;

    friend bool operator==(const DebtorPaymentReceipt&, const DebtorPaymentReceipt&) = default;
};

} // namespace valtora
