#pragma once

#include "features/reprints/domain/reprints.h"

#include <memory>

namespace valtora {

// The source the screens talk to: shift closes and debtor receipts go to the online source, every
// other kind to the local source; an invoice or gift note the local source does not hold is asked
// of the online source with the same code. Failures pass on unchanged.
class RoutedReprintsGateway final : public ReprintsGateway {
public:
    RoutedReprintsGateway(std::shared_ptr<ReprintsGateway> local, std::shared_ptr<ReprintsGateway> online);

    QCoro::Task<QList<ReprintEntry>> list(ReprintKind kind, QString shiftNo) override;
    QCoro::Task<QList<ReprintJob>> prepare(ReprintRequest request, QString supervisorCode) override;

private:
    std::shared_ptr<ReprintsGateway> local_;
    std::shared_ptr<ReprintsGateway> online_;
};

} // namespace valtora
