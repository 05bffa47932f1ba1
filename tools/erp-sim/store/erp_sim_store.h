#pragma once

#include "erp_sim_tables.h"

#include <QDateTime>
#include <QRecursiveMutex>
#include <QtGlobal>

#include <functional>

namespace valtora::erpsim {

// What the ERP holds: its tables, behind one lock, on the simulator's clock. Every area reads and
// writes here, so that what one area changes (an invoice's balance, a return, a payment, a lay-by
// instalment) is what the synchronisation API, the invoice history and every other area see next.
//
// The lock is recursive: an upload's command handler, or an area's work, runs under it and may call
// any area again. Areas keep under the same lock only what is theirs alone (scripted faults,
// supervisors, slip payloads), never a second copy of a row.
class ErpSimStore {
public:
    using Clock = std::function<QDateTime()>;

    explicit ErpSimStore(Clock now) : clock(std::move(now)) {}
    Q_DISABLE_COPY_MOVE(ErpSimStore)

    // The id of the next invoice the ERP posts (a sale it receives, a return posted online): ids of
    // every document come from one counter, as they do in one database. Call under the lock.
    qint64 takeInvoiceId() { return nextInvoiceId_++; }
    // The id takeInvoiceId() gives next, kept with the tables between runs. Call under the lock.
    qint64 nextInvoiceId() const { return nextInvoiceId_; }
    void setNextInvoiceId(qint64 id) { nextInvoiceId_ = id; }

    mutable QRecursiveMutex mutex;
    Clock clock;
    ErpSimSyncTables tables;

private:
    qint64 nextInvoiceId_ = 90001;
};

} // namespace valtora::erpsim
