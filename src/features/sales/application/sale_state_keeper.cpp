#include "features/sales/application/sale_state_keeper.h"

#include "core/support/logging.h"

namespace valtora {

SaleStateKeeper::SaleStateKeeper(LocalSalesState initial, std::function<QString()> newUuid,
                                 LocalSalesDraftStore& draftStore, const QString& shiftNo, qint64 terminalId,
                                 const Clock& clock, QObject* parent)
    : QObject(parent), state_(std::move(initial)), drafts_(draftStore, shiftNo, terminalId, clock),
      newUuid_(std::move(newUuid))
{
    connect(&drafts_.queue(), &LocalSalesDraftQueue::failed, this, [this](const QString& error) {
        qCCritical(logging::localSales).noquote() << "Unable to persist the active local sale." << error;
        if (!closed_) publishFailure(LocalSalesFailure::database);
    });
}

void SaleStateKeeper::publish(LocalSalesState state)
{
    if (closed_) return;
    state_ = std::move(state);
    emit published(state_);
}

void SaleStateKeeper::publishAndSave(LocalSalesState state)
{
    if (closed_) return;
    publish(std::move(state));
    drafts_.save(state_.draft());
}

void SaleStateKeeper::publishFailure(LocalSalesFailure failure)
{
    LocalSalesState next = state_;
    next.failure = failure;
    publish(std::move(next));
}

bool SaleStateKeeper::cartMayChange(bool emptiesTenders)
{
    if (postingRuns_) return false; // the cart is locked while it is posted
    if (state_.posted) return true; // a new sale begins; the posted tenders went with the document
    if (emptiesTenders && state_.holdsApprovedTerminalCard()) {
        publishFailure(LocalSalesFailure::cardPaymentHeld);
        return false;
    }
    return true;
}

void SaleStateKeeper::leavePostedSale()
{
    if (!state_.posted) return;
    // The posted sale's UUID is the document's identity: new lines under it would be answered with
    // the posted document and never written.
    LocalSalesState next = LocalSalesState::initial(newUuid_());
    next.isLoading = false;
    next.configuration = state_.configuration;
    next.syncState = state_.syncState;
    next.payTypes = state_.payTypes;
    state_ = std::move(next);
}

QCoro::Task<> SaleStateKeeper::close()
{
    co_await drafts_.drain();
    closed_ = true;
}

} // namespace valtora
