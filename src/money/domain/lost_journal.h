#pragma once

// A money journal the till could not open (its file, its key or both lost), so that the recovery
// database was made anew in its place. What it held is real money the till no longer knows of: a
// card operation in flight among it. It is never taken for an empty journal: it holds the till until a
// supervisor has checked the card terminal's own journal and acknowledged it.

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QtGlobal>

namespace valtora {

struct LostJournal {
    qint64 id = 0;
    QDateTime detectedAt;
    // Why it could not be opened, in the log's words.
    QString cause;
    // Where the old file was kept; empty when there was no file to keep.
    QString setAsideFile;

    friend bool operator==(const LostJournal&, const LostJournal&) = default;
};

// Who acknowledged a lost journal, and when.
struct LostJournalAcknowledgement {
    QString supervisor;
    QDateTime at;

    friend bool operator==(const LostJournalAcknowledgement&, const LostJournalAcknowledgement&) = default;
};

class LostJournalRecord {
public:
    virtual ~LostJournalRecord() = default;

    // The lost journals no supervisor has acknowledged yet, oldest first.
    virtual QCoro::Task<QList<LostJournal>> unacknowledged() = 0;
    // Records the acknowledgement of each of `ids` not yet acknowledged; one already acknowledged
    // keeps its first.
    virtual QCoro::Task<> acknowledge(QList<qint64> ids, LostJournalAcknowledgement acknowledgement) = 0;
};

} // namespace valtora
