/*
 * Moves the label screen from one state to the next: each step copies state_, changes the copy and
 * hands it to publish(), which stores it and tells the listeners. Steps that wait for the
 * repository or the printer copy state_ again afterwards, so edits made meanwhile are kept. The
 * busy flag keeps add(), clear() and checkPrint() from starting during another step. A print takes
 * two calls: checkPrint() stores the checked settings, and print() uses them up, whether it gets a
 * code or not.
 */
#include "features/barcodes/application/print_barcodes_controller.h"

#include <algorithm>

namespace valtora {

namespace {

// Queues one copy more of the product, or the product with one copy. False, and nothing changes,
// when the product is new and the queue already holds as many products as a job may.
bool queueProduct(QList<BarcodeQueueEntry>& queue, const BarcodeProduct& product)
{
    const auto queued = std::find_if(queue.begin(), queue.end(),
                                     [&](const BarcodeQueueEntry& entry) { return entry.product.id == product.id; });
    // Products are matched by id, so a second EAN of the same product raises the same entry. The
    // entry keeps its place but takes the newly read product data. Copies typed as 0 become 1, and
    // an entry already at the maximum stays there and still counts as queued.
    if (queued != queue.end()) {
        *queued = BarcodeQueueEntry{product, std::clamp(queued->copies + 1, 1, barcode_limits::maxCopies)};
        return true;
    }
    if (queue.size() >= barcode_limits::maxEntries) return false;
    queue.append(BarcodeQueueEntry{product, 1});
    return true;
}

// The notices of a step that has just come to `failure` (none: it went through without a print).
void setNotices(PrintBarcodesState& state, std::optional<PrintBarcodesFailure> failure, bool printed = false)
{
    state.failure = std::move(failure);
    state.unexpectedFailure.clear();
    state.printed = printed;
}

} // namespace

// Rethrows the exception being handled in order to sort it by type, so the catch blocks below can
// share one line. With no exception in flight, the bare throw would end the program.
PrintBarcodesFailure PrintBarcodesFailure::current()
{
    try {
        throw;
    } catch (const BarcodeException& refused) {
        return {refused.failure()};
    } catch (...) {
        return {};
    }
}

PrintBarcodesController::PrintBarcodesController(PrintBarcodesControllerParts parts, QObject* parent)
    : QObject(parent), parts_(std::move(parts))
{
}

PrintBarcodesController::~PrintBarcodesController() = default;

// Only sets the flag. A step that is waiting finds it through isLive() when it resumes.
void PrintBarcodesController::close()
{
    closed_ = true;
}

void PrintBarcodesController::publish(PrintBarcodesState next)
{
    if (closed_) return;
    // Stored before the signal, so a slot that calls state() sees the new state.
    state_ = std::move(next);
    emit stateChanged(state_);
}

// ---- Settings and queue ---------------------------------------------------------------------------

QCoro::Task<> PrintBarcodesController::load()
{
    // Lives in the coroutine's own frame, so it can still be asked after the controller is
    // deleted. No member may be touched after a co_await until isLive(self) has said yes.
    QPointer<PrintBarcodesController> self(this);
    if (closed_) co_return;
    std::optional<BarcodeLabelSettings> settings;
    std::optional<PrintBarcodesFailure> failure;
    try {
        settings = co_await parts_.repository.loadSettings(parts_.terminal);
    } catch (...) {
        failure = PrintBarcodesFailure::current();
    }
    if (!isLive(self)) co_return;
    PrintBarcodesState next = state_;
    // A failed load leaves the settings as they were. Since busy starts as true, this step's end
    // is also what first lets add() through.
    if (settings) next.settings = settings;
    setNotices(next, failure);
    next.busy = false;
    publish(std::move(next));
}

QCoro::Task<> PrintBarcodesController::add(QString ean)
{
    QPointer<PrintBarcodesController> self(this);
    if (closed_ || state_.busy) co_return;
    PrintBarcodesState looking = state_;
    setNotices(looking, std::nullopt);
    // Copied here because the lookup below moves the text away.
    looking.lookingUp = ean;
    looking.busy = true;
    publish(std::move(looking));

    std::optional<BarcodeProduct> product;
    std::optional<PrintBarcodesFailure> failure;
    try {
        product = co_await parts_.repository.findByEan(std::move(ean));
        product->validate();
    } catch (...) {
        // A product that was found but failed validate() is still held at this point; without the
        // reset it would be queued below.
        product.reset();
        failure = PrintBarcodesFailure::current();
    }
    if (!isLive(self)) co_return;
    // Taken anew, not from the copy made before the lookup: setCopies() and remove() work while
    // busy, and an entry removed meanwhile would otherwise come back.
    PrintBarcodesState next = state_;
    if (product && !queueProduct(next.queue, *product)) failure = PrintBarcodesFailure{BarcodeFailure::invalidQueue};
    setNotices(next, failure);
    next.lookingUp.reset();
    next.busy = false;
    publish(std::move(next));
}

void PrintBarcodesController::setCopies(qint64 productId, int copies)
{
    // An edit of the queue keeps the error as it stands; only the word of the last print goes.
    PrintBarcodesState next = state_;
    // The number is stored unchecked, and an id that is not in the queue changes no entry.
    for (BarcodeQueueEntry& entry : next.queue) {
        if (entry.product.id == productId) entry.copies = copies;
    }
    next.printed = false;
    publish(std::move(next));
}

void PrintBarcodesController::remove(qint64 productId)
{
    PrintBarcodesState next = state_;
    next.queue.removeIf([productId](const BarcodeQueueEntry& entry) { return entry.product.id == productId; });
    next.printed = false;
    publish(std::move(next));
}

void PrintBarcodesController::clear()
{
    if (state_.busy) return;
    PrintBarcodesState next = state_;
    next.queue.clear();
    setNotices(next, std::nullopt);
    publish(std::move(next));
}

// ---- Printing -------------------------------------------------------------------------------------

bool PrintBarcodesController::checkPrint(BarcodeLabelSettings typed)
{
    if (closed_ || state_.busy || state_.queue.isEmpty()) return false;
    std::optional<PrintBarcodesFailure> refused;
    try {
        // The settings are checked first, so when both are wrong the failure shown is that of the
        // settings.
        typed.validate();
        validateBarcodeQueue(state_.queue);
    } catch (...) {
        refused = PrintBarcodesFailure::current();
    }
    PrintBarcodesState next = state_;
    setNotices(next, refused);
    if (!refused) {
        // From here the screen stays busy until print() is called, so a caller that got true must
        // call it even when the supervisor cancels, with no code.
        next.awaitingCode = std::move(typed);
        next.busy = true;
    }
    publish(std::move(next));
    return !refused;
}

QCoro::Task<> PrintBarcodesController::print(std::optional<QString> code, BarcodePriceMode mode, QString jobName)
{
    QPointer<PrintBarcodesController> self(this);
    if (closed_ || !state_.awaitingCode) co_return;
    PrintBarcodesState printing = state_;
    // Copied before the reset below destroys the original. Since awaitingCode is emptied before
    // the first wait, a second call to print() finds nothing to do.
    const BarcodeLabelSettings settings = *printing.awaitingCode;
    printing.awaitingCode.reset();
    if (!code) {
        // Cancelled: nothing is said and everything is kept.
        printing.busy = false;
        publish(std::move(printing));
        co_return;
    }
    publish(std::move(printing));

    std::optional<PrintBarcodesFailure> failure;
    try {
        BarcodePrintJob job =
            co_await parts_.repository.prepare(std::move(*code), state_.queue, mode, settings, parts_.terminal);
        // Labels are never sent for a screen that has gone meanwhile.
        if (!isLive(self)) co_return;
        // Once this has started, close() no longer stops the labels; only the result is dropped.
        // Returning without an exception counts as printed.
        co_await parts_.printer.printLabels(std::move(job), std::move(jobName));
    } catch (...) {
        failure = PrintBarcodesFailure::current();
    }
    if (!isLive(self)) co_return;
    PrintBarcodesState next = state_;
    // Read before failure is moved away in the next call, where the order in which arguments are
    // evaluated is not fixed.
    const bool printed = !failure;
    setNotices(next, std::move(failure), printed);
    next.busy = false;
    publish(std::move(next));
}

void PrintBarcodesController::actionFailed(QString text)
{
    PrintBarcodesState next = state_;
    setNotices(next, std::nullopt);
    // Must follow setNotices(), which empties this text.
    next.unexpectedFailure = std::move(text);
    next.lookingUp.reset();
    // Drops a print that was waiting for its code, so a late print() does nothing. The queue and
    // the loaded settings are kept.
    next.awaitingCode.reset();
    next.busy = false;
    publish(std::move(next));
}

} // namespace valtora
