/*
 * Sends each reprint call to one of three sources chosen by its kind. Paid-out card refunds go to
 * their own source, shift closes and debtor payments to the online one, and the remaining kinds to
 * the local one. Only preparing an invoice or gift invoice may try a second source; listing never
 * does.
 */
#include "features/reprints/domain/routed_reprints_gateway.h"

namespace valtora {

namespace {

bool onlineOnly(ReprintKind kind)
{
    return kind == ReprintKind::shiftClose || kind == ReprintKind::debtorPayment;
}

} // namespace

// The local and online sources are used without a null test and must be given; the refund source
// may be null, and its kind then fails as unavailable.
RoutedReprintsGateway::RoutedReprintsGateway(std::shared_ptr<ReprintsGateway> local,
                                             std::shared_ptr<ReprintsGateway> online,
                                             std::shared_ptr<ReprintsGateway> paidOutCardRefunds)
    : local_(std::move(local)), online_(std::move(online)), paidOutCardRefunds_(std::move(paidOutCardRefunds))
{
}

QCoro::Task<QList<ReprintEntry>> RoutedReprintsGateway::list(ReprintKind kind, QString shiftNo)
{
    if (kind == ReprintKind::paidOutCardRefund) {
        if (!paidOutCardRefunds_) failReprint(ReprintFailure::unavailable);
        co_return co_await paidOutCardRefunds_->list(kind, std::move(shiftNo));
    }
    ReprintsGateway& source = onlineOnly(kind) ? *online_ : *local_;
    co_return co_await source.list(kind, std::move(shiftNo));
}

QCoro::Task<QList<ReprintJob>> RoutedReprintsGateway::prepare(ReprintRequest request, QString supervisorCode)
{
    if (request.kind == ReprintKind::paidOutCardRefund) {
        if (!paidOutCardRefunds_) failReprint(ReprintFailure::unavailable);
        co_return co_await paidOutCardRefunds_->prepare(std::move(request), std::move(supervisorCode));
    }
    if (onlineOnly(request.kind)) co_return co_await online_->prepare(std::move(request), std::move(supervisorCode));
    try {
        // Passes copies, because the online call below still needs both values after a local miss.
        co_return co_await local_->prepare(request, supervisorCode);
    } catch (const ReprintException& e) {
        const bool invoiceLike = request.kind == ReprintKind::invoice || request.kind == ReprintKind::giftInvoice;
        // Anything but a missing invoice or gift invoice ends here, so a local outsideWindow or
        // unauthorised is not retried online. The retry stands after the handler because co_await
        // is not allowed inside one.
        if (e.failure() != ReprintFailure::notFound || !invoiceLike) throw;
    }
    // Not on file here: the ERP may hold it.
    co_return co_await online_->prepare(std::move(request), std::move(supervisorCode));
}

} // namespace valtora
