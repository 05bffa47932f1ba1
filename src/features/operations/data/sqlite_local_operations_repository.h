#pragma once

#include "core/database/operational/operational_database.h"
#include "core/support/clock.h"
#include "features/operations/domain/local_operations_repository.h"
#include "features/operations/domain/online_rfid_rehab.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace valtora {

class TillSync;

// The operations store on the operational database. It borrows the one operational connection and
// never opens, closes or configures it. Times it writes are the clock's local wall-clock time.
class SqliteLocalOperationsRepository final : public LocalOperationsRepository {
public:
    // The system clock, without synchronisation. `database` outlives the store.
    SqliteLocalOperationsRepository(OperationalDatabase& database, std::shared_ptr<OnlineRfidRehab> onlineRehab);
    // `clock` outlives the store and every retry it hands out.
    SqliteLocalOperationsRepository(OperationalDatabase& database, std::shared_ptr<OnlineRfidRehab> onlineRehab,
                                    const Clock& clock);

    SqliteLocalOperationsRepository(const SqliteLocalOperationsRepository&) = delete;
    SqliteLocalOperationsRepository& operator=(const SqliteLocalOperationsRepository&) = delete;

    // A store on the same connection and online client, with the system clock, that brings a tag
    // the ERP rehabilitated into the operational database through synchronisation's RFID tag
    // refresh.
    std::unique_ptr<SqliteLocalOperationsRepository> withOnlineRehabRefresh(std::shared_ptr<TillSync> sync) const;

    QCoro::Task<InvoiceLookupResult> lookupInvoices(qint64 branchId, int page, int pageSize, QString code) override;
    QCoro::Task<InvoiceDetails> loadInvoiceDetails(qint64 branchId, QString invoiceNo) override;
    QCoro::Task<RfidMutationResult> mutateRfidTag(RfidTagAction action, QString authCode, QString reason,
                                                  LocalEmployee employee, QString tagId,
                                                  TerminalRegistration terminal) override;

    // ---- Synchronous steps (they never yield) ----

    InvoiceLookupResult findInvoiceLines(qint64 branchId, int page, const QString& code);
    InvoiceDetails readInvoiceDetails(qint64 branchId, const QString& invoiceNo);

    // Steps of mutateRfidTag before any request: the checks, then the change in one BEGIN
    // IMMEDIATE transaction. None when the tag to rehabilitate is not found locally (the ERP is
    // asked next); a tag to disable that is not found raises RfidTagNotFoundException.
    std::optional<RfidMutationResult> mutateLocally(RfidTagAction action, const QString& authCode,
                                                    const QString& reason, const LocalEmployee& employee,
                                                    const QString& tagId, const TerminalRegistration& terminal);

    // What the store shares with its copies and with the retries it hands out.
    struct Shared;

private:
    explicit SqliteLocalOperationsRepository(std::shared_ptr<Shared> shared);

    std::shared_ptr<Shared> shared_;
};

// The window of the invoice lookup for a local date: the same day two years earlier, a day that
// does not exist then rolling over into the next month (29 February gives 1 March).
QDate invoiceLookupWindowStart(const QDate& today);

} // namespace valtora
