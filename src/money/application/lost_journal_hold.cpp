/*
 * Works out whether lost money journals hold the till, and puts a supervisor's acknowledgement of
 * them on record. load and acknowledge both copy state_, change the copy and hand it to publish,
 * the one place where state_ is assigned and stateChanged emitted. What the record or the
 * authoriser throws ends up as a LostJournalHoldFailure in that state.
 */
#include "money/application/lost_journal_hold.h"

#include "core/support/logging.h"
#include "till/pos_functions.h"
#include "till/supervisor_authoriser.h"

#include <QPointer>

namespace valtora {

int LostJournalHold::acknowledgingFunction()
{
    return PosFunction::reconcileShifts;
}

LostJournalHold::LostJournalHold(LostJournalRecord& record, SupervisorAuthoriser& supervisors,
                                 std::function<QDateTime()> utcNow, QObject* parent)
    : QObject(parent), record_(record), supervisors_(supervisors), utcNow_(std::move(utcNow))
{
}

void LostJournalHold::publish(LostJournalHoldState next)
{
    // An equal state emits nothing, so a second load that finds the same list wakes no listener.
    if (next == state_) return;
    state_ = std::move(next);
    emit stateChanged(state_);
}

QCoro::Task<> LostJournalHold::load()
{
    QPointer<LostJournalHold> self(this);
    std::optional<QList<LostJournal>> lost;
    try {
        lost = co_await record_.unacknowledged();
    } catch (...) {
        qCCritical(logging::app) << "The record of lost money journals could not be read; the till holds.";
    }
    if (!self) co_return;
    // Copied after the await, not before it: a busy flag set by acknowledge during the read would
    // otherwise be overwritten.
    LostJournalHoldState next = state_;
    if (lost) {
        next.lost = *lost;
        next.loaded = true;
        if (next.failure == LostJournalHoldFailure::unreadable) next.failure.reset();
    } else {
        // loaded and lost stay as they were: after a failed first read loaded is still false, so
        // holds() answers true even with an empty list.
        next.failure = LostJournalHoldFailure::unreadable;
    }
    publish(std::move(next));
}

QCoro::Task<bool> LostJournalHold::acknowledge(QString supervisorCode)
{
    // A second call made while the first one is waiting ends here, before its code is checked and
    // with the state untouched.
    if (state_.busy) co_return false;
    QPointer<LostJournalHold> self(this);
    {
        LostJournalHoldState next = state_;
        next.busy = true;
        next.failure.reset();
        publish(std::move(next));
    }
    std::optional<LostJournalHoldFailure> failure;
    std::optional<QList<LostJournal>> lost;
    QString supervisor;
    try {
        supervisor = supervisors_.authorise(supervisorCode, acknowledgingFunction()).loginName;
    } catch (const SupervisorRefusedException&) {
        failure = LostJournalHoldFailure::refused;
    } catch (...) {
        failure = LostJournalHoldFailure::notRecorded;
    }
    if (!failure) {
        try {
            // What the supervisor acknowledges is read again now, so that nothing unseen is let go.
            const QList<LostJournal> seen = co_await record_.unacknowledged();
            QList<qint64> ids;
            for (const LostJournal& journal : seen)
                ids.append(journal.id);
            const QDateTime at = utcNow_ ? utcNow_() : QDateTime::currentDateTimeUtc();
            // With no ids there is nothing to write, yet the list is still read again below, which
            // is enough to set loaded after an earlier load that failed.
            if (!ids.isEmpty()) co_await record_.acknowledge(ids, LostJournalAcknowledgement{supervisor, at});
            lost = co_await record_.unacknowledged();
            if (!ids.isEmpty())
                qCWarning(logging::app).noquote()
                    << QStringLiteral("Supervisor %1 acknowledged %2 lost money journal(s) at %3.")
                           .arg(supervisor)
                           .arg(ids.size())
                           .arg(at.toString(Qt::ISODateWithMs));
        } catch (...) {
            failure = LostJournalHoldFailure::notRecorded;
            qCCritical(logging::app) << "The acknowledgement of a lost money journal could not be recorded.";
        }
    }
    if (!self) co_return false;
    LostJournalHoldState next = state_;
    next.busy = false;
    next.failure = failure;
    // After a refused code lost has no value, so the list and loaded stay as they were.
    if (lost) {
        next.lost = *lost;
        next.loaded = true;
    }
    publish(std::move(next));
    co_return !failure && !next.holds();
}

} // namespace valtora
