#pragma once

#include "features/reprints/domain/reprints.h"

#include <memory>

namespace valtora {

// The source the screens talk to: shift closes and debtor receipts go to the online source, the
// slips of card refunds paid out to the money journal's source (unavailable without one), every
// other kind to the local source; an invoice or gift note the local source does not hold is asked
// of the online source with the same code. Failures pass on unchanged.
class RoutedReprintsGateway final : public ReprintsGateway {
public:
    RoutedReprintsGateway(std::shared_ptr<ReprintsGateway> local, std::shared_ptr<ReprintsGateway> online,
                          std::shared_ptr<ReprintsGateway> paidOutCardRefunds = nullptr);

    QCoro::Task<QList<ReprintEntry>> list(ReprintKind kind, QString shiftNo) override;
    QCoro::Task<QList<ReprintJob>> prepare(ReprintRequest request, QString supervisorCode) override;

private:
    std::shared_ptr<ReprintsGateway> local_;
    std::shared_ptr<ReprintsGateway> online_;
    std::shared_ptr<ReprintsGateway> paidOutCardRefunds_;
};

} // namespace valtora
