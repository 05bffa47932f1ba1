#include "support/money_wire_faults.h"

namespace valtora::test {

using namespace erpsim;

const char* nameOf(MoneyFault fault)
{
    switch (fault) {
    case MoneyFault::none:
        return "none";
    case MoneyFault::lostAfterCommit:
        return "lost answer after commit";
    case MoneyFault::serverErrorBefore:
        return "5xx before commit";
    case MoneyFault::serverErrorAfter:
        return "5xx after commit";
    case MoneyFault::timeOutAfterCommit:
        return "time-out, work done";
    case MoneyFault::timeOutBefore:
        return "time-out, nothing done";
    case MoneyFault::refusal:
        return "refusal";
    case MoneyFault::recordFails:
        return "record fails";
    case MoneyFault::refreshFails:
        return "refresh fails";
    }
    return "?";
}

HttpTimeouts moneyFaultTimeouts()
{
    HttpTimeouts timeouts;
    timeouts.receive = std::chrono::milliseconds(1000);
    return timeouts;
}

void scriptWireFault(ErpSimFaultScript& faults, const QString& path, MoneyFault fault, int refusalStatus,
                     const std::function<int(int below)>& draw)
{
    switch (fault) {
    case MoneyFault::none:
    case MoneyFault::recordFails:
    case MoneyFault::refreshFails:
        break;
    case MoneyFault::lostAfterCommit:
        faults.push(Method::Post, path, ErpSimFault::commitThenDrop());
        break;
    case MoneyFault::serverErrorBefore:
        faults.push(Method::Post, path, ErpSimFault::respond(500 + draw(4)));
        break;
    case MoneyFault::serverErrorAfter:
        faults.push(Method::Post, path, ErpSimFault::commitThenRespond(500 + draw(4)));
        break;
    case MoneyFault::timeOutAfterCommit:
        faults.push(Method::Post, path, ErpSimFault::delayBy(slowMoneyAnswer));
        break;
    case MoneyFault::timeOutBefore:
        faults.push(Method::Post, path, ErpSimFault::delayThenRespond(slowMoneyAnswer, 504));
        break;
    case MoneyFault::refusal:
        faults.push(Method::Post, path, ErpSimFault::respond(refusalStatus));
        break;
    }
}

} // namespace valtora::test
