/*
 * Runs one tag action at a time and keeps its outcome, including an online rehabilitation whose
 * refresh has still to finish. submit() starts either a new store mutation or the retry of the
 * pending refresh, and attempt() turns the task into a result or a failure sorted by exception
 * type. A refresh failure leaves its exception in the state; later submits retry it instead of
 * using the fields, until a result clears it.
 */
#include "features/operations/application/rfid_rehab_controller.h"

#include <QCoro/QCoroTask>

#include <variant>

namespace valtora {

namespace {

using Outcome = std::variant<RfidMutationResult, RfidRehabFailureOf>;

// Every step ends in its result or its failure here, so that the holder decides after the await.
QCoro::Task<Outcome> attempt(QCoro::Task<RfidMutationResult> task)
{
    try {
        co_return co_await std::move(task);
    } catch (const std::exception&) {
        co_return rfidRehabFailureOf(std::current_exception());
    }
}

} // namespace

RfidRehabFailureOf rfidRehabFailureOf(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const RfidRehabRefreshException& failure) {
        // The exception is copied into shared ownership because the state needs it for the retry
        // long after the caught one is gone.
        return {RfidRehabFailure::refreshPending, std::make_shared<const RfidRehabRefreshException>(failure)};
    } catch (const RfidTransitBranchException&) {
        return {RfidRehabFailure::transitBranch, {}};
    } catch (const RfidTagNotFoundException&) {
        return {RfidRehabFailure::tagNotFound, {}};
    } catch (const InvalidOperationsAuthoriserException&) {
        return {RfidRehabFailure::invalidAuthoriser, {}};
    } catch (const InvalidOperationsInputException&) {
        return {RfidRehabFailure::missingInput, {}};
    } catch (const OnlineRfidRehabException& failure) {
        switch (failure.failure()) {
        case OnlineRfidRehabFailure::unavailable:
            return {RfidRehabFailure::onlineUnavailable, {}};
        case OnlineRfidRehabFailure::rejected:
            return {RfidRehabFailure::onlineRejected, {}};
        case OnlineRfidRehabFailure::invalidResponse:
            return {RfidRehabFailure::onlineUnreadable, {}};
        }
        // Reached only if the enum holds a value outside the three cases above.
        return {RfidRehabFailure::database, {}};
    } catch (...) {
        return {RfidRehabFailure::database, {}};
    }
}

RfidRehabController::RfidRehabController(LocalOperationsRepository& store, SignedInSession session, QObject* parent)
    : QObject(parent), store_(store), session_(std::move(session))
{
}

void RfidRehabController::publish(RfidRehabState next)
{
    if (next == state_) return;
    state_ = std::move(next);
    emit stateChanged(state_);
}

void RfidRehabController::setAction(RfidTagAction action)
{
    // The action can change while a step runs: the answer is merged into a fresh copy of state_,
    // so the new choice survives.
    RfidRehabState next = state_;
    next.action = action;
    publish(std::move(next));
}

void RfidRehabController::submit(const QString& tagId, const QString& code, const QString& reason)
{
    if (state_.busy) return;
    RfidRehabState next = state_;
    // A retry skips this check, since it takes nothing from the fields.
    if (!state_.pendingRefresh && (tagId.trimmed().isEmpty() || code.trimmed().isEmpty())) {
        next.failure = RfidRehabFailure::missingInput;
        publish(std::move(next));
        return;
    }
    // pendingRefresh stays set here because the choice of task below still depends on it.
    next.busy = true;
    next.failure.reset();
    next.lastResult.reset();
    publish(std::move(next));
    QCoro::Task<RfidMutationResult> task =
        state_.pendingRefresh
            ? state_.pendingRefresh->retry()
            : store_.mutateRfidTag(state_.action, code, reason, session_.employee, tagId, session_.terminal);
    QCoro::connect(attempt(std::move(task)), this, [this](const Outcome& outcome) {
        RfidRehabState done = state_;
        if (const auto* result = std::get_if<RfidMutationResult>(&outcome)) {
            done.lastResult = *result;
            // The synchronisation is finished, so the next submit starts a new action.
            done.pendingRefresh.reset();
            done.history.prepend(*result);
            // With 75 entries already held, the prepend makes 76 and the oldest one is dropped.
            while (done.history.size() > RfidRehabState::historyLimit)
                done.history.removeLast();
        } else {
            const RfidRehabFailureOf& failure = std::get<RfidRehabFailureOf>(outcome);
            done.failure = failure.failure;
            // Other failures carry no refresh and leave pendingRefresh as it was, so a retry that
            // fails in another way can be tried again.
            if (failure.refresh) {
                done.pendingRefresh = failure.refresh;
                // The online result is shown at once, but it enters the history only when a retry
                // succeeds.
                done.lastResult = failure.refresh->result();
            }
        }
        done.busy = false;
        publish(std::move(done));
    });
}

} // namespace valtora
