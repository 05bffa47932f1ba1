/*
 * Keeps the request log in arrival order: record() numbers and appends an entry, and finish()
 * later fills in its outcome and status through that number. Readers get copies made under the
 * mutex, so they can examine them while other threads go on recording.
 */
#include "erp_sim_journal.h"

#include <QMutexLocker>

namespace valtora::erpsim {

int ErpSimJournal::record(ErpSimJournalEntry entry)
{
    QMutexLocker lock(&mutex_);
    entry.sequence = ++lastSequence_;
    entries_.append(std::move(entry));
    return lastSequence_;
}

void ErpSimJournal::finish(int sequence, ErpSimJournalEntry::Outcome outcome, int status)
{
    QMutexLocker lock(&mutex_);
    for (ErpSimJournalEntry& entry : entries_) {
        if (entry.sequence != sequence) continue;
        entry.outcome = outcome;
        entry.status = status;
        return;
    }
}

QList<ErpSimJournalEntry> ErpSimJournal::entries() const
{
    QMutexLocker lock(&mutex_);
    return entries_;
}

QList<ErpSimJournalEntry> ErpSimJournal::entries(Method method, const QString& path) const
{
    QMutexLocker lock(&mutex_);
    QList<ErpSimJournalEntry> matching;
    for (const ErpSimJournalEntry& entry : entries_) {
        if (entry.method == method && entry.path == path) matching.append(entry);
    }
    return matching;
}

std::optional<ErpSimJournalEntry> ErpSimJournal::entry(int sequence) const
{
    QMutexLocker lock(&mutex_);
    for (const ErpSimJournalEntry& entry : entries_) {
        if (entry.sequence == sequence) return entry;
    }
    return std::nullopt;
}

int ErpSimJournal::count(Method method, const QString& path) const
{
    // Takes no lock itself: entries() locks the mutex, and since QMutex is not recursive, locking
    // here too would deadlock.
    return static_cast<int>(entries(method, path).size());
}

int ErpSimJournal::size() const
{
    QMutexLocker lock(&mutex_);
    return static_cast<int>(entries_.size());
}

void ErpSimJournal::clear()
{
    QMutexLocker lock(&mutex_);
    // lastSequence_ is kept, so a finish() for a request recorded before the clear finds no entry
    // instead of changing a newer one.
    entries_.clear();
}

} // namespace valtora::erpsim
