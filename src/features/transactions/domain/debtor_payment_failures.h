#pragma once

// The failures of a payment on account. None carries a text for the cashier: the debtor payments
// page turns each into its own words. The texts of what() are fixed English for the log, and a
// supervisor code never enters any of them.

#include "till/local_transaction_exception.h"

#include <QString>

#include <optional>
#include <stdexcept>

namespace valtora {

// The request or an argument is invalid; nothing was sent.
class InvalidDebtorPaymentException final : public LocalTransactionException {
public:
    InvalidDebtorPaymentException();
};

// Synchronisation is not online, or an ERP read got no answer (or HTTP 408).
class DebtorPaymentRequiresOnlineException final : public LocalTransactionException {
public:
    DebtorPaymentRequiresOnlineException();
};

// The ERP refused the request, or its answer does not identify what was asked for.
class DebtorPaymentRejectedException final : public std::runtime_error {
public:
    DebtorPaymentRejectedException(QString message, std::optional<int> statusCode);

    const QString& message() const { return message_; }
    std::optional<int> statusCode() const { return statusCode_; }

private:
    QString message_;
    std::optional<int> statusCode_;
};

// The payment was sent and the ERP may or may not have applied it: it must never be sent again.
class DebtorPaymentOutcomeUnknownException final : public std::runtime_error {
public:
    DebtorPaymentOutcomeUnknownException();
};

} // namespace valtora
