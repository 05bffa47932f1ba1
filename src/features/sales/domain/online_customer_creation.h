#pragma once

// What creating a customer in the ERP answers, and how it fails. The customer is never created
// locally first: the ERP creates it and synchronisation brings it down to the terminal.

#include "features/sales/domain/local_customer.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <stdexcept>

namespace valtora {

enum class OnlineCustomerCreationFailure {
    unavailable,     // the ERP could not be reached, or creation is not possible on this terminal
    rejected,        // the ERP refused the request
    invalidResponse, // the ERP's answer does not confirm the request
};

// "OnlineCustomerCreationFailure." and the value's name.
inline QString toText(OnlineCustomerCreationFailure failure)
{
    switch (failure) {
    case OnlineCustomerCreationFailure::unavailable:
        return QStringLiteral("OnlineCustomerCreationFailure.unavailable");
    case OnlineCustomerCreationFailure::rejected:
        return QStringLiteral("OnlineCustomerCreationFailure.rejected");
    case OnlineCustomerCreationFailure::invalidResponse:
        return QStringLiteral("OnlineCustomerCreationFailure.invalidResponse");
    }
    return QString();
}

class OnlineCustomerCreationException final : public std::runtime_error {
public:
    explicit OnlineCustomerCreationException(OnlineCustomerCreationFailure failure)
        : std::runtime_error("The customer could not be created in the ERP."), failure_(failure)
    {
    }

    OnlineCustomerCreationFailure failure() const noexcept { return failure_; }

private:
    OnlineCustomerCreationFailure failure_;
};

// The ERP's confirmation of a created customer.
struct CreatedCustomerIdentity {
    qint64 id = 0;        // the ERP's customer id, above 0
    QString customerNo;   // trimmed
    QString guidCustomer; // lower-cased; equal to the request id the terminal sent

    friend bool operator==(const CreatedCustomerIdentity&, const CreatedCustomerIdentity&) = default;
};

// The ERP created the customer but the terminal could not read it back yet. The retry repeats only
// the wait for the customer, never the creation request.
class CustomerCreationRefreshException final : public std::runtime_error {
public:
    using Retry = std::function<QCoro::Task<LocalCustomer>()>;

    explicit CustomerCreationRefreshException(Retry retry)
        : std::runtime_error("The created customer has not reached the terminal yet."), retry_(std::move(retry))
    {
    }

    const Retry& retry() const noexcept { return retry_; }

private:
    Retry retry_;
};

// A customer lookup that needs the ERP ran on a repository without its ERP hooks, or the customer
// the ERP named is not on the terminal. The text is one of the fixed sentences below.
class CustomerLookupException final : public std::logic_error {
public:
    static CustomerLookupException searchUnavailable()
    {
        return CustomerLookupException("Online customer search is unavailable.");
    }
    static CustomerLookupException synchronizationUnavailable()
    {
        return CustomerLookupException("Customer synchronization is unavailable.");
    }
    static CustomerLookupException selectedNotSynchronized()
    {
        return CustomerLookupException("The selected ERP customer was not synchronized.");
    }
    static CustomerLookupException createdNotSynchronized()
    {
        return CustomerLookupException("The ERP customer has not finished syncing down.");
    }

private:
    explicit CustomerLookupException(const char* message) : std::logic_error(message) {}
};

} // namespace valtora
