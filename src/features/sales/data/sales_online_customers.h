#pragma once

// The sale's customers, who live in the ERP: the search there, bringing a chosen customer's row down
// before selling to it, and creating one there, each through the ERP's hooks; then reading the
// customer back as synchronisation stored it, masked. Without the hooks (the plain repository the
// start-up makes) searching, preparing and creating fail as unavailable.

#include "features/sales/data/online_customer_hooks.h"
#include "features/sales/data/sales_statements.h"
#include "features/sales/domain/local_customer.h"
#include "features/sales/domain/local_customer_draft.h"
#include "features/sales/domain/online_customer_creation.h"
#include "till/terminal_registration.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <optional>
#include <unordered_map>

namespace valtora {

class SalesOnlineCustomers {
public:
    // `newUuid` answers a new version 4 UUID text: the request id of each new creation.
    SalesOnlineCustomers(SalesStatements& sql, OnlineCustomerHooks hooks, std::function<QString()> newUuid);

    SalesOnlineCustomers(const SalesOnlineCustomers&) = delete;
    SalesOnlineCustomers& operator=(const SalesOnlineCustomers&) = delete;

    // The ERP's customers matching the trimmed query; a blank query asks nobody and finds none.
    QCoro::Task<QList<LocalCustomer>> search(QString query);
    // The customer's current row brought down from the ERP and read back.
    QCoro::Task<LocalCustomer> prepareForSale(LocalCustomer customer, TerminalRegistration registration);
    // Whether the hooks that create a customer in the ERP are there.
    bool createsOnline() const;
    // Creates the (checked) draft's customer in the ERP under one request id per terminal and
    // draft, however often it is submitted, and waits for its row. A wait that fails becomes
    // CustomerCreationRefreshException, whose retry repeats only the wait.
    QCoro::Task<LocalCustomer> create(LocalCustomerDraft draft, TerminalRegistration registration);

    // The `customer` row with this id and customer number, synchronised down (sync_status
    // 'SYNCED') and not deleted, names masked; none unless exactly one row matches.
    std::optional<LocalCustomer> readSynchronisedCustomer(qint64 id, const QString& customerNo);
    // The one synchronised, undeleted customer whose guid is the identity's, provided its id and
    // customer number are the identity's too; none otherwise.
    std::optional<LocalCustomer> readCreatedCustomer(const CreatedCustomerIdentity& identity);

private:
    // The wait for a created customer: the after-creation hook, then the customer read back.
    QCoro::Task<LocalCustomer> finishCreation(CreatedCustomerIdentity identity, TerminalRegistration registration,
                                              LocalCustomerDraft draft, QString pendingKey);
    QCoro::Task<LocalCustomer> awaitCreatedCustomer(CreatedCustomerIdentity identity, TerminalRegistration registration,
                                                    LocalCustomerDraft draft, QString pendingKey);

    SalesStatements& sql_;
    OnlineCustomerHooks hooks_;
    std::function<QString()> newUuid_;
    // The request id sent for each draft (by terminal and trimmed fields) until its customer is
    // read back, so that a repeated submission cannot create the customer twice.
    std::unordered_map<QString, QString> pendingRequests_;
};

} // namespace valtora
