#pragma once

#include "core/support/decimal.h"
#include "money/domain/credit_note_exceptions.h"

#include <optional>
#include <stdexcept>

namespace valtora {

// The base of the sales engine's failures. Each kind carries one fixed English text for the log;
// the sale controller turns the kind, never the text, into what the cashier is shown. None of them
// carries data: a supervisor code, a card number or a customer's name never reaches an exception.
class LocalSalesException : public std::runtime_error {
protected:
    using std::runtime_error::runtime_error;
};

// The registered terminal's configuration row, branch or currency is missing, or its branch code or
// name is blank; the terminal row for pay types or document counters is missing; or a counter
// update did not change exactly one row.
class SalesConfigurationException final : public LocalSalesException {
public:
    SalesConfigurationException() : LocalSalesException("The terminal's sales configuration is missing or incomplete.")
    {
    }
};

// A scan is empty, or its barcode does not match exactly one product.
class ProductNotFoundException final : public LocalSalesException {
public:
    ProductNotFoundException() : LocalSalesException("No single product matches the scanned code.") {}
};

// The product's brand is not allocated to the branch, or the product no longer exists at posting.
class ProductNotAllocatedException final : public LocalSalesException {
public:
    ProductNotAllocatedException() : LocalSalesException("The product is not allocated to this branch.") {}
};

class ProductObsoleteException final : public LocalSalesException {
public:
    ProductObsoleteException() : LocalSalesException("The product is obsolete.") {}
};

// An RFID tag is not a free tag of this branch, is sold twice in one sale, stands on a line whose
// quantity is not 1 (RfidTagQuantityException), or is missing on a line whose product has free tags
// at an RFID branch.
class RfidTagNotSaleableException : public LocalSalesException {
public:
    RfidTagNotSaleableException() : LocalSalesException("The RFID tag cannot be sold.") {}

protected:
    explicit RfidTagNotSaleableException(const char* what) : LocalSalesException(what) {}
};

// A tag stands on a line of a product that is not weighted, and the line's quantity is not 1. The
// tag itself may be free: it is the cart that is wrong, and the cashier is told so alike wherever
// the rule trips (the scan, a change of quantity, posting).
class RfidTagQuantityException final : public RfidTagNotSaleableException {
public:
    RfidTagQuantityException() : RfidTagNotSaleableException("A line with an RFID tag sells exactly one item.") {}
};

// The tag already stands on a line of the sale.
class RfidTagAlreadyScannedException final : public LocalSalesException {
public:
    RfidTagAlreadyScannedException() : LocalSalesException("The RFID tag is already on the sale.") {}
};

// A weighted barcode names a product that is not weighted, a weighted line lacks a matching weighed
// or measured code, or a measurement is invalid.
class InvalidMeasurementException final : public LocalSalesException {
public:
    InvalidMeasurementException() : LocalSalesException("The weight or measurement is not valid for the product.") {}
};

// A line's new quantity is 0 or less, a fraction of a product sold whole, or the quantity of a
// weighed or measured line, which only its code may give.
class InvalidQuantityException final : public LocalSalesException {
public:
    InvalidQuantityException() : LocalSalesException("The quantity is not valid for the line.") {}
};

// A supervisor code is empty or does not identify exactly one enabled employee holding the function.
class InvalidSalesAuthoriserException final : public LocalSalesException {
public:
    InvalidSalesAuthoriserException() : LocalSalesException("The supervisor code does not authorise this action.") {}
};

class SalespersonRequiredException final : public LocalSalesException {
public:
    SalespersonRequiredException() : LocalSalesException("The branch requires a salesperson on every sale.") {}
};

// The salesperson is not a single enabled employee of the branch.
class InvalidSalespersonException final : public LocalSalesException {
public:
    InvalidSalespersonException() : LocalSalesException("The salesperson is not a valid employee of this branch.") {}
};

// A discount percentage exceeds the authorising employee's discount limit (given when known).
class SalespersonDiscountExceededException final : public LocalSalesException {
public:
    explicit SalespersonDiscountExceededException(std::optional<Decimal> limit = std::nullopt)
        : LocalSalesException("The discount exceeds the authorising employee's discount limit."),
          limit_(std::move(limit))
    {
    }
    const std::optional<Decimal>& limit() const noexcept { return limit_; }

private:
    std::optional<Decimal> limit_;
};

// A lay-by is posted while lay-bys are off for the terminal, or without a customer.
class LaybyNotAllowedException final : public LocalSalesException {
public:
    LaybyNotAllowedException() : LocalSalesException("A lay-by is not allowed for this sale.") {}
};

// A debtor sale is posted while debtor sales are off, without a customer, or for a customer who is
// not a debtor.
class DebtorSaleNotAllowedException final : public LocalSalesException {
public:
    DebtorSaleNotAllowedException() : LocalSalesException("A debtor sale is not allowed for this sale.") {}
};

class InsufficientDebtorCreditException final : public LocalSalesException {
public:
    InsufficientDebtorCreditException() : LocalSalesException("The debtor's credit limit does not cover the sale.") {}
};

// Any other invalid cart, tender, customer or posting input.
class InvalidCheckoutException final : public LocalSalesException {
public:
    InvalidCheckoutException() : LocalSalesException("The sale cannot be completed as it stands.") {}
};

// A line at a duty-free branch lacks its bill-of-entry reference or line.
class BillOfEntryRequiredException final : public LocalSalesException {
public:
    BillOfEntryRequiredException() : LocalSalesException("A bill-of-entry reference and line are required.") {}
};

// A manual card tender's reference is not exactly four digits, or a manual tender carries terminal
// evidence.
class InvalidManualCardReferenceException final : public LocalSalesException {
public:
    InvalidManualCardReferenceException()
        : LocalSalesException("A manual card tender needs the card's last four digits and no terminal evidence.")
    {
    }
};

// Cash exceeds the amount due by more than the change limit.
class CashOverTenderLimitException final : public LocalSalesException {
public:
    CashOverTenderLimitException() : LocalSalesException("The cash tendered exceeds the change limit.") {}
};

// A receipt or credit-note slip could not be printed.
class ReceiptPrintingException final : public LocalSalesException {
public:
    ReceiptPrintingException() : LocalSalesException("The receipt could not be printed.") {}
};

// The credit-note check's failures, CreditNoteUnavailableException and InvalidCreditNoteException,
// live on the money floor in credit_note_exceptions.h; the card payment terminal's failure,
// CardTerminalException, lives with the terminal client in card_terminal_exception.h.

} // namespace valtora
