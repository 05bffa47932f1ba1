#pragma once

// The hold a lost money journal puts on the till: read from the record at sign-in, shown until a
// supervisor acknowledges it, after checking the card terminal's own journal for money that was in
// flight. While it holds, signing out, closing the shift and the money sections are refused.

#include "money/domain/lost_journal.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace valtora {

class SupervisorAuthoriser;

enum class LostJournalHoldFailure {
    unreadable,  // the record of lost journals could not be read: the till holds all the same
    refused,     // the supervisor code authorises nothing
    notRecorded, // the acknowledgement could not be written: the till still holds
};

struct LostJournalHoldState {
    QList<LostJournal> lost;
    bool loaded = false;
    bool busy = false;
    std::optional<LostJournalHoldFailure> failure;

    // Until the record has been read, and while a lost journal waits for its acknowledgement.
    bool holds() const { return !loaded || !lost.isEmpty(); }

    friend bool operator==(const LostJournalHoldState&, const LostJournalHoldState&) = default;
};

class LostJournalHold : public QObject {
    Q_OBJECT

public:
    // The function a supervisor's code must authorise to acknowledge a lost journal: the one that
    // reconciles the till's shifts, whose holder answers for the cash-up the lost money belongs to.
    static int acknowledgingFunction();

    // The record and the authoriser are borrowed and must outlive the hold; `utcNow` is the clock
    // (default: the system's).
    LostJournalHold(LostJournalRecord& record, SupervisorAuthoriser& supervisors,
                    std::function<QDateTime()> utcNow = {}, QObject* parent = nullptr);

    const LostJournalHoldState& state() const { return state_; }

    // Reads the lost journals not yet acknowledged.
    QCoro::Task<> load();
    // Acknowledges every lost journal read again now, for the supervisor whose code it is; true
    // once none holds the till. A refused code or a failed write keeps the hold.
    QCoro::Task<bool> acknowledge(QString supervisorCode);

signals:
    void stateChanged(const valtora::LostJournalHoldState& state);

private:
    void publish(LostJournalHoldState next);

    LostJournalRecord& record_;
    SupervisorAuthoriser& supervisors_;
    std::function<QDateTime()> utcNow_;
    LostJournalHoldState state_;
};

} // namespace valtora
