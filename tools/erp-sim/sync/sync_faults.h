#pragma once

#include "sync_values.h"

#include <QJsonArray>
#include <QString>

#include <deque>
#include <map>
#include <optional>

namespace valtora::erpsim {

// What tests and demos script the ERP to do instead of its normal work: refuse readiness, decide
// FAILED or CONFLICT for a row's next new command, and rewrite an upload answer's
// acknowledgements.
class ErpSimSyncFaults {
public:
    explicit ErpSimSyncFaults(ErpSimStore& shared) : shared_(shared) {}

    void setReady(bool ready);
    bool ready() const;
    // Queued per row GUID; the next new (not repeated) command for that row takes it.
    void pushVerdict(const QString& recordGuid, ErpSimSyncVerdict verdict);
    // Queued; the next upload answer takes it.
    void rewriteNextAcknowledgements(ErpSimSyncAcknowledgementRewrite rewrite);
    // Drops the rewrites no upload has taken yet.
    void clearAcknowledgementRewrites();

    // The verdict queued first for the row, taken off its queue; none when nothing is queued.
    std::optional<ErpSimSyncVerdict> takeVerdict(const QString& recordGuid);
    // The acknowledgements as the rewrite queued first gives them (taking it off the queue), or as
    // they are when none is queued.
    QJsonArray rewriteAcknowledgements(QJsonArray acknowledgements);

private:
    ErpSimStore& shared_;
    bool ready_ = true;
    std::map<QString, std::deque<ErpSimSyncVerdict>> verdicts_;
    std::deque<ErpSimSyncAcknowledgementRewrite> rewrites_;
};

} // namespace valtora::erpsim
