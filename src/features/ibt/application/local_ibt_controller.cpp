/*
 * Drives the state of the transfer screen: operations copy state_, change the copy and hand it to
 * publish(), which stores it and emits stateChanged. Coroutines set a busy or loading flag, wait
 * for the repository, dialogs or workflow, and then start from a fresh copy of state_, because
 * other parts of it may have changed meanwhile. Failed repository and workflow calls become
 * failures in the state. Sending and confirming first ask for an authorisation code and, once the
 * transfer is recorded, reload the lists it affects.
 */
#include "features/ibt/application/local_ibt_controller.h"

#include "features/ibt/domain/local_ibt_exceptions.h"

#include <algorithm>

namespace valtora {

namespace {

// The draft given up: no destination, no lines, no owner branch.
void clearDraft(LocalIbtState& state)
{
    // The owner branches were loaded for one destination, so the list and the chosen owner go
    // together with it; a kept ownerBranchId could otherwise be sent with another destination.
    state.destination.reset();
    state.draftLines.clear();
    state.ownerBranches.clear();
    state.ownerBranchId.reset();
}

} // namespace

LocalIbtController::LocalIbtController(LocalIbtControllerParts parts, QObject* parent)
    : QObject(parent), parts_(std::move(parts))
{
}

LocalIbtController::~LocalIbtController() = default;

void LocalIbtController::close()
{
    // Later calls to publish() do nothing, so a result that arrives after closing neither changes
    // state_ nor reaches a listener.
    closed_ = true;
}

void LocalIbtController::publish(LocalIbtState next)
{
    if (closed_) return;
    // The state is stored before the signal, so a slot that asks the controller sees the same
    // state as the one it was sent.
    state_ = std::move(next);
    emit stateChanged(state_);
}

void LocalIbtController::publishFailure(LocalIbtFailure failure)
{
    // A failure replaces an earlier completion, so the screen does not report success and failure
    // together.
    LocalIbtState next = state_;
    next.failure = std::move(failure);
    next.completion.reset();
    publish(std::move(next));
}

// ---- Loading --------------------------------------------------------------------------------------

QCoro::Task<> LocalIbtController::reload()
{
    // The controller can be destroyed while a coroutine is suspended. The QPointer then becomes
    // null, and it must be checked after each wait before a member is touched; the other
    // coroutines here do the same.
    QPointer<LocalIbtController> self(this);
    if (closed_) co_return;
    LocalIbtRepository& repository = parts_.repository;
    LocalIbtState loading = state_;
    loading.loading = true;
    publish(std::move(loading));

    // The three loads run side by side; the transfers awaiting receipt show as soon as they come.
    QCoro::Task<> pending = reloadPending();
    QCoro::Task<QList<IbtBranch>> destinationsTask =
        repository.loadDestinationBranches(parts_.employee, parts_.terminal);
    QCoro::Task<QList<IbtRecord>> historyTask = repository.loadHistory(parts_.terminal);
    std::optional<QList<IbtBranch>> destinations;
    std::optional<QList<IbtRecord>> history;
    std::optional<LocalIbtFailure> failure;
    try {
        // Each load is awaited in its own try block, so the history is still collected when the
        // destinations fail. If both fail, the failure of the destinations is the one kept.
        destinations = co_await std::move(destinationsTask);
    } catch (...) {
        failure = ibtFailureOf(std::current_exception());
    }
    try {
        history = co_await std::move(historyTask);
    } catch (...) {
        if (!failure) failure = ibtFailureOf(std::current_exception());
    }
    if (!self) co_return;
    if (isLive(self)) {
        // Both lists are taken or neither: when one load fails, the previous destinations and
        // history stay as they were.
        if (failure) {
            publishFailure(*failure);
        } else {
            LocalIbtState next = state_;
            next.destinations = *destinations;
            next.history = *history;
            // A destination no longer offered takes its draft with it.
            if (next.destination &&
                std::none_of(next.destinations.cbegin(), next.destinations.cend(),
                             [id = next.destination->id](const IbtBranch& branch) { return branch.id == id; })) {
                next.destination.reset();
                next.draftLines.clear();
            }
            publish(std::move(next));
        }
    }
    // loading stays set until the receipts are in as well. The state is then copied anew, because
    // reloadPending() has published its own changes in the meantime.
    co_await std::move(pending);
    if (!isLive(self)) co_return;
    LocalIbtState loaded = state_;
    loaded.loading = false;
    publish(std::move(loaded));
}

QCoro::Task<> LocalIbtController::reloadPending()
{
    QPointer<LocalIbtController> self(this);
    // Only one load of the receipts runs at a time; a second call returns at once without waiting
    // for the first.
    if (closed_ || state_.pendingLoading) co_return;
    LocalIbtState loading = state_;
    loading.pendingLoading = true;
    loading.pendingFailure.reset();
    publish(std::move(loading));
    std::optional<QList<IbtRecord>> pending;
    std::optional<LocalIbtFailure> failure;
    try {
        pending = co_await parts_.repository.loadPendingReceipts(parts_.terminal);
    } catch (...) {
        failure = ibtFailureOf(std::current_exception());
    }
    if (!isLive(self)) co_return;
    LocalIbtState next = state_;
    // A failed load empties the list rather than leaving old receipts, and pendingFailure tells
    // why. It is kept apart from failure, so it does not disturb the outcome of another operation.
    next.pending = pending.value_or(QList<IbtRecord>());
    next.pendingFailure = failure;
    next.pendingLoading = false;
    publish(std::move(next));
}

// ---- Filters --------------------------------------------------------------------------------------

void LocalIbtController::setStatusFilter(IbtStatusFilter status)
{
    // The filters only record the choice and do not check busy, so they can change during a send
    // or a scan. This is one reason why operations copy state_ again after waiting.
    LocalIbtState next = state_;
    next.statusFilter = status;
    publish(std::move(next));
}

void LocalIbtController::setDestinationFilter(std::optional<qint64> destination)
{
    LocalIbtState next = state_;
    next.destinationFilter = destination;
    publish(std::move(next));
}

void LocalIbtController::setFromDate(QDate date)
{
    LocalIbtState next = state_;
    next.fromDate = date;
    publish(std::move(next));
}

void LocalIbtController::setToDate(QDate date)
{
    LocalIbtState next = state_;
    next.toDate = date;
    publish(std::move(next));
}

// ---- The draft ------------------------------------------------------------------------------------

QCoro::Task<> LocalIbtController::chooseDestination(qint64 id)
{
    QPointer<LocalIbtController> self(this);
    // While busy is set, another choice, scan, quantity step or removal is ignored, so the draft
    // is not edited through them under a running operation.
    if (closed_ || state_.busy) co_return;
    std::optional<IbtBranch> found;
    for (const IbtBranch& branch : state_.destinations) {
        if (branch.id == id) found = branch;
    }
    LocalIbtState chosen = state_;
    // Choosing a destination starts a new draft, even when the same one is chosen again. An id
    // that is not offered leaves no destination, and no owners are loaded.
    clearDraft(chosen);
    chosen.destination = found;
    chosen.busy = true;
    publish(std::move(chosen));
    std::optional<LocalIbtFailure> failure;
    std::optional<QList<IbtBranch>> owners;
    if (found) {
        try {
            owners = co_await parts_.repository.loadOwnerBranches(found->id);
        } catch (...) {
            failure = ibtFailureOf(std::current_exception());
        }
        if (!isLive(self)) co_return;
    }
    LocalIbtState next = state_;
    if (owners) next.ownerBranches = *owners;
    if (failure) {
        // Without its owner branches the destination is not kept, so it has to be chosen again,
        // which repeats the load.
        next.destination.reset();
        next.failure = failure;
        next.completion.reset();
    }
    next.busy = false;
    publish(std::move(next));
}

void LocalIbtController::chooseOwner(std::optional<qint64> id)
{
    // An empty choice is ignored and the earlier owner stays; only clearing the draft removes it.
    if (!id) return;
    LocalIbtState next = state_;
    next.ownerBranchId = id;
    publish(std::move(next));
}

QCoro::Task<IbtScanOutcome> LocalIbtController::scan(QString code)
{
    QPointer<LocalIbtController> self(this);
    code = code.trimmed();
    // Blank codes, and scans without a destination or during another operation, leave the state
    // and any shown failure alone.
    if (closed_ || code.isEmpty() || !state_.destination || state_.busy) co_return IbtScanOutcome::ignored;
    LocalIbtState reading = state_;
    reading.busy = true;
    publish(std::move(reading));
    std::optional<IbtScanResult> result;
    std::optional<LocalIbtFailure> failure;
    try {
        result = co_await parts_.repository.resolveScan(code, state_.destination->id, parts_.terminal);
    } catch (...) {
        failure = ibtFailureOf(std::current_exception());
    }
    if (!isLive(self)) co_return IbtScanOutcome::ignored;
    LocalIbtState next = state_;
    next.busy = false;
    if (!result) {
        next.failure = failure;
        next.completion.reset();
        publish(std::move(next));
        co_return IbtScanOutcome::refused;
    }
    // A refusal of an earlier scan no longer stands once a code is read; adding the line may still
    // refuse this one.
    next.failure.reset();
    if (!result->tag) {
        // Untagged units of a product share one line: scanning it twice gives quantity 2. A tagged
        // line of the same product is not matched, since it stands for one particular tag and
        // stays at quantity 1.
        const auto same = std::find_if(next.draftLines.begin(), next.draftLines.end(), [&](const IbtDraftLine& line) {
            return !line.tag && line.product.id == result->product.id;
        });
        if (same != next.draftLines.end())
            *same = same->copyWith(same->quantity + Decimal::fromInt(1));
        else
            next.draftLines.append(IbtDraftLine{result->product, Decimal::fromInt(1), std::nullopt});
    } else if (std::any_of(next.draftLines.cbegin(), next.draftLines.cend(),
                           [&](const IbtDraftLine& line) { return line.tag && line.tag->id == result->tag->id; })) {
        // The tag is already in the draft, so no line is added. The outcome is still read, because
        // the code itself was resolved; the refusal is found in failure.
        next.failure = LocalIbtFailure{LocalIbtFailureKind::rfidTagUnavailable, {}};
        next.completion.reset();
    } else {
        next.draftLines.append(IbtDraftLine{result->product, Decimal::fromInt(1), result->tag});
    }
    publish(std::move(next));
    co_return IbtScanOutcome::read;
}

void LocalIbtController::stepQuantity(int index, int step)
{
    // A tagged line cannot be stepped, as its quantity belongs to its single tag; it can only be
    // removed.
    if (state_.busy || index < 0 || index >= state_.draftLines.size() || state_.draftLines.at(index).tag) return;
    LocalIbtState next = state_;
    const Decimal quantity = next.draftLines.at(index).quantity + Decimal::fromInt(step);
    // Stepping down from 1 gives 0 and removes the line, so the draft holds no line with a zero or
    // negative quantity.
    if (quantity.signum() <= 0)
        next.draftLines.removeAt(index);
    else
        next.draftLines[index] = next.draftLines.at(index).copyWith(quantity);
    publish(std::move(next));
}

void LocalIbtController::removeLine(int index)
{
    if (state_.busy || index < 0 || index >= state_.draftLines.size()) return;
    LocalIbtState next = state_;
    next.draftLines.removeAt(index);
    publish(std::move(next));
}

// ---- Sending, confirming, viewing -----------------------------------------------------------------

QCoro::Task<bool> LocalIbtController::send(QString reference, QString remarks, IbtSlipLabels labels)
{
    QPointer<LocalIbtController> self(this);
    // busy is set before the dialog opens, so the draft that is authorised is the draft that is
    // sent.
    if (closed_ || !state_.canSend()) co_return false;
    LocalIbtState asking = state_;
    asking.busy = true;
    publish(std::move(asking));
    const std::optional<QString> code = co_await parts_.dialogs.authoriseSend();
    if (!isLive(self)) co_return false;
    // No code means the authorisation was not given: the draft stays and no failure is shown.
    if (!code) {
        LocalIbtState next = state_;
        next.busy = false;
        publish(std::move(next));
        co_return false;
    }

    CreateIbtCommand command;
    command.terminal = parts_.terminal;
    command.employee = parts_.employee;
    command.shift = parts_.shift;
    command.destinationBranchId = state_.destination ? state_.destination->id : 0;
    command.authoriserCode = *code;
    command.lines = state_.draftLines;
    command.reference = std::move(reference);
    command.remarks = std::move(remarks);
    command.ownerBranchId = state_.ownerBranchId;

    // What the send came to, decided where its failure is caught.
    enum class Outcome { sentAndPrinted, sentNotPrinted, reachedErp, keptDraft };
    // keptDraft is the starting value, so a failure caught by the last handler leaves the draft
    // for another try. The specific handlers must come before it.
    Outcome outcome = Outcome::keptDraft;
    QString number;
    std::optional<LocalIbtFailure> failure;
    try {
        const CreatedIbt created = co_await parts_.workflow.createAndPrint(std::move(command), std::move(labels));
        outcome = Outcome::sentAndPrinted;
        number = created.record.ibtNo;
    } catch (const IbtPrintingException& e) {
        // The transfer exists although its slips failed, so its number is taken from the exception
        // and the draft is given up as after a full success.
        outcome = Outcome::sentNotPrinted;
        number = e.created().record.ibtNo;
    } catch (const IbtLocalSaveException&) {
        outcome = Outcome::reachedErp;
        failure = ibtFailureOf(std::current_exception());
    } catch (const IbtOutcomeUnknownException&) {
        // Whether the transfer was made is not known. The draft is given up, so that sending again
        // from it does not create a second transfer.
        outcome = Outcome::reachedErp;
        failure = ibtFailureOf(std::current_exception());
    } catch (...) {
        failure = ibtFailureOf(std::current_exception());
    }
    if (!isLive(self)) co_return false;

    LocalIbtState told = state_;
    const bool givenUp = outcome != Outcome::keptDraft;
    if (givenUp) clearDraft(told);
    told.failure.reset();
    told.completion.reset();
    switch (outcome) {
    case Outcome::sentAndPrinted:
        told.completion = LocalIbtCompletion{LocalIbtCompletion::Kind::sentAndPrinted, number};
        break;
    case Outcome::sentNotPrinted:
        told.failure = LocalIbtFailure{LocalIbtFailureKind::slipsNotPrinted, number};
        break;
    case Outcome::reachedErp:
    case Outcome::keptDraft:
        told.failure = failure;
        break;
    }
    // The outcome is published before the reload, so it shows without waiting for the lists; busy
    // stays set until they are in.
    publish(std::move(told));
    if (outcome == Outcome::sentAndPrinted || outcome == Outcome::sentNotPrinted) {
        co_await reload();
        if (!isLive(self)) co_return false;
    }
    LocalIbtState next = state_;
    next.busy = false;
    publish(std::move(next));
    // True means the draft was given up, not that all went well: it is also returned when printing
    // or the local save failed, or the outcome is unknown.
    co_return givenUp;
}

QCoro::Task<bool> LocalIbtController::confirm(QString number)
{
    QPointer<LocalIbtController> self(this);
    const QString trimmed = number.trimmed();
    // A running load of receipts also blocks confirming. The reloadPending() below would return at
    // once beside it, and the list could still hold the transfer just confirmed.
    if (closed_ || trimmed.isEmpty() || state_.busy || state_.pendingLoading) co_return false;
    LocalIbtState asking = state_;
    asking.busy = true;
    publish(std::move(asking));
    const std::optional<QString> code = co_await parts_.dialogs.authoriseConfirmation();
    if (!isLive(self)) co_return false;
    if (!code) {
        LocalIbtState next = state_;
        next.busy = false;
        publish(std::move(next));
        co_return false;
    }
    bool recordedAtErp = false;
    std::optional<LocalIbtCompletion> completion;
    std::optional<LocalIbtFailure> failure;
    try {
        const IbtConfirmationResult result =
            co_await parts_.repository.confirmIbt(*code, parts_.employee, trimmed, parts_.shift, parts_.terminal);
        recordedAtErp = true;
        completion = LocalIbtCompletion{LocalIbtCompletion::Kind::confirmed, result.ibtNo};
    } catch (const IbtLocalSaveException&) {
        // The confirmation stands although saving it locally failed, so the receipts are reloaded
        // and true is returned, with the failure shown.
        recordedAtErp = true;
        failure = ibtFailureOf(std::current_exception());
    } catch (...) {
        failure = ibtFailureOf(std::current_exception());
    }
    if (!isLive(self)) co_return false;
    LocalIbtState told = state_;
    // One of the two is empty, so the outcome replaces both the earlier failure and the earlier
    // completion.
    told.failure = failure;
    told.completion = completion;
    publish(std::move(told));
    if (recordedAtErp) {
        co_await reloadPending();
        if (!isLive(self)) co_return false;
    }
    LocalIbtState next = state_;
    next.busy = false;
    publish(std::move(next));
    co_return recordedAtErp;
}

QCoro::Task<> LocalIbtController::view(IbtRecord record, bool downloaded)
{
    QPointer<LocalIbtController> self(this);
    if (closed_ || state_.busy) co_return;
    LocalIbtState looking = state_;
    looking.busy = true;
    publish(std::move(looking));
    std::optional<IbtRecord> found;
    std::optional<LocalIbtFailure> failure;
    if (downloaded) {
        // A downloaded record is shown as it was passed in; any other is read from the repository
        // by its id.
        found = std::move(record);
    } else {
        try {
            found = co_await parts_.repository.findById(record.id);
        } catch (...) {
            failure = ibtFailureOf(std::current_exception());
        }
        if (!isLive(self)) co_return;
    }
    // A lookup that succeeds but finds nothing is reported as a failure too, so the dialog gets an
    // actual record.
    if (!failure && !found) failure = LocalIbtFailure{LocalIbtFailureKind::notFound, {}};
    if (failure) {
        publishFailure(*failure);
    } else {
        // busy stays set while the details are open, which holds back sending, confirming and
        // scanning until they are closed.
        co_await parts_.dialogs.showDetails(*found);
        if (!isLive(self)) co_return;
    }
    LocalIbtState next = state_;
    next.busy = false;
    publish(std::move(next));
}

} // namespace valtora
