#pragma once

#include "core/support/clock.h"
#include "features/sales/application/local_sales_draft_queue.h"
#include "features/sales/domain/local_sales_draft.h"

#include <QCoro/QCoroTask>
#include <QString>

namespace valtora {

class LocalSalesDraftStore;

// The sale's draft kept in the draft store under the open shift and the terminal: every save and
// delete goes through one strictly serial queue (LocalSalesDraftQueue), in the order asked. The
// store must outlive the writer.
class SaleDraftWriter {
public:
    SaleDraftWriter(LocalSalesDraftStore& store, QString shiftNo, qint64 terminalId, const Clock& clock);

    // Queues a save of the draft with the current local time; an empty draft queues a delete instead.
    void save(const LocalSalesDraft& draft);
    // Queues a delete of the stored draft.
    void remove();
    // Completes once every queued save and delete has finished.
    QCoro::Task<> drain() { return queue_.drain(); }
    // The queue, for its failures.
    LocalSalesDraftQueue& queue() { return queue_; }

private:
    LocalSalesDraftStore& store_;
    QString shiftNo_;
    qint64 terminalId_;
    const Clock& clock_;
    LocalSalesDraftQueue queue_;
};

} // namespace valtora
