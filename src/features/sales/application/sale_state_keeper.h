#pragma once

#include "features/sales/application/local_sales_state.h"
#include "features/sales/application/sale_draft_writer.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <functional>

namespace valtora {

class LocalSalesDraftStore;

// The sale in progress as one value: replaced whole and published at every step, saved as the
// sale's draft at every change, locked while it is posted, and silent once closed.
class SaleStateKeeper : public QObject {
    Q_OBJECT

public:
    // `newUuid` answers a new version 4 UUID text for the sale that follows a posted one; the
    // draft is kept in `draftStore` under the shift and the terminal. The store and the clock
    // must outlive the keeper.
    SaleStateKeeper(LocalSalesState initial, std::function<QString()> newUuid, LocalSalesDraftStore& draftStore,
                    const QString& shiftNo, qint64 terminalId, const Clock& clock, QObject* parent = nullptr);

    const LocalSalesState& state() const { return state_; }

    // Replaces the state and publishes it; nothing once closed.
    void publish(LocalSalesState state);
    // Publishes the state and queues the save of its draft; nothing once closed.
    void publishAndSave(LocalSalesState state);
    // Publishes the current state with the failure set.
    void publishFailure(LocalSalesFailure failure);

    // False, with the failure published, when the cart cannot change now: a posting runs, or the
    // change would drop a card payment the terminal approved.
    bool cartMayChange(bool emptiesTenders);
    // After a posted sale, the next change starts a new sale with a new UUID.
    void leavePostedSale();

    bool postingRuns() const { return postingRuns_; }
    void setPostingRuns(bool runs) { postingRuns_ = runs; }

    // Waits until every queued draft save and delete has finished; nothing is published afterwards.
    QCoro::Task<> close();
    bool isClosed() const { return closed_; }

    // The sale's draft, for the steps that delete it or wait for it.
    SaleDraftWriter& drafts() { return drafts_; }

signals:
    void published(const valtora::LocalSalesState& state);

private:
    LocalSalesState state_;
    SaleDraftWriter drafts_;
    std::function<QString()> newUuid_;
    bool postingRuns_ = false;
    bool closed_ = false;
};

} // namespace valtora
