/*
 * Holds the scripted readiness flag, a queue of verdicts per record GUID and one queue of
 * acknowledgement rewrites. Tests fill the queues; the take and rewrite calls empty them first in,
 * first out, using each item once. All access goes through the store's mutex, not one of its own.
 */
#include "sync_faults.h"

#include <QMutexLocker>

namespace valtora::erpsim {

ErpSimSyncVerdict ErpSimSyncVerdict::failed(const QString& message)
{
    return {Status::failed, message, std::nullopt};
}

ErpSimSyncVerdict ErpSimSyncVerdict::conflict(const QString& message, std::optional<qint64> serverVersion)
{
    return {Status::conflict, message, serverVersion};
}

void ErpSimSyncFaults::setReady(bool ready)
{
    QMutexLocker lock(&shared_.mutex);
    ready_ = ready;
}

bool ErpSimSyncFaults::ready() const
{
    QMutexLocker lock(&shared_.mutex);
    return ready_;
}

void ErpSimSyncFaults::pushVerdict(const QString& recordGuid, ErpSimSyncVerdict verdict)
{
    QMutexLocker lock(&shared_.mutex);
    verdicts_[recordGuid].push_back(std::move(verdict));
}

void ErpSimSyncFaults::rewriteNextAcknowledgements(ErpSimSyncAcknowledgementRewrite rewrite)
{
    QMutexLocker lock(&shared_.mutex);
    rewrites_.push_back(std::move(rewrite));
}

void ErpSimSyncFaults::clearAcknowledgementRewrites()
{
    QMutexLocker lock(&shared_.mutex);
    rewrites_.clear();
}

std::optional<ErpSimSyncVerdict> ErpSimSyncFaults::takeVerdict(const QString& recordGuid)
{
    QMutexLocker lock(&shared_.mutex);
    const auto found = verdicts_.find(recordGuid);
    if (found == verdicts_.end() || found->second.empty()) return std::nullopt;
    // Moved out before pop_front destroys it. The emptied queue stays in the map, which is why the
    // test above also asks for empty().
    ErpSimSyncVerdict verdict = std::move(found->second.front());
    found->second.pop_front();
    return verdict;
}

QJsonArray ErpSimSyncFaults::rewriteAcknowledgements(QJsonArray acknowledgements)
{
    QMutexLocker lock(&shared_.mutex);
    if (rewrites_.empty()) return acknowledgements;
    // Taken off the queue before it runs, still under the lock, so a rewrite that queues another
    // one leaves that for the next upload.
    const ErpSimSyncAcknowledgementRewrite rewrite = std::move(rewrites_.front());
    rewrites_.pop_front();
    return rewrite(acknowledgements);
}

} // namespace valtora::erpsim
