/*
 * Runs lay-by lookups and posts payments, refunds and expiries so that one command object is
 * accepted at most once. A post goes through mutate, which marks the lay-by as running,
 * synchronises, checks readiness and then calls the gateway. The accepted result is kept under the
 * operation and the command's address before refreshStep brings the local data up to date. Handing
 * in the same command object again returns that result, after repeating a refresh that failed. An
 * unknown outcome is kept by lay-by and consulted before new work on it, until
 * settleUnknownOutcome is called.
 */
#include "features/transactions/application/layby_payment_workflow.h"

#include "features/transactions/domain/layby_failures.h"

#include <QTimer>

#include <coroutine>
#include <optional>
#include <vector>

namespace valtora {

// A refresh that is running for a kept result: a second caller waits for its answer instead of
// starting another.
template <typename Result> struct OnlineLaybyPaymentWorkflow::SharedRefresh {
    std::optional<Result> answer;
    std::vector<std::coroutine_handle<>> waiters;

    // Stores the answer first, because a resumed waiter reads it at once. Emptying the list by
    // exchange means each handle is resumed once only; the timers need a running event loop on
    // this thread.
    void finish(const Result& result)
    {
        answer = result;
        // Waiters resume from the event loop, once the first caller has its answer.
        for (const auto waiter : std::exchange(waiters, {}))
            QTimer::singleShot(0, [waiter] { waiter.resume(); });
    }

    struct Awaiter {
        // Shared ownership keeps the answer readable after the entry has dropped its own pointer
        // to this refresh.
        std::shared_ptr<SharedRefresh> refresh;
        bool await_ready() const noexcept { return refresh->answer.has_value(); }
        void await_suspend(std::coroutine_handle<> waiter) { refresh->waiters.push_back(waiter); }
        Result await_resume() const { return *refresh->answer; }
    };
};

// An accepted result, kept for the life of the application with the command it belongs to.
template <typename Result> struct OnlineLaybyPaymentWorkflow::Kept {
    // Holds the command's address for this entry alone.
    std::shared_ptr<const void> command;
    // Starts as the gateway's answer and is replaced after every refresh attempt, so a repeated
    // command sees the latest state.
    Result result;
    // Kept with the customer id so that a later refresh can run without loading the lay-by again.
    TerminalRegistration terminal;
    qint64 customerId = 0;
    // The refresh after acceptance is still to be done.
    bool refreshPending = true;
    // Set only while a refresh runs; null means the next caller starts one itself.
    std::shared_ptr<SharedRefresh<Result>> inFlight;
};

namespace {

// Takes the lay-by out of the running set when the operation ends, however it ends.
class RunningMark {
public:
    RunningMark(std::set<qint64>& running, qint64 id) : running_(running), id_(id) {}
    ~RunningMark() { running_.erase(id_); }
    // A copy would erase the id when it died, opening the lay-by to a second operation while the
    // first still runs.
    RunningMark(const RunningMark&) = delete;
    RunningMark& operator=(const RunningMark&) = delete;

private:
    std::set<qint64>& running_;
    qint64 id_;
};

} // namespace

// The parameters are taken by value so that they live in this coroutine's frame until the check
// ends. A capturing lambda written as a coroutine would read them from a closure that may already
// be gone.
QCoro::Task<void> OnlineLaybyPaymentWorkflow::checkReadiness(Readiness readiness, TerminalRegistration terminal,
                                                             LocalShift shift)
{
    co_await readiness(std::move(terminal), std::move(shift));
}

OnlineLaybyPaymentWorkflow::OnlineLaybyPaymentWorkflow(std::shared_ptr<LaybyPaymentGateway> gateway,
                                                       std::shared_ptr<ExternalSyncStatusPort> status, TillSync& sync,
                                                       Readiness readiness)
    : gateway_(std::move(gateway)), status_(std::move(status)), sync_(sync), readiness_(std::move(readiness)),
      paymentResults_(std::make_unique<Results<LaybyPaymentResult>>()),
      actionResults_(std::make_unique<Results<LaybyActionResult>>())
{
}

// Defined here because the kept result types are complete only in this file, and destroying the
// stores needs them.
OnlineLaybyPaymentWorkflow::~OnlineLaybyPaymentWorkflow() = default;

QCoro::Task<void> OnlineLaybyPaymentWorkflow::requireOnline()
{
    if (co_await status_->currentState() != ExternalSyncState::online) throw LaybyRequiresOnlineException();
}

QCoro::Task<QList<LaybySummary>> OnlineLaybyPaymentWorkflow::searchLaybys(QString query)
{
    co_await requireOnline();
    co_return co_await gateway_->searchLaybys(query.trimmed());
}

QCoro::Task<LaybySummary> OnlineLaybyPaymentWorkflow::loadInvoice(qint64 invoiceHeaderId)
{
    co_await requireOnline();
    co_return co_await gateway_->loadInvoice(invoiceHeaderId);
}

QCoro::Task<QList<PaymentHistoryEntry>> OnlineLaybyPaymentWorkflow::loadHistory(qint64 invoiceHeaderId)
{
    co_await requireOnline();
    co_return co_await gateway_->loadHistory(invoiceHeaderId);
}

QCoro::Task<LaybySummary> OnlineLaybyPaymentWorkflow::readyInvoice(qint64 invoiceHeaderId)
{
    unknownOutcomes_.raiseIfKept(invoiceHeaderId);
    // Checked before the first wait, so a bad id or a busy lay-by is refused without asking for
    // the sync status or the gateway.
    if (invoiceHeaderId <= 0 || runningInvoiceIds_.contains(invoiceHeaderId)) {
        throw LaybyRejectedException(LaybyRefusal::unavailableForPayment);
    }
    co_await requireOnline();
    LaybySummary layby = co_await gateway_->loadInvoice(invoiceHeaderId);
    if (!layby.isActive()) throw LaybyRejectedException(LaybyRefusal::unavailableForPayment);
    co_return layby;
}

QCoro::Task<void> OnlineLaybyPaymentWorkflow::ensurePaymentReady(qint64 invoiceHeaderId)
{
    const LaybySummary layby = co_await readyInvoice(invoiceHeaderId);
    // Only payments need an open balance; ensureActionReady lets a fully paid lay-by through for a
    // refund or expiry.
    if (layby.balance <= Decimal()) throw LaybyRejectedException(LaybyRefusal::unavailableForPayment);
}

QCoro::Task<void> OnlineLaybyPaymentWorkflow::ensureActionReady(qint64 invoiceHeaderId)
{
    co_await readyInvoice(invoiceHeaderId);
}

// Asks for the amount only: it neither marks the lay-by as running nor keeps a result, so it can
// be repeated before refund.
QCoro::Task<Decimal> OnlineLaybyPaymentWorkflow::prepareRefund(LaybyActionCommandRef command)
{
    co_await ensureActionReady(command->invoiceHeaderId);
    co_return co_await gateway_->prepareRefund(*command);
}

QCoro::Task<LaybyPaymentResult> OnlineLaybyPaymentWorkflow::postPayment(LaybyPaymentCommandRef command)
{
    // The key holds the command's address, not its contents: a retry must pass the same object,
    // since an equal copy counts as a new payment. The lambda shares ownership of gateway and
    // command, so both last until the post ends.
    co_return co_await mutate<LaybyPaymentResult>(
        *paymentResults_, {Operation::payment, command.get()}, command, command->invoiceHeaderId, command->terminal,
        command->shift, [gateway = gateway_, command] { return gateway->postPayment(*command); });
}

QCoro::Task<LaybyActionResult> OnlineLaybyPaymentWorkflow::refund(LaybyActionCommandRef command)
{
    // Refunds and expiries share one store; the operation in the key keeps them apart even for the
    // same command object.
    co_return co_await mutate<LaybyActionResult>(*actionResults_, {Operation::refund, command.get()}, command,
                                                 command->invoiceHeaderId, command->terminal, command->shift,
                                                 [gateway = gateway_, command] { return gateway->refund(*command); });
}

QCoro::Task<LaybyActionResult> OnlineLaybyPaymentWorkflow::expire(LaybyActionCommandRef command)
{
    co_return co_await mutate<LaybyActionResult>(*actionResults_, {Operation::expire, command.get()}, command,
                                                 command->invoiceHeaderId, command->terminal, command->shift,
                                                 [gateway = gateway_, command] { return gateway->expire(*command); });
}

QCoro::Task<QList<ReprintJob>> OnlineLaybyPaymentWorkflow::prepareReceipt(LaybyPaymentCommandRef command,
                                                                          LaybyPaymentResult result)
{
    co_await requireOnline();
    co_return co_await gateway_->prepareReceipt(*command, std::move(result));
}

QCoro::Task<QList<ReprintJob>> OnlineLaybyPaymentWorkflow::prepareFinalInvoice(QString invoiceNo)
{
    co_await requireOnline();
    co_return co_await gateway_->prepareFinalInvoice(std::move(invoiceNo));
}

template <typename Result>
QCoro::Task<Result> OnlineLaybyPaymentWorkflow::mutate(Results<Result>& results, Key key,
                                                       std::shared_ptr<const void> command, qint64 invoiceHeaderId,
                                                       TerminalRegistration terminal, LocalShift shift,
                                                       std::function<QCoro::Task<Result>()> operation)
{
    // The same command again: its result, after the refresh still owed, without a second post.
    if (const auto kept = results.find(key); kept != results.end()) {
        if (kept->second.refreshPending) co_return co_await refreshStep(results, key);
        co_return kept->second.result;
    }
    // Comes after the lookup of kept results, so a command already accepted still gets its answer.
    unknownOutcomes_.raiseIfKept(invoiceHeaderId);
    // A refused insert throws before the mark below exists, so the running operation's entry is
    // not erased.
    if (!runningInvoiceIds_.insert(invoiceHeaderId).second) {
        throw LaybyRejectedException(LaybyRefusal::operationRunning);
    }
    // Lives until this coroutine ends, including the refresh after the post: another command for
    // the lay-by is refused until then, while the same command joins the refresh through its kept
    // result.
    const RunningMark running(runningInvoiceIds_, invoiceHeaderId);

    qint64 customerId = 0;
    std::optional<Result> accepted;
    try {
        co_await requireOnline();
        const LaybySummary layby = co_await gateway_->loadInvoice(invoiceHeaderId);
        // Customer id 0 is accepted and merely skips the customer refresh; a negative id is
        // refused.
        if (layby.invoiceHeaderId != invoiceHeaderId || layby.customerId < 0) {
            throw LaybyRejectedException(LaybyRefusal::identityChanged);
        }
        customerId = layby.customerId;
        const SyncTerminal syncTerminal{terminal.branchId, terminal.id};
        if (customerId > 0) co_await sync_.refreshCustomer(syncTerminal, customerId);
        // The action only hands its values to a coroutine of its own, which keeps the check alive.
        co_await sync_.afterUpload(syncTerminal, [readiness = readiness_, terminal, shift]() {
            return checkReadiness(readiness, terminal, shift);
        });
        // Asked again because the synchronisation and readiness check above take time, and the
        // connection may have changed before the post.
        co_await requireOnline();
        accepted = co_await operation();
    } catch (const LaybyOutcomeUnknownException&) {
        // Only this exception marks the lay-by. After any other failure nothing is kept, so the
        // same command runs all the steps again.
        unknownOutcomes_.keepCurrent(invoiceHeaderId);
        throw;
    }
    // Stored before the refresh starts, because refreshStep finds its entry by key and the
    // acceptance must survive a failed refresh.
    results.emplace(key, Kept<Result>{std::move(command), *accepted, terminal, customerId, true, nullptr});
    co_return co_await refreshStep(results, key);
}

template <typename Result>
QCoro::Task<Result> OnlineLaybyPaymentWorkflow::refreshStep(Results<Result>& results, Key key)
{
    Kept<Result>& kept = results.at(key);
    if (kept.inFlight) {
        const std::shared_ptr<SharedRefresh<Result>> running = kept.inFlight;
        co_return co_await typename SharedRefresh<Result>::Awaiter{running};
    }
    const auto refresh = std::make_shared<SharedRefresh<Result>>();
    kept.inFlight = refresh;
    // Copied out before the waits below; the entry is looked up afresh once they are over.
    const TerminalRegistration terminal = kept.terminal;
    const qint64 customerId = kept.customerId;
    Result answer = kept.result;
    bool refreshed = false;
    try {
        const SyncTerminal syncTerminal{terminal.branchId, terminal.id};
        if (customerId > 0) co_await sync_.refreshCustomer(syncTerminal, customerId);
        co_await sync_.refreshDebtorInvoices(syncTerminal,
                                             SyncDebtorRefresh{.invoiceNumbers = {answer.invoiceNo.toStdString()}});
        // Reached only when both refreshes succeed. If the customer's fails, the invoice's is not
        // tried, and the next attempt repeats both.
        refreshed = true;
    } catch (...) {
        // The ERP has accepted: a failed refresh never fails the operation; it is owed still.
    }
    answer = refreshed ? answer : answer.withRefreshFailure();
    if (refreshed) answer.refreshed = true;
    Kept<Result>& after = results.at(key);
    after.result = answer;
    after.refreshPending = !refreshed;
    // Cleared before the waiters are released, so a later call after a failure starts a new
    // refresh instead of receiving the old answer.
    after.inFlight.reset();
    refresh->finish(answer);
    co_return answer;
}

// Concerns only the unknown outcome held for this lay-by; kept results and running marks stay as
// they are.
void OnlineLaybyPaymentWorkflow::settleUnknownOutcome(qint64 invoiceHeaderId)
{
    unknownOutcomes_.settle(invoiceHeaderId);
}

} // namespace valtora
