#pragma once

// The faults the at-most-once tests of the money requests (lay-by instalments, expiries and refunds,
// payments on account) draw for each seed. On the wire: an answer lost after the ERP committed, a
// server error before or after the commit, a time-out with the work done or not, a refusal. Beside
// the wire: a failing local record or refresh, which each test scripts on its own parts.

#include "core/api/http_client.h"

#include "erp-sim/server/erp_sim_faults.h"

#include <QString>

#include <chrono>
#include <functional>

namespace valtora::test {

enum class MoneyFault {
    none,
    lostAfterCommit,
    serverErrorBefore,
    serverErrorAfter,
    timeOutAfterCommit,
    timeOutBefore,
    refusal,
    recordFails,
    refreshFails,
};

// How a failing run names its fault.
const char* nameOf(MoneyFault fault);

// The slow server's delay: past the terminal's wait for an answer (moneyFaultTimeouts).
constexpr std::chrono::milliseconds slowMoneyAnswer{1300};

// A wait for answers shorter than the slow server's, so that its answer is a time-out, yet long
// enough that the reads before the money request do not run out of time on a loaded machine.
HttpTimeouts moneyFaultTimeouts();

// Scripts a wire fault on the next POST to `path`: a server error's status is 500 + draw(4), drawn
// only for a server error, and a refusal answers `refusalStatus`. Nothing for no fault or a fault
// beside the wire.
void scriptWireFault(erpsim::ErpSimFaultScript& faults, const QString& path, MoneyFault fault, int refusalStatus,
                     const std::function<int(int below)>& draw);

} // namespace valtora::test
