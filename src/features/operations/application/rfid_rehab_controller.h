#pragma once

// The RFID tag control screen's state holder: one rehabilitation or disabling at a time, the retry
// of the RFID synchronisation after an online rehabilitation that has not reached the terminal yet,
// and the actions done while the screen is open.

#include "features/operations/domain/local_operations_repository.h"
#include "features/operations/domain/operations_exceptions.h"
#include "till/signed_in_session.h"

#include <QList>
#include <QObject>
#include <QString>

#include <exception>
#include <memory>
#include <optional>

namespace valtora {

// Why a rehabilitation or a disabling did not go through.
enum class RfidRehabFailure {
    refreshPending, // rehabilitated online, the RFID synchronisation still to finish
    transitBranch,
    tagNotFound,
    invalidAuthoriser,
    missingInput,
    onlineUnavailable,
    onlineRejected,
    onlineUnreadable,
    database,
};

// The failure a caught exception stands for and, after an online rehabilitation whose refresh
// failed, the refresh to retry.
struct RfidRehabFailureOf {
    RfidRehabFailure failure = RfidRehabFailure::database;
    std::shared_ptr<const RfidRehabRefreshException> refresh;
};
RfidRehabFailureOf rfidRehabFailureOf(const std::exception_ptr& error);

// Replaced whole at every step. The texts live in the screen's fields.
struct RfidRehabState {
    static constexpr int historyLimit = 75;

    RfidTagAction action = RfidTagAction::rehab;
    bool busy = false;
    std::optional<RfidRehabFailure> failure;
    std::optional<RfidMutationResult> lastResult;
    // The refresh whose retry the next submit runs.
    std::shared_ptr<const RfidRehabRefreshException> pendingRefresh;
    // This screen's results, newest first.
    QList<RfidMutationResult> history;

    friend bool operator==(const RfidRehabState&, const RfidRehabState&) = default;
};

// It never throws: failures become the state's failure. Results that arrive after the holder is
// gone change nothing.
class RfidRehabController : public QObject {
    Q_OBJECT

public:
    // `store` outlives the holder; the session signs every action.
    RfidRehabController(LocalOperationsRepository& store, SignedInSession session, QObject* parent = nullptr);

    const RfidRehabState& state() const { return state_; }

    void setAction(RfidTagAction action);
    // The chosen action on `tagId`, authorised by `code` (a disabling with `reason`), or the retry
    // of the pending refresh, which needs no fields. Nothing while one runs; blank fields are
    // refused.
    void submit(const QString& tagId, const QString& code, const QString& reason);

signals:
    void stateChanged(const valtora::RfidRehabState& state);

private:
    void publish(RfidRehabState next);

    LocalOperationsRepository& store_;
    SignedInSession session_;
    RfidRehabState state_;
};

} // namespace valtora
