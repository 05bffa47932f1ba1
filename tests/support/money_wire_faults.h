#pragma once

// The faults the at-most-once tests of the money requests (lay-by instalments, expiries and refunds,
// payments on account, returns) draw for each seed. On the wire: an answer lost after the ERP
// committed, a server error before or after the commit, a time-out with the work done or not, a
// refusal, a connection closed before anything was done. Beside the wire: a failing local record or
// refresh, which each test scripts on its own parts. And the seeds a run takes from the environment.

#include "core/api/http_client.h"

#include "erp-sim/server/erp_sim_faults.h"

#include <QString>
#include <QtGlobal>

#include <chrono>
#include <functional>
#include <random>
#include <vector>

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
    connectionClosed,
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

// The same on the next request of `method` to `path`, with the slow server's delay `slow` (past the
// test's own wait for an answer).
void scriptWireFault(erpsim::ErpSimFaultScript& faults, erpsim::Method method, const QString& path, MoneyFault fault,
                     int refusalStatus, const std::function<int(int below)>& draw, std::chrono::milliseconds slow);

// The seeds of a run: <prefix>_SEED=<n> replays that one alone; else <prefix><countSuffix>=<count>
// of them (`countByDefault` unless set) from 1 on, and of those every n-th from the k-th under
// <prefix>_SHARD=k/n (ctest runs the shards side by side).
std::vector<quint32> seedsFromEnvironment(const char* prefix, int countByDefault, const char* countSuffix = "_SEEDS");

// A version 4 UUID drawn from the seed's numbers, so that a replay hands in the same commands.
QString uuidFrom(std::mt19937_64& random);

} // namespace valtora::test
