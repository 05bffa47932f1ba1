/*
 * Searches customers at the ERP, prepares one for a sale and creates new ones, through hooks that
 * do the online work. Selecting and creating share a pattern: await the hook that brings the
 * customer to the terminal, then read the stored row, and fail if it is not there. A creation is
 * tracked in pendingRequests_ from its first attempt until its row has arrived, so repeating the
 * same draft reuses its request id. When the creation succeeds but the arrival fails, the
 * exception carries a retry that waits again without creating.
 */
#include "features/sales/data/sales_online_customers.h"

#include "core/support/logging.h"
#include "features/sales/data/sales_customer_row.h"
#include "features/sales/domain/local_sales_exception.h"

#include <QStringList>

namespace valtora {

namespace {

// Ends with a space for the WHERE that follows, and has to name the columns sales_row::customer()
// reads. It stands before the two statements built from it, as these constants are initialised in
// order.
const std::string customerColumns =
    "SELECT id, customer_no, first_name, surname, company, email, cell, phone, discount, without_vat, type, "
    "cash_only, address, city, state, country, zip_code, vat_no, crn, balance, credit_limit FROM customer ";

// LIMIT 2 is enough to tell a unique match from an ambiguous one; with LIMIT 1 a duplicate would
// pass unnoticed.
const std::string synchronisedCustomerSql =
    customerColumns +
    "WHERE id = ?1 AND TRIM(customer_no) = ?2 AND sync_status = 'SYNCED' AND deleted_at IS NULL LIMIT 2";

const std::string createdCustomerSql =
    customerColumns + "WHERE guid_customer = ?1 AND sync_status = 'SYNCED' AND deleted_at IS NULL LIMIT 2";

// The terminal and the trimmed draft: equal keys are the same customer to be created.
QString pendingKey(const LocalCustomerDraft& d, const TerminalRegistration& registration)
{
    // For registration 7, a first name " abc " and an empty surname the key begins "7|3:abc|0:|".
    QStringList parts{QString::number(registration.id)};
    for (const QString* field : {&d.firstName, &d.surname, &d.company, &d.email, &d.cell, &d.address, &d.city, &d.state,
                                 &d.country, &d.postalCode, &d.phone, &d.vatNo, &d.crn}) {
        // Length-prefixed, so that no text can make two drafts' keys equal.
        const QString trimmed = field->trimmed();
        parts.append(QString::number(trimmed.size()) + u':' + trimmed);
    }
    // The receipt passport number is not part of the key, so changing it alone does not make a new
    // request.
    parts.append(d.withoutVat ? QStringLiteral("1") : QStringLiteral("0"));
    return parts.join(u'|');
}

} // namespace

SalesOnlineCustomers::SalesOnlineCustomers(SalesStatements& sql, OnlineCustomerHooks hooks,
                                           std::function<QString()> newUuid)
    : sql_(sql), hooks_(std::move(hooks)), newUuid_(std::move(newUuid))
{
}

std::optional<LocalCustomer> SalesOnlineCustomers::readSynchronisedCustomer(qint64 id, const QString& customerNo)
{
    const auto rows =
        sql_.statement(synchronisedCustomerSql).query({static_cast<long long>(id), customerNo.trimmed().toStdString()});
    if (rows.size() != 1) return std::nullopt;
    return sales_row::customer(rows.front());
}

std::optional<LocalCustomer> SalesOnlineCustomers::readCreatedCustomer(const CreatedCustomerIdentity& identity)
{
    const auto rows = sql_.statement(createdCustomerSql).query({identity.guidCustomer.toStdString()});
    if (rows.size() != 1) return std::nullopt;
    LocalCustomer customer = sales_row::customer(rows.front());
    // The row found by its GUID must also carry the id and number the ERP answered with, or it
    // counts as not arrived.
    if (customer.id != identity.id || customer.customerNo != identity.customerNo.trimmed()) return std::nullopt;
    return customer;
}

QCoro::Task<QList<LocalCustomer>> SalesOnlineCustomers::search(QString query)
{
    // An empty query asks nobody, so the picker may clear its list while offline.
    const QString trimmed = query.trimmed();
    if (trimmed.isEmpty()) co_return QList<LocalCustomer>();
    if (!hooks_.onlineCustomerSearch) throw CustomerLookupException::searchUnavailable();
    const std::vector<sqlite::Row> rows = co_await hooks_.onlineCustomerSearch(trimmed);
    QList<LocalCustomer> customers;
    customers.reserve(static_cast<qsizetype>(rows.size()));
    for (const sqlite::Row& row : rows)
        customers.append(sales_row::customer(row));
    co_return customers;
}

QCoro::Task<LocalCustomer> SalesOnlineCustomers::prepareForSale(LocalCustomer customer,
                                                                TerminalRegistration registration)
{
    // Selling to an ERP customer needs its current row, which only the ERP's refresh brings down.
    if (!hooks_.afterCustomerSelection) throw CustomerLookupException::synchronizationUnavailable();
    co_await hooks_.afterCustomerSelection(registration, customer.id);
    // Only the id and number of the picked customer are used; the caller gets the row as stored
    // after the refresh.
    const auto stored = readSynchronisedCustomer(customer.id, customer.customerNo);
    if (!stored) throw CustomerLookupException::selectedNotSynchronized();
    co_return *stored;
}

bool SalesOnlineCustomers::createsOnline() const
{
    return hooks_.onlineCustomerCreation && hooks_.afterOnlineCustomerCreation;
}

QCoro::Task<LocalCustomer> SalesOnlineCustomers::create(LocalCustomerDraft draft, TerminalRegistration registration)
{
    if (!createsOnline()) throw OnlineCustomerCreationException(OnlineCustomerCreationFailure::unavailable);
    const QString key = pendingKey(draft, registration);
    auto pending = pendingRequests_.find(key);
    // An entry left by a failed attempt is found again, so the same draft is sent with the same
    // request id.
    if (pending == pendingRequests_.end()) pending = pendingRequests_.emplace(key, newUuid_()).first;
    // Copied before the wait, because other calls may change the map while this one is suspended.
    const QString requestId = pending->second;
    const CreatedCustomerIdentity identity = co_await hooks_.onlineCustomerCreation(draft, requestId);
    co_return co_await finishCreation(identity, registration, std::move(draft), key);
}

QCoro::Task<LocalCustomer> SalesOnlineCustomers::finishCreation(CreatedCustomerIdentity identity,
                                                                TerminalRegistration registration,
                                                                LocalCustomerDraft draft, QString pendingKey)
{
    bool arrived = false;
    LocalCustomer customer;
    try {
        customer = co_await awaitCreatedCustomer(identity, registration, draft, pendingKey);
        arrived = true;
    } catch (const std::exception& e) {
        qCWarning(logging::localSales) << "The created customer has not reached the terminal yet:" << e.what();
    }
    if (!arrived) {
        // The retry repeats only this wait, never the creation request. The repository that owns
        // this unit outlives the sale controller that holds the retry (both belong to the
        // session's resources).
        throw CustomerCreationRefreshException([this, identity, registration, draft, pendingKey] {
            return finishCreation(identity, registration, draft, pendingKey);
        });
    }
    co_return customer;
}

QCoro::Task<LocalCustomer> SalesOnlineCustomers::awaitCreatedCustomer(CreatedCustomerIdentity identity,
                                                                      TerminalRegistration registration,
                                                                      LocalCustomerDraft draft, QString pendingKey)
{
    co_await hooks_.afterOnlineCustomerCreation(registration, identity);
    auto customer = readCreatedCustomer(identity);
    if (!customer) throw CustomerLookupException::createdNotSynchronized();
    // Erased once the row is found and not before, so a failed wait keeps the request id. Entering
    // the same draft again afterwards starts a new request under a new id.
    pendingRequests_.erase(pendingKey);
    // sales_row::customer() leaves this empty, so the number comes from the draft.
    customer->receiptPassportNumber = draft.receiptPassportNumber.trimmed();
    co_return *customer;
}

} // namespace valtora
