/*
 * Builds scripted faults and keeps them in one deque per (method, path) key until a request takes
 * them. The factory functions fill only the fields their kind needs; push() appends at the back of
 * a deque and take() removes from the front, so a queued fault is handed out once. The script's
 * methods lock the same mutex, which guards the map.
 */
#include "erp_sim_faults.h"

#include <QMutexLocker>

namespace valtora::erpsim {

ErpSimFault ErpSimFault::respond(ErpSimResponse response)
{
    return {Kind::respond, std::move(response), {}};
}

ErpSimFault ErpSimFault::respond(int status)
{
    return respond(
        ErpSimResponse::error(status, QString(), QStringLiteral("Scripted failure with status %1.").arg(status)));
}

ErpSimFault ErpSimFault::delayBy(std::chrono::milliseconds delay)
{
    return {Kind::delay, {}, delay};
}

ErpSimFault ErpSimFault::closeWithoutAnswer()
{
    return {Kind::closeWithoutAnswer, {}, {}};
}

ErpSimFault ErpSimFault::commitThenDrop()
{
    return {Kind::commitThenDrop, {}, {}};
}

ErpSimFault ErpSimFault::duplicateSuccess(const QJsonObject& extra, int status)
{
    return {Kind::duplicateSuccess, ErpSimResponse::duplicateSuccess(extra, status), {}};
}

ErpSimFault ErpSimFault::commitThenRespond(int status)
{
    // Reuses respond() for the error body and then changes only the kind, so the body equals that
    // of a plain scripted failure.
    ErpSimFault fault = respond(status);
    fault.kind = Kind::commitThenRespond;
    return fault;
}

ErpSimFault ErpSimFault::delayThenRespond(std::chrono::milliseconds delay, int status)
{
    ErpSimFault fault = respond(status);
    fault.kind = Kind::delayThenRespond;
    fault.delay = delay;
    return fault;
}

void ErpSimFaultScript::push(Method method, const QString& path, ErpSimFault fault)
{
    QMutexLocker lock(&mutex_);
    queues_[{method, path}].push_back(std::move(fault));
}

std::optional<ErpSimFault> ErpSimFaultScript::take(Method method, const QString& path, const QString& routePattern)
{
    QMutexLocker lock(&mutex_);
    for (const QString& key : {path, routePattern}) {
        // An empty key is passed over, even if a fault was pushed under an empty path.
        if (key.isEmpty()) continue;
        const auto queue = queues_.find({method, key});
        if (queue == queues_.end() || queue->second.empty()) continue;
        ErpSimFault fault = std::move(queue->second.front());
        queue->second.pop_front();
        // Dropping the emptied deque keeps the map to keys that still hold faults. `queue` is
        // invalid afterwards, so the fault has to be moved out first.
        if (queue->second.empty()) queues_.erase(queue);
        return fault;
    }
    return std::nullopt;
}

int ErpSimFaultScript::pending() const
{
    QMutexLocker lock(&mutex_);
    int count = 0;
    for (const auto& [key, queue] : queues_)
        count += static_cast<int>(queue.size());
    return count;
}

void ErpSimFaultScript::clear()
{
    QMutexLocker lock(&mutex_);
    queues_.clear();
}

} // namespace valtora::erpsim
