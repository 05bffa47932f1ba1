/*
 * Holds one whole-value state for the reprints screen and replaces it through publish(), which
 * stores a new copy and then signals it. A list load raises busy, waits for the gateway and
 * publishes what came back. A reprint takes two calls: select() stores the request and raises busy
 * and authorising, then either reprint() carries it through to the printer or deselect() drops it.
 * The coroutines can resume after the controller has closed or been destroyed, so they check
 * isLive() before touching members again.
 */
#include "features/reprints/application/reprints_controller.h"

namespace valtora {

namespace {

// The kinds whose recent slips load as soon as they are chosen; payouts wait for their shift.
bool listsWhenChosen(ReprintKind kind)
{
    // A debtor payment is not listed here either, so choosing it leaves the list empty until
    // loadRecent() is called.
    return kind == ReprintKind::invoice || kind == ReprintKind::giftInvoice || kind == ReprintKind::shiftClose ||
           kind == ReprintKind::paidOutCardRefund;
}

} // namespace

// Rethrows the stored exception so that the catch clauses can sort it by type. The pointer must
// not be null, as std::rethrow_exception requires.
ReprintFailure reprintFailureOf(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ReprintException& e) {
        return e.failure();
    } catch (...) {
        return ReprintFailure::invalidPayload;
    }
}

ReprintsController::ReprintsController(ReprintsControllerParts parts, QObject* parent)
    : QObject(parent), parts_(std::move(parts))
{
}

ReprintsController::~ReprintsController() = default;

void ReprintsController::close()
{
    closed_ = true;
}

void ReprintsController::publish(ReprintsState next)
{
    // Every state change passes here, so this one test silences a closed controller, including
    // setters that do not look at closed_ themselves.
    if (closed_) return;
    state_ = std::move(next);
    emit stateChanged(state_);
}

void ReprintsController::publishNotice(ReprintNotice notice)
{
    ReprintsState next = state_;
    next.failure.reset();
    next.notice = notice;
    publish(std::move(next));
}

// ---- The kind and its list ------------------------------------------------------------------------

QCoro::Task<> ReprintsController::chooseKind(ReprintKind kind)
{
    if (closed_ || state_.busy) co_return;
    ReprintsState next = state_;
    next.kind = kind;
    next.entries.clear();
    next.failure.reset();
    next.notice.reset();
    next.sent = false;
    publish(std::move(next));
    // Only payouts read a shift number, and they do not load here.
    if (listsWhenChosen(kind)) co_await loadRecent(QString());
}

void ReprintsController::chooseFormat(ReprintFormat format)
{
    ReprintsState next = state_;
    next.format = format;
    publish(std::move(next));
}

void ReprintsController::chooseCopies(int copies)
{
    ReprintsState next = state_;
    next.copies = copies;
    publish(std::move(next));
}

QCoro::Task<> ReprintsController::loadRecent(QString shiftNo)
{
    QPointer<ReprintsController> self(this);
    if (closed_ || state_.busy) co_return;
    shiftNo = shiftNo.trimmed();
    // Read before the wait. chooseKind() refuses while busy is set, so the slips that come back
    // belong to the kind still on show.
    const ReprintKind kind = state_.kind;
    if (kind == ReprintKind::payout && shiftNo.isEmpty()) {
        publishNotice(ReprintNotice::shiftNumberNeeded);
        co_return;
    }
    ReprintsState loading = state_;
    loading.busy = true;
    loading.entries.clear();
    loading.failure.reset();
    loading.notice.reset();
    loading.sent = false;
    publish(std::move(loading));

    ReprintsGateway& gateway = parts_.gateway;
    std::optional<ReprintFailure> failure;
    QList<ReprintEntry> found;
    try {
        found = co_await gateway.list(kind, shiftNo);
    } catch (const std::exception&) {
        // Only std::exception ends here. Anything else leaves the coroutine with busy still set,
        // and actionFailed() is what clears it.
        failure = reprintFailureOf(std::current_exception());
    }
    if (!isLive(self)) co_return;
    // Copied afresh after the wait, because chooseFormat() and chooseCopies() work while busy and
    // their changes would be lost with an earlier copy.
    ReprintsState next = state_;
    next.entries = found;
    next.failure = failure;
    next.busy = false;
    publish(std::move(next));
}

