#pragma once

#include "core/api/http_client.h"
#include "features/shift/domain/online_shift_gateway.h"

#include <chrono>

namespace valtora {

// The shift close and its slip data through the shared ERP client.
//
// The close answer is read strictly where it matters: only the JSON value true counts as a
// confirmed close. The figures are read leniently (keys without case, numbers as numbers or
// numeric text), a missing one counting as 0 or, for the counted amounts, as the amount sent.
class HttpOnlineShiftGateway final : public OnlineShiftGateway {
public:
    static constexpr std::chrono::milliseconds defaultReceiveTimeout{10000};

    // `client` must outlive the gateway (the shared ERP client does). Tests shorten the wait.
    explicit HttpOnlineShiftGateway(HttpClient& client,
                                    std::chrono::milliseconds receiveTimeout = defaultReceiveTimeout)
        : client_(client), receiveTimeout_(receiveTimeout)
    {
    }

    QCoro::Task<std::optional<ServerShiftClosure>> closeShift(ShiftActuals actuals, LocalShift shift) override;
    QCoro::Task<std::optional<ServerShiftSlip>> loadCloseSlip(QString shiftNo) override;

private:
    HttpClient& client_;
    std::chrono::milliseconds receiveTimeout_;
};

} // namespace valtora
