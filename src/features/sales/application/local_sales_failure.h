#pragma once

#include <QString>

#include <exception>

namespace valtora {

// What the sale screen tells the cashier when a sale operation fails.
enum class LocalSalesFailure {
    configuration,
    productNotFound,
    productNotAllocated,
    productObsolete,
    rfidUnavailable,
    rfidAlreadyScanned,
    invalidMeasurement,
    invalidQuantity,
    invalidAuthoriser,
    salespersonRequired,
    invalidSalesperson,
    salespersonDiscountExceeded,
    laybyNotAllowed,
    debtorNotAllowed,
    insufficientDebtorCredit,
    invalidCheckout,
    billOfEntryRequired,
    customerRequiresOnline,
    customerCreationFailed,
    customerLookupFailed,
    customerSyncPending,
    offlineCreditNote,
    invalidCreditNote,
    cardTerminal,
    invalidCardReference,
    cashOverTenderLimit,
    printing,
    database,
    // A change would drop a card payment the terminal approved: it must be removed (and so
    // refunded on the terminal) first.
    cardPaymentHeld,
    // A debtor sale or a quotation carries no tenders: posting one while the terminal's approved card
    // payment is held would keep the money with no record of it.
    cardPaymentOnDebtorOrQuotation,
    // A resumed card payment's pay type is no longer offered: the sale cannot be posted with it, it
    // can only be refunded.
    withdrawnCardPayment,
    // The sale in progress before the terminal started could not be recovered: the encrypted store
    // could not be opened with its key and was made anew.
    unfinishedSaleLost,
    // Card money of the sale is not accounted for (an operation the terminal has not settled, or
    // money it moved that the tenders do not show): the sale is neither completed nor left.
    cardMoneyUnaccounted,
};

// "LocalSalesFailure." followed by the value's name.
QString toText(LocalSalesFailure failure);

// The failure an exception of a sale operation stands for; anything unknown is `database`.
LocalSalesFailure failureOf(const std::exception_ptr& error);

// The cashier's text of the failure, in the application's language.
QString localSalesFailureMessage(LocalSalesFailure failure);

} // namespace valtora