// ---- A reprint ------------------------------------------------------------------------------------

bool ReprintsController::select(const QString& number, const QString& customerNo)
{
    if (closed_ || state_.busy) return false;
    const QString trimmed = number.trimmed();
    const bool debtor = state_.kind == ReprintKind::debtorPayment;
    if (trimmed.isEmpty()) {
        publishNotice(ReprintNotice::documentNumberNeeded);
        return false;
    }
    if (debtor && customerNo.trimmed().isEmpty()) {
        publishNotice(ReprintNotice::customerNumberNeeded);
        return false;
    }
    ReprintRequest request;
    request.kind = state_.kind;
    request.number = trimmed;
    request.copies = state_.copies;
    // Other kinds are always slips, even when the state still holds a4 from an earlier debtor
    // payment.
    request.format = debtor ? state_.format : ReprintFormat::slip;
    if (debtor) request.customerNo = customerNo.trimmed();

    ReprintsState next = state_;
    next.selected = std::move(request);
    // busy turns away chooseKind(), loadRecent() and a second select(), while authorising is what
    // lets reprint() or deselect() go on.
    next.busy = true;
    next.authorising = true;
    next.failure.reset();
    next.notice.reset();
    next.sent = false;
    publish(std::move(next));
    return true;
}

void ReprintsController::deselect()
{
    if (!state_.selected || !state_.authorising) return;
    ReprintsState next = state_;
    next.selected.reset();
    next.authorising = false;
    next.busy = false;
    publish(std::move(next));
}

QCoro::Task<> ReprintsController::reprint(QString supervisorCode, ReprintLabels labels)
{
    QPointer<ReprintsController> self(this);
    if (closed_ || !state_.selected || !state_.authorising) co_return;
    const ReprintRequest request = *state_.selected;
    ReprintsState printing = state_;
    // Cleared before the first wait, so a second reprint() or a late deselect() finds nothing to
    // do; busy stays set until the outcome is published.
    printing.authorising = false;
    publish(std::move(printing));

    // Borrowed before the first wait: the controller may be gone when it ends.
    ReprintsGateway& gateway = parts_.gateway;
    ReprintSlipPrinter& printer = parts_.printer;
    const auto slipPrinter = parts_.slipPrinter;
    const TerminalRegistration terminal = parts_.terminal;
    // An A4 receipt goes to the default printer, everything else to the terminal's slip printer.
    const bool a4 = request.kind == ReprintKind::debtorPayment && request.format == ReprintFormat::a4;
    std::optional<ReprintFailure> failure;
    try {
        std::optional<QString> printerName;
        if (!a4) printerName = co_await slipPrinter(terminal);
        if (!isLive(self)) co_return;
        QList<ReprintJob> jobs = co_await gateway.prepare(request, std::move(supervisorCode));
        // Closing up to this point keeps the jobs from the printer. Once printJobs() has begun,
        // closing only drops its result.
        if (!isLive(self)) co_return;
        co_await printer.printJobs(std::move(jobs), std::move(labels), printerName);
    } catch (const std::exception&) {
        failure = reprintFailureOf(std::current_exception());
    }
    if (!isLive(self)) co_return;
    ReprintsState next = state_;
    next.selected.reset();
    next.busy = false;
    next.failure = failure;
    next.notice.reset();
    next.sent = !failure;
    publish(std::move(next));
}

void ReprintsController::actionFailed()
{
    ReprintsState next = state_;
    next.selected.reset();
    next.busy = false;
    next.authorising = false;
    next.failure.reset();
    next.notice = ReprintNotice::unexpectedFault;
    next.sent = false;
    publish(std::move(next));
}

} // namespace valtora
