/*
 * Turns each save or delete of the sale's draft into a job on the writer's queue and returns
 * without waiting for the store. An empty draft is removed rather than stored.
 */
#include "features/sales/application/sale_draft_writer.h"

#include "features/sales/domain/local_sales_draft_store.h"

namespace valtora {

SaleDraftWriter::SaleDraftWriter(LocalSalesDraftStore& store, QString shiftNo, qint64 terminalId, const Clock& clock)
    : store_(store), shiftNo_(std::move(shiftNo)), terminalId_(terminalId), clock_(clock)
{
}

void SaleDraftWriter::save(const LocalSalesDraft& draft)
{
    if (draft.isEmpty()) {
        remove();
        return;
    }
    // The job captures copies, not the writer, and carries the time of the request, however late
    // it runs.
    LocalSalesDraftStore* store = &store_;
    const QString shiftNo = shiftNo_;
    const qint64 terminalId = terminalId_;
    const QDateTime time = clock_.nowUtc().toLocalTime();
    queue_.enqueue(
        [store, draft, shiftNo, terminalId, time] { return store->save(draft, shiftNo, terminalId, time); });
}

void SaleDraftWriter::remove()
{
    LocalSalesDraftStore* store = &store_;
    const QString shiftNo = shiftNo_;
    const qint64 terminalId = terminalId_;
    queue_.enqueue([store, shiftNo, terminalId] { return store->remove(shiftNo, terminalId); });
}

} // namespace valtora
