/*
 * Runs a sale on the till from the first scan to the printed receipt. The sale lives in one state
 * held by sale_: methods copy it, change the copy and publish it, using publishAndSave() where the
 * draft must follow. Cart steps that need a code check the cart before and after waiting for it.
 * Faults mostly become a LocalSalesFailure in the state. Card money is also kept in a journal;
 * initialize() brings back the draft and reads that journal, and neither post() nor startNewSale()
 * lets an open sale go while card money is unaccounted for.
 */
#include "features/sales/application/local_sales_controller.h"

#include "features/sales/application/card_tender_references.h"
#include "features/sales/application/credit_note_posting_plan.h"

#include "core/support/logging.h"
#include "features/sales/domain/local_sales_authoriser.h"
#include "features/sales/domain/local_sales_draft_store.h"
#include "features/sales/domain/local_sales_exception.h"
#include "features/sales/domain/local_sales_repository.h"
#include "features/sales/domain/payment_plan.h"
#include "features/sales/domain/receipts/credit_note_printer.h"
#include "features/sales/domain/sale_line_rules.h"
#include "features/sync/domain/external_sync_status.h"
#include "money/domain/card_payment_terminal.h"
#include "money/domain/card_terminal_exception.h"
#include "money/domain/credit_note_service.h"

#include <QRegularExpression>

namespace valtora {

namespace {

// Notes are compared by this key, so " cn7 " and "CN7" count as one note when the tenders of a
// sale are added up.
QString noteKey(const QString& reference)
{
    return reference.trimmed().toUpper();
}

// The clock gives UTC, while receipts and drafts set aside are stamped with the till's local time.
QDateTime localNow(const Clock& clock)
{
    return clock.nowUtc().toLocalTime();
}

} // namespace

// Members are built in the order of their declaration, and the later ones read parts_. It must
// therefore stay declared before sale_ and cards_, and sale_ before customerCreation_, which is
// handed it.
LocalSalesController::LocalSalesController(LocalSalesControllerParts parts, QObject* parent)
    : QObject(parent), parts_(std::move(parts)),
      sale_(LocalSalesState::initial(parts_.newUuid()), parts_.newUuid, parts_.draftStore, parts_.shift.shiftNo,
            parts_.registration.id, parts_.clock),
      customerCreation_(sale_, parts_.syncStatus),
      cards_(parts_.journal, parts_.cardTerminal, parts_.registration.id, parts_.shift.shiftNo)
{
    // Every state the keeper publishes reaches the screens through this one signal, so methods
    // here do not emit stateChanged themselves.
    connect(&sale_, &SaleStateKeeper::published, this, &LocalSalesController::stateChanged);
}

LocalSalesController::~LocalSalesController() = default;

// ---- Checks ---------------------------------------------------------------------------------

template <typename Answer> QCoro::Task<bool> LocalSalesController::passes(QCoro::Task<Answer> check)
{
    std::optional<LocalSalesFailure> failure;
    try {
        // A check says yes by not throwing; whatever it returns is dropped. Any exception becomes
        // a published failure, so callers only need to stop on false.
        co_await std::move(check);
    } catch (...) {
        failure = failureOf(std::current_exception());
    }
    if (!failure) co_return true;
    sale_.publishFailure(*failure);
    co_return false;
}

// Does the work of passes() for discounts, with one addition: a refusal because of the
// salesperson's limit also keeps that limit for the message.
QCoro::Task<bool> LocalSalesController::discountPasses(Decimal percentage, QString supervisorCode)
{
    // Cleared first, so a limit from an earlier refusal is not shown beside a different failure.
    refusedDiscountLimit_.reset();
    std::optional<LocalSalesFailure> failure;
    try {
        co_await parts_.repository.authoriseDiscount(percentage, supervisorCode);
    } catch (const SalespersonDiscountExceededException& exceeded) {
        // Kept before the failure is published, so that whoever hears of it can say the limit.
        refusedDiscountLimit_ = exceeded.limit();
        failure = LocalSalesFailure::salespersonDiscountExceeded;
    } catch (...) {
        failure = failureOf(std::current_exception());
    }
    if (!failure) co_return true;
    sale_.publishFailure(*failure);
    co_return false;
}

// The counterpart of passes() for rules that need no waiting: the rule throws to refuse, and the
// failure is published here.
bool LocalSalesController::rulePasses(const std::function<void()>& rule)
{
    try {
        rule();
        return true;
    } catch (...) {
        sale_.publishFailure(failureOf(std::current_exception()));
        return false;
    }
}

// Works on a copy of the state. If the change throws, only the failure is published, and lines,
// customer and tenders stay as they were.
void LocalSalesController::changeCart(const std::function<SaleCart(const SaleCart&)>& change)
{
    LocalSalesState next = sale_.state();
    try {
        SaleCart cart = change(SaleCart(next.lines, next.customer));
        next.lines = cart.lines();
        next.customer = cart.customer();
    } catch (...) {
        sale_.publishFailure(failureOf(std::current_exception()));
        return;
    }
    // The tenders were taken against the old total, so they go with any change to the cart. Since
    // they are dropped without a refund, every caller asks cartMayChange(true) first.
    next.payments.clear();
    next.failure.reset();
    sale_.publishAndSave(std::move(next));
}

// ---- Start --------------------------------------------------------------------------------------

QCoro::Task<> LocalSalesController::initialize()
{
    {
        // Published before the first wait, so the screen can show that the sale is loading.
        LocalSalesState loading = sale_.state();
        loading.isLoading = true;
        loading.failure.reset();
        sale_.publish(std::move(loading));
    }
    // Everything is read into locals first and published in one go further down. A fault halfway
    // through therefore never shows a sale with only part of its settings.
    std::optional<LocalSalesFailure> failure;
    TerminalSalesConfiguration configuration;
    QList<LocalPayType> payTypes;
    ExternalSyncState syncState = ExternalSyncState::notConfigured;
    std::optional<LocalSalesDraft> draft;
    // The draft's sale already stored: the till stopped between recording it and letting its draft go.
    std::optional<LocalPostedTransaction> recorded;
    bool unreadableDraft = false;
    try {
        configuration = co_await parts_.repository.loadConfiguration(parts_.registration);
        payTypes = co_await parts_.repository.loadPaymentTypes(parts_.registration);
        syncState = co_await parts_.syncStatus.currentState();
        // Only a draft that cannot be read is forgiven here. Any other fault, such as a store that
        // cannot be reached, goes to the outer handler and ends the start with a failure.
        try {
            draft = co_await parts_.draftStore.load(parts_.shift.shiftNo, parts_.registration.id);
        } catch (const LocalSalesDraftFormatException& e) {
            qCCritical(logging::localSales).noquote()
                << "The stored sale cannot be read; it is set aside and the sale starts empty." << e.what();
            // The flag carries the case out of the handler, because C++ does not allow co_await
            // inside a catch block.
            unreadableDraft = true;
        }
        if (draft) recorded = co_await parts_.repository.findRecorded(draft->transactionUuid);
        if (unreadableDraft) {
            const auto aside = co_await parts_.draftStore.setAside(parts_.shift.shiftNo, parts_.registration.id,
                                                                   localNow(parts_.clock));
            if (aside) qCWarning(logging::localSales).noquote() << "The unreadable sale is kept under" << *aside;
        }
    } catch (...) {
        failure = failureOf(std::current_exception());
    }
    // The draft is neither applied nor removed on this path, so a later initialize() can still
    // pick it up.
    if (failure) {
        LocalSalesState next = sale_.state();
        next.isLoading = false;
        next.failure = failure;
        sale_.publish(std::move(next));
        co_return;
    }
    LocalSalesState next = sale_.state();
    next.isLoading = false;
    next.configuration = configuration;
    next.payTypes = payTypes;
    next.syncState = syncState;
    next.failure.reset();
    // When the whole store had to be made anew, the cashier is told that the sale in progress is
    // gone rather than finding an empty screen.
    if (parts_.draftStore.takeLostOnOpen()) next.failure = LocalSalesFailure::unfinishedSaleLost;
    next.payments.clear();
    if (draft) {
        // Tenders are matched to today's pay types by id, so a type whose settings changed is used
        // as it is now. A tender whose type is gone is left out, unless a card was charged for it.
        for (const LocalSalePayment& payment : draft->payments) {
            const auto type = std::find_if(payTypes.begin(), payTypes.end(),
                                           [&](const LocalPayType& t) { return t.id == payment.payType.id; });
            LocalSalePayment kept = payment;
            // Worked out anew on each resume, so a type that is offered again clears a mark stored
            // earlier.
            kept.payTypeWithdrawn = false;
            if (type != payTypes.end()) {
                kept.payType = *type;
            } else if (payment.isApprovedTerminalCard()) {
                // The card was charged: dropping the tender would keep the money with no record. It
                // stays, under the pay type it was taken with, until it is refunded.
                qCWarning(logging::localSales)
                    << "A resumed card payment's pay type is no longer offered:" << payment.payType.id;
                kept.payTypeWithdrawn = true;
            } else {
                // No terminal approval stands behind this tender, so leaving it out loses no
                // record of a charged card.
                continue;
            }
            next.payments.append(kept);
        }
        next.lines = draft->lines;
        next.customer = draft->customer;
        next.salesperson = draft->salesperson;
        next.transactionUuid = draft->transactionUuid;
        // Duty-free details belong to branches without VAT and tax details to those with it. A
        // draft saved under the other setting must not bring back the wrong kind, so at most one
        // of the two survives.
        next.dutyFree = configuration.vatBranch ? std::nullopt : draft->dutyFree;
        next.taxDetails = configuration.vatBranch ? draft->taxDetails : std::nullopt;
        // A recorded sale comes back completed, never to be changed or refunded as if it were open;
        // its receipt was not printed yet (printing comes after the draft goes).
        next.posted = recorded;
        next.receiptPrintFailed = recorded.has_value();
    }
    // Published without saving, as the sale has just come from the draft. It comes before the
    // journal work below, so the cashier already sees the sale during those waits.
    sale_.publish(std::move(next));
    if (recorded) {
        qCWarning(logging::localSales).noquote()
            << "The sale" << sale_.state().transactionUuid << "was recorded as" << recorded->number
            << "before the till stopped; it is shown completed.";
        // Repeats the step of post() that the till did not finish: the draft is deleted and the
        // sale's money command ended.
        co_await endRecordedSale(sale_.state().transactionUuid, sale_.state().payments);
    }
    // A sale the till stopped in the middle of ending (recorded, or left for a new one) is no longer
    // on the screen: its money command is ended here, so that it does not hold the till for good.
    const std::optional<QString> unrecorded =
        co_await cards_.finishLeftSales(sale_.state().transactionUuid, [this](QString uuid) -> QCoro::Task<bool> {
            // A sale counts as recorded when the repository finds a transaction stored under its
            // UUID.
            co_return (co_await parts_.repository.findRecorded(std::move(uuid))).has_value();
        });
    // Such a sale never recorded still holds the customer's card money (its draft was lost or set
    // aside): the empty screen takes that sale up, so that the money is taken as its tender or given
    // back from here.
    if (unrecorded && !draft) {
        // Only the UUID is taken over, while lines and tenders stay empty. This is not done when a
        // draft was resumed, because that sale already holds the screen.
        LocalSalesState next = sale_.state();
        next.transactionUuid = *unrecorded;
        sale_.publish(std::move(next));
    }
    // A resumed sale brings back card money the terminal has not accounted for.
    co_await readUnaccountedCard();
}

// Finds card money the journal knows of for this sale that no tender carries, and shows it in the
// state. Until it is settled, post() and startNewSale() refuse to let the sale go.
QCoro::Task<> LocalSalesController::readUnaccountedCard()
{
    const QString uuid = sale_.state().transactionUuid;
    // Purchases that already stand as tenders are accounted for, so their ids are given to the
    // journal to be passed over.
    QSet<QString> tenderIds;
    for (const LocalSalePayment& payment : sale_.state().payments)
        if (payment.isApprovedTerminalCard()) tenderIds.insert(payment.cardEvidence->transactionId);
    std::optional<CardOperation> unaccounted;
    try {
        unaccounted = co_await cards_.unaccounted(uuid, tenderIds);
    } catch (const std::exception& e) {
        // The journal cannot be read: what was shown stands, and the next card step reads it again.
        qCCritical(logging::localSales).noquote() << "The sale's card money could not be read from the journal:" << e.what();
        co_return;
    }
    // The sale may have been closed or replaced during the wait, and the answer belongs only to
    // the sale that was asked about. An unchanged answer is not published again.
    if (sale_.isClosed() || sale_.state().transactionUuid != uuid || sale_.state().unaccountedCard == unaccounted)
        co_return;
    LocalSalesState next = sale_.state();
    next.unaccountedCard = std::move(unaccounted);
    sale_.publish(std::move(next));
}

QCoro::Task<> LocalSalesController::settleUnaccountedCard(QString supervisorCode, bool carriedOut)
{
    // Copied, because the state can change while the code is checked and the operation settled.
    // The supervisor's decision applies to the operation that was on the screen.
    const std::optional<CardOperation> held = sale_.state().unaccountedCard;
    if (sale_.postingRuns() || !held || isSettled(held->state)) co_return;
    if (!co_await passes(parts_.repository.authorise(PosFunction::reconcileShifts, supervisorCode))) co_return;
    const std::optional<QString> host =
        sale_.state().configuration ? sale_.state().configuration->paymentTerminalHost : std::nullopt;
    std::optional<LocalSalesFailure> failure;
    try {
        const CardOperation settled = co_await cards_.settleBySupervisor(*held, carriedOut, host);
        qCInfo(logging::localSales) << "A supervisor settled card operation" << settled.terminalTransactionId
                                    << "of the sale as" << toText(settled.state);
        // The id now stands for an approval, so it must not be used for another purchase.
        if (settled.state == CardOperationState::approved) approvedCardIds_.insert(settled.terminalTransactionId);
    } catch (...) {
        failure = failureOf(std::current_exception());
    }
    if (failure) sale_.publishFailure(*failure);
    // Read again after a failure too, so the screen shows what the journal holds and not what the
    // attempt was meant to do.
    co_await readUnaccountedCard();
}

// ---- Cart -------------------------------------------------------------------------------------

QCoro::Task<std::optional<LocalScanResult>> LocalSalesController::resolveScan(QString text)
{
    {
        // Removes the last failure before the lookup, so an old message does not stand beside a
        // new scan. The cart is not touched in this method: the answer is returned, and a line is
        // added by addResolvedScan(). An empty result comes with a published failure if the lookup
        // threw.
        LocalSalesState next = sale_.state();
        next.failure.reset();
        sale_.publish(std::move(next));
    }
    std::optional<LocalScanResult> result;
    std::optional<LocalSalesFailure> failure;
    try {
        result = co_await parts_.repository.resolveScan(text, parts_.registration);
    } catch (...) {
        failure = failureOf(std::current_exception());
    }
    if (failure) sale_.publishFailure(*failure);
    co_return result;
}

void LocalSalesController::addResolvedScan(const ScanAnswer& answer)
{
    // True is passed by the steps that clear the tenders, and false by those that leave them in
    // place.
    if (!sale_.cartMayChange(true)) return;
    try {
        const LocalSalesState& now = sale_.state();
        // After a posted sale the line starts the next one: the posted lines and customer are not its.
        const SaleCart cart = now.posted ? SaleCart() : SaleCart(now.lines, now.customer);
        // Without a loaded configuration the branch does not count as duty-free.
        const bool dutyFreeBranch = now.configuration && !now.configuration->vatBranch;
        // The line is built before the posted sale is left. If the scan is refused here, the
        // completed sale stays on the screen with the failure.
        SaleCart added = cart.withLine(answer, dutyFreeBranch);
        sale_.leavePostedSale();
        // Read again, because leavePostedSale() may have replaced the state that `now` refers to.
        LocalSalesState next = sale_.state();
        next.lines = added.lines();
        next.payments.clear();
        next.failure.reset();
        next.posted.reset();
        sale_.publishAndSave(std::move(next));
    } catch (...) {
        sale_.publishFailure(failureOf(std::current_exception()));
    }
}

// Faults pass to the caller and no failure is published, unlike the customer search below.
QCoro::Task<QList<LocalSaleProduct>> LocalSalesController::searchBarcodes(QString query)
{
    co_return co_await parts_.repository.searchBarcodes(query, parts_.registration);
}

QCoro::Task<> LocalSalesController::setQuantity(int index, Decimal quantity, QString supervisorCode)
{
    if (sale_.state().posted || index < 0 || index >= sale_.state().lines.size()) co_return;
    const LocalSaleLine line = sale_.state().lines[index];
    // The quantity is checked against the line before anything else, so a value that can never be
    // accepted does not cost a supervisor a code.
    if (!rulePasses([&] { SaleCart::requireQuantityChange(line, quantity); })) co_return;
    if (!sale_.cartMayChange(true)) co_return;
    if (!co_await passes(parts_.repository.authorise(PosFunction::changeCart, supervisorCode))) co_return;
    // The cart may have changed while the code was checked, so both conditions are tested again.
    // With three lines at the start and one removed meanwhile, index 2 would point past the end.
    if (!sale_.cartMayChange(true) || index >= sale_.state().lines.size()) co_return;
    changeCart([&](const SaleCart& cart) { return cart.withQuantity(index, quantity); });
}

// Follows the order of setQuantity(): range and cart first, then the code, then both again. An
// index out of range ends the step silently.
QCoro::Task<> LocalSalesController::removeLine(int index, QString supervisorCode)
{
    if (sale_.state().posted || index < 0 || index >= sale_.state().lines.size()) co_return;
    if (!sale_.cartMayChange(true)) co_return;
    if (!co_await passes(parts_.repository.authorise(PosFunction::changeCart, supervisorCode))) co_return;
    if (!sale_.cartMayChange(true) || index >= sale_.state().lines.size()) co_return;
    changeCart([&](const SaleCart& cart) { return cart.withoutLine(index); });
}

// Empties lines and tenders only. The customer, the salesperson and the sale's UUID stay, so this
// is still the same sale; startNewSale() is what replaces them.
QCoro::Task<> LocalSalesController::clearCart(QString supervisorCode)
{
    if (sale_.state().posted || sale_.state().lines.isEmpty()) co_return;
    if (!sale_.cartMayChange(true)) co_return;
    if (!co_await passes(parts_.repository.authorise(PosFunction::changeCart, supervisorCode))) co_return;
    if (!sale_.cartMayChange(true)) co_return;
    LocalSalesState next = sale_.state();
    next.lines.clear();
    next.payments.clear();
    next.failure.reset();
    sale_.publishAndSave(std::move(next));
}

// Asks for its own permission, restorePrice, and not the changeCart permission that quantities and
// removals use.
QCoro::Task<> LocalSalesController::restoreLinePrice(QString supervisorCode, int index)
{
    if (sale_.state().posted || index < 0 || index >= sale_.state().lines.size()) co_return;
    if (!sale_.cartMayChange(true)) co_return;
    if (!co_await passes(parts_.repository.authorise(PosFunction::restorePrice, supervisorCode))) co_return;
    if (!sale_.cartMayChange(true) || index >= sale_.state().lines.size()) co_return;
    changeCart([&](const SaleCart& cart) { return cart.withRestoredPrice(index); });
}

QCoro::Task<> LocalSalesController::applyLineDiscount(QString supervisorCode, int index, Decimal percentage)
{
    // A discount on a line that is not there is reported as a failure, whereas the quantity and
    // removal steps return without a word.
    if (sale_.state().posted || index < 0 || index >= sale_.state().lines.size()) {
        sale_.publishFailure(LocalSalesFailure::invalidCheckout);
        co_return;
    }
    // Refuses an impossible percentage before the supervisor's code is judged; whether the code
    // allows this percentage is decided by discountPasses().
    if (!rulePasses([&] { SaleCart::requireDiscount(percentage); })) co_return;
    if (!sale_.cartMayChange(true)) co_return;
    if (!co_await discountPasses(percentage, supervisorCode)) co_return;
    if (!sale_.cartMayChange(true) || index >= sale_.state().lines.size()) co_return;
    // The code goes into the cart along with the percentage, so the line carries who allowed it as
    // well as how much.
    changeCart([&](const SaleCart& cart) { return cart.withLineDiscount(index, percentage, supervisorCode); });
}

// Has the same order of checks as a line discount, but needs lines in the cart in place of a valid
// index.
QCoro::Task<> LocalSalesController::applySaleDiscount(QString supervisorCode, Decimal percentage)
{
    if (sale_.state().posted || sale_.state().lines.isEmpty()) {
        sale_.publishFailure(LocalSalesFailure::invalidCheckout);
        co_return;
    }
    if (!rulePasses([&] { SaleCart::requireDiscount(percentage); })) co_return;
    if (!sale_.cartMayChange(true)) co_return;
    if (!co_await discountPasses(percentage, supervisorCode)) co_return;
    if (!sale_.cartMayChange(true)) co_return;
    changeCart([&](const SaleCart& cart) { return cart.withSaleDiscount(percentage, supervisorCode); });
}

// ---- Customer and salesperson -----------------------------------------------------------------

void LocalSalesController::selectCustomer(std::optional<LocalCustomer> customer)
{
    if (!sale_.cartMayChange(true)) return;
    sale_.leavePostedSale();
    // Going through changeCart() means that a change of customer also drops the tenders. The
    // posted sale is left first, so the change starts from the state of the next sale. No customer
    // is passed as nullopt.
    changeCart([&](const SaleCart& cart) { return cart.forCustomer(customer); });
}

// An empty list means either no match or a failed search; only the published failure tells them
// apart. The cause of the fault is not kept, as every exception becomes customerLookupFailed.
QCoro::Task<QList<LocalCustomer>> LocalSalesController::searchCustomers(QString query)
{
    QList<LocalCustomer> found;
    bool ok = true;
    try {
        found = co_await parts_.repository.searchCustomers(query);
    } catch (...) {
        ok = false;
    }
    if (!ok) {
        sale_.publishFailure(LocalSalesFailure::customerLookupFailed);
        co_return QList<LocalCustomer>();
    }
    LocalSalesState next = sale_.state();
    next.failure.reset();
    sale_.publish(std::move(next));
    co_return found;
}

QCoro::Task<std::optional<LocalCustomer>> LocalSalesController::prepareCustomerForSale(LocalCustomer customer)
{
    std::optional<LocalCustomer> prepared;
    try {
        prepared = co_await parts_.repository.prepareCustomerForSale(customer, parts_.registration);
    } catch (...) {
        prepared.reset();
    }
    // A thrown fault and an empty answer are treated alike. On success the customer is only
    // returned; the sale gets it when selectCustomer() is called.
    if (!prepared) {
        sale_.publishFailure(LocalSalesFailure::customerLookupFailed);
        co_return std::nullopt;
    }
    LocalSalesState next = sale_.state();
    next.failure.reset();
    sale_.publish(std::move(next));
    co_return prepared;
}

QCoro::Task<std::optional<LocalCustomer>> LocalSalesController::createCustomer(LocalCustomerDraft draft)
{
    // The step given to run() owns copies of the draft and the registration and a pointer to the
    // repository, so it does not depend on the variables of this coroutine.
    LocalSalesRepository* repository = &parts_.repository;
    const TerminalRegistration registration = parts_.registration;
    co_return co_await customerCreation_.run(
        [repository, draft, registration] { return repository->createCustomer(draft, registration); });
}

QCoro::Task<std::optional<LocalCustomer>> LocalSalesController::retryCustomerSync()
{
    co_return co_await customerCreation_.retry();
}

QCoro::Task<std::optional<LocalSalesperson>> LocalSalesController::selectSalesperson(QString loginName)
{
    std::optional<LocalSalesperson> found;
    try {
        found = co_await parts_.repository.findSalesperson(loginName, parts_.registration);
    } catch (...) {
        // A failed lookup is treated like an unknown login, and no failure is published for it.
        found.reset();
    }
    // Asked after the lookup, so the answer holds for the moment of the change. The tenders stay,
    // as the salesperson does not alter the total.
    if (!sale_.cartMayChange(false)) co_return std::nullopt;
    sale_.leavePostedSale();
    LocalSalesState next = sale_.state();
    // An unknown login clears the salesperson chosen before, so the sale is not credited to
    // someone the cashier meant to replace.
    next.salesperson = found;
    next.failure.reset();
    sale_.publishAndSave(std::move(next));
    co_return found;
}

void LocalSalesController::setDutyFreeDetails(const ReceiptDutyFreeDetails& details)
{
    // Only a branch known to be without VAT takes these details, and only when complete; a
    // configuration not loaded yet is refused as well.
    if (!sale_.state().configuration || sale_.state().configuration->vatBranch || !details.isComplete()) {
        sale_.publishFailure(LocalSalesFailure::invalidCheckout);
        return;
    }
    if (!sale_.cartMayChange(false)) return;
    sale_.leavePostedSale();
    LocalSalesState next = sale_.state();
    next.dutyFree = details;
    next.failure.reset();
    sale_.publishAndSave(std::move(next));
}

void LocalSalesController::setTaxDetails(std::optional<ReceiptTaxDetails> details)
{
    // The mirror image of the duty-free check: this needs a loaded configuration with VAT.
    if (!sale_.state().configuration || !sale_.state().configuration->vatBranch) {
        sale_.publishFailure(LocalSalesFailure::invalidCheckout);
        return;
    }
    if (!sale_.cartMayChange(false)) return;
    sale_.leavePostedSale();
    LocalSalesState next = sale_.state();
    if (details) {
        details->passportNumber = details->passportNumber.trimmed();
        details->address = details->address.trimmed();
    }
    // Details left blank after trimming are stored as none, so a passport of spaces with no
    // address clears the entry. One of the two filled in is enough to keep it.
    if (!details || (details->passportNumber.isEmpty() && details->address.isEmpty())) {
        next.taxDetails.reset();
    } else {
        next.taxDetails = details;
    }
    next.failure.reset();
    sale_.publishAndSave(std::move(next));
}

// Runs before a tender is taken and again before posting. It passes at once for a VAT branch or
// without a configuration; otherwise the first line whose bill of entry is refused stops the check
// and publishes the failure.
bool LocalSalesController::validateDutyFreeBillOfEntry()
{
    if (!sale_.state().configuration || sale_.state().configuration->vatBranch) return true;
    return rulePasses([this] {
        for (const LocalSaleLine& line : sale_.state().lines)
            requireBillOfEntry(line.boeLine, line.boeRef);
    });
}

// ---- Tenders ----------------------------------------------------------------------------------

QCoro::Task<ValidatedCreditNote> LocalSalesController::validateCreditNote(QString number)
{
    // Faults reach the caller as exceptions and the state is left alone, so this can be used to
    // look at a note without taking a tender.
    co_return co_await parts_.creditNotes.lookup(number);
}

// Builds the tender in a local and adds it to the sale only after every check has passed and, for
// the terminal, the card was approved. Faults inside the try block share one exit, which also ends
// the wait shown on the screen.
QCoro::Task<> LocalSalesController::addPayment(Decimal amount, std::optional<CardCaptureMode> mode,
                                               LocalPayType payType, QString reference)
{
    if (sale_.postingRuns() || sale_.state().posted) co_return;
    if (!validateDutyFreeBillOfEntry()) co_return;
    if (amount.signum() <= 0) {
        sale_.publishFailure(LocalSalesFailure::invalidCheckout);
        co_return;
    }
    const bool card = payType.isCard();
    // A card without a stated mode goes to the terminal. For any other pay type the mode is
    // dropped, even if the caller gave one.
    const std::optional<CardCaptureMode> captureMode =
        card ? std::optional(mode.value_or(CardCaptureMode::terminal)) : std::nullopt;
    const bool onTerminal = captureMode == CardCaptureMode::terminal;
    {
        LocalSalesState next = sale_.state();
        // Only a terminal purchase marks the sale as posting, because it can wait a long time for
        // the customer. The wait shown carries the amount and the longest time it may last.
        next.isPosting = onTerminal;
        next.failure.reset();
        if (onTerminal)
            next.cardWait = CardTerminalWait{CardOperationKind::purchase, amount, QDeadlineTimer(cards_.longestWait())};
        sale_.publish(std::move(next));
    }
    std::optional<LocalSalesFailure> failure;
    bool unsettledCard = false;
    LocalSalePayment payment;
    try {
        const Decimal due = sale_.state().due();
        if (sale_.state().lines.isEmpty() || due.signum() <= 0) throw InvalidCheckoutException();
        if (payType.isCash) {
            // Cash may exceed what is due by at most the change limit. Any other tender must stay
            // within it: with 80.00 due, 80.01 on a card is refused.
            if (amount > due + PaymentRules::maxCashChange) throw CashOverTenderLimitException();
        } else if (amount > due) {
            throw InvalidCheckoutException();
        }
        std::optional<ValidatedCreditNote> note;
        const QString trimmed = reference.trimmed();
        if (payType.isCreditNote()) {
            if (trimmed.isEmpty()) throw InvalidCreditNoteException();
            const ValidatedCreditNote found = co_await parts_.creditNotes.lookup(trimmed);
            // Adds up what this sale already draws on the same note, since the ERP does not show
            // those tenders as spent yet. With a balance of 100 and 60 already tendered, another
            // 50 makes 110 and is refused.
            Decimal already;
            for (const LocalSalePayment& p : sale_.state().payments) {
                if (p.payType.isCreditNote() && noteKey(p.reference) == noteKey(trimmed)) already = already + p.amount;
            }
            if (found.used || found.balance < already + amount) throw InvalidCreditNoteException();
            note = found;
        }
        payment.payType = payType;
        payment.amount = amount;
        payment.reference = trimmed;
        payment.cardCaptureMode = captureMode;
        payment.creditNote = note;
        if (captureMode == CardCaptureMode::manual) {
            // Static, so the pattern is compiled once. A manual card needs exactly four digits as
            // its reference: "1234" passes, "123" and "12 34" do not.
            static const QRegularExpression fourDigits(QStringLiteral("^\\d{4}$"));
            if (!fourDigits.match(trimmed).hasMatch()) throw InvalidManualCardReferenceException();
        } else if (onTerminal) {
            if (!sale_.state().configuration || !sale_.state().configuration->paymentTerminalHost ||
                sale_.state().configuration->paymentTerminalHost->trimmed().isEmpty()) {
                throw CardTerminalException();
            }
            // The ids of the tenders held are given to the journal along with the approved ones,
            // so a charge already standing in the sale is not taken for a new tender.
            QSet<QString> tenderIds;
            for (const LocalSalePayment& held : sale_.state().payments) {
                if (held.cardEvidence) tenderIds.insert(held.cardEvidence->transactionId);
            }
            // Written to the journal before it is sent; the ids approved before a restart are there.
            const SaleCardOutcome outcome = co_await cards_.purchase(
                sale_.state().transactionUuid, amount, *sale_.state().configuration->paymentTerminalHost,
                static_cast<int>(sale_.state().payments.size()), tenderIds, approvedCardIds_);
            // The terminal could not say whether it took the money: that is not a decline.
            if (!isSettled(outcome.operation.state)) unsettledCard = true;
            // The flag above has to be set before this throw, because the handler reads it to tell
            // money still in doubt from a plain decline.
            if (!outcome.approved()) throw CardTerminalException();
            // Kept even when the tender is refunded later, so the id of a once approved purchase
            // is not sent again.
            approvedCardIds_.insert(outcome.operation.terminalTransactionId);
            // Money an earlier attempt took comes in with the amount it was taken for.
            payment.amount = outcome.operation.amount;
            payment.cardEvidence = outcome.evidence;
            // Replaces the reference typed by the cashier with the one built from the terminal's
            // evidence.
            payment.reference = card_tender::terminalReference(outcome.evidence);
        }
    } catch (...) {
        failure = unsettledCard ? LocalSalesFailure::cardMoneyUnaccounted : failureOf(std::current_exception());
    }
    // The state is read anew, because other steps may have published while this one waited for the
    // ERP or the terminal.
    LocalSalesState next = sale_.state();
    next.isPosting = false;
    next.cardWait.reset();
    if (failure) {
        next.failure = failure;
        sale_.publish(std::move(next));
    } else {
        next.payments.append(payment);
        next.failure.reset();
        // Saved at once, so a card that was charged is in the draft if the till stops before
        // posting.
        sale_.publishAndSave(std::move(next));
    }
    // An answer the terminal could not give leaves money to account for; a tender taken up settles it.
    if (onTerminal) co_await readUnaccountedCard();
}

void LocalSalesController::stopCardWait()
{
    // This only asks the journal to stop waiting. Clearing cardWait and publishing the outcome
    // stay with the purchase or refund that is under way. Without a wait on the screen nothing
    // happens.
    if (sale_.state().cardWait) cards_.stopWaiting();
}

QCoro::Task<> LocalSalesController::removePayment(int index)
{
    if (sale_.postingRuns() || sale_.state().posted || index < 0 || index >= sale_.state().payments.size()) co_return;
    // Copied before any wait, as the refund needs the tender's amount and evidence even if the
    // list changes meanwhile.
    const LocalSalePayment payment = sale_.state().payments[index];
    if (payment.isApprovedTerminalCard()) {
        // The money was taken on the card: it goes back on the card before the tender goes.
        {
            LocalSalesState next = sale_.state();
            next.isPosting = true;
            next.failure.reset();
            next.cardWait =
                CardTerminalWait{CardOperationKind::refund, payment.amount, QDeadlineTimer(cards_.longestWait())};
            sale_.publish(std::move(next));
        }
        bool refunded = false;
        try {
            const std::optional<QString> host =
                sale_.state().configuration ? sale_.state().configuration->paymentTerminalHost : std::nullopt;
            // Without a terminal to refund on, the step ends like a refused refund and the tender
            // stays.
            if (!host || host->trimmed().isEmpty()) throw CardTerminalException();
            // The refund names the purchase it takes back: the id that purchase was sent under, as the
            // terminal's evidence keeps it, not the tender's place in today's list.
            const QString purchaseId = payment.cardEvidence && !payment.cardEvidence->transactionId.isEmpty()
                                           ? payment.cardEvidence->transactionId
                                           : card_tender::paymentTransactionId(sale_.state().transactionUuid, index);
            // If the evidence holds no id, the purchase is named after the tender's place: index 0
            // gives the suffix P1.
            const SaleCardOutcome outcome =
                co_await cards_.refund(sale_.state().transactionUuid, purchaseId, payment.amount, *host);
            refunded = outcome.approved();
        } catch (...) {
            // An exception counts as not refunded. The tender then stays in the sale, so money
            // that may still be with the shop keeps its record.
            refunded = false;
        }
        LocalSalesState next = sale_.state();
        next.isPosting = false;
        next.cardWait.reset();
        if (!refunded) {
            next.failure = LocalSalesFailure::cardTerminal;
            sale_.publish(std::move(next));
        } else {
            // Looked up by value and not by index, because the list may have changed during the
            // refund. If the tender is already gone, nothing is erased.
            const auto at = std::find(next.payments.begin(), next.payments.end(), payment);
            if (at != next.payments.end()) next.payments.erase(at);
            next.failure.reset();
            sale_.publishAndSave(std::move(next));
        }
        // Done after both outcomes, since a refund without a clear answer can leave money that the
        // sale has to account for.
        co_await readUnaccountedCard();
        co_return;
    }
    // Tenders without a terminal approval leave at once, with no refund to wait for.
    LocalSalesState next = sale_.state();
    next.payments.removeAt(index);
    next.failure.reset();
    sale_.publishAndSave(std::move(next));
}

// ---- Posting ----------------------------------------------------------------------------------

QCoro::Task<> LocalSalesController::postInvoice(ReceiptLabels labels)
{
    co_await post(LocalTransactionKind::invoice, std::move(labels), std::nullopt);
}

QCoro::Task<> LocalSalesController::postLayby(ReceiptLabels labels)
{
    co_await post(LocalTransactionKind::layby, std::move(labels), std::nullopt);
}

QCoro::Task<> LocalSalesController::postDebtor(ReceiptLabels labels)
{
    co_await post(LocalTransactionKind::debtor, std::move(labels), std::nullopt);
}

QCoro::Task<> LocalSalesController::postQuotation(QString supervisorCode, ReceiptLabels labels)
{
    // The only kind that carries an authorisation code. The code travels inside the command and is
    // not checked in this controller.
    co_await post(LocalTransactionKind::quotation, std::move(labels), std::move(supervisorCode));
}

// Works in three stages: it checks, records the sale and then prints. A failure up to the
// recording leaves the sale open with its tenders, ready for another attempt. After the recording
// the sale stays posted, and trouble with the printer only sets receiptPrintFailed.
QCoro::Task<> LocalSalesController::post(LocalTransactionKind kind, ReceiptLabels labels,
                                         std::optional<QString> quotationCode)
{
    if (sale_.postingRuns() || sale_.state().posted) co_return;
    // Money the terminal may have moved for the sale is settled before anything records the sale.
    if (sale_.state().unaccountedCard) {
        sale_.publishFailure(LocalSalesFailure::cardMoneyUnaccounted);
        co_return;
    }
    // Only invoices and lay-bys carry tenders. Debtor sales and quotations are sent with an empty
    // list, which is why they are refused below while an approved card is held.
    const bool withTenders = kind == LocalTransactionKind::invoice || kind == LocalTransactionKind::layby;
    // A card the terminal approved leaves the sale only on a document that carries it, or refunded.
    if (!withTenders && sale_.state().holdsApprovedTerminalCard()) {
        sale_.publishFailure(LocalSalesFailure::cardPaymentOnDebtorOrQuotation);
        co_return;
    }
    // A card under a pay type no longer offered cannot be posted as a tender; it first has to be
    // refunded through removePayment().
    if (withTenders && sale_.state().holdsWithdrawnCard()) {
        sale_.publishFailure(LocalSalesFailure::withdrawnCardPayment);
        co_return;
    }
    if (!validateDutyFreeBillOfEntry()) co_return;
    // Set before the first wait, so a second posting, a new tender or a new sale is refused while
    // this one runs. Both exits below have to clear it again.
    sale_.setPostingRuns(true);
    {
        LocalSalesState next = sale_.state();
        next.isPosting = true;
        next.failure.reset();
        next.receiptPrintFailed = false;
        sale_.publish(std::move(next));
    }
    std::optional<LocalSalesFailure> failure;
    CreditNotePostingPlan plan;
    LocalCheckoutCommand command;
    LocalPostedTransaction posted;
    try {
        // Debtor sales and quotations carry no tenders, so their notes are neither checked nor
        // given slips.
        if (withTenders) {
            // The notes are looked up again here because they may have been spent elsewhere since
            // the tender was added. It throws on a bad note, so nothing is recorded then.
            plan = co_await CreditNotePostingPlan::refresh(parts_.creditNotes, sale_.state().payments,
                                                           sale_.state().configuration, labels, parts_.clock);
        }
        command.kind = kind;
        // A failed attempt leaves the UUID in the state, so the next attempt carries the same one.
        // It is also the key by which initialize() finds a sale that was recorded before the till
        // stopped.
        command.transactionUuid = sale_.state().transactionUuid;
        command.registration = parts_.registration;
        command.employee = parts_.employee;
        command.shift = parts_.shift;
        command.lines = sale_.state().lines;
        command.customer = sale_.state().customer;
        // Taken from the plan and not from the state, as the plan's credit-note tenders carry the
        // notes confirmed just now.
        command.payments = withTenders ? plan.payments : QList<LocalSalePayment>();
        command.quotationAuthorisationCode = quotationCode;
        command.salesperson = sale_.state().salesperson;
        command.dutyFree = sale_.state().dutyFree;
        command.taxDetails = sale_.state().taxDetails;
        posted = co_await parts_.repository.post(command);
    } catch (...) {
        failure = failureOf(std::current_exception());
    }
    // The draft and the money journal are not touched on this path, so the sale can be changed or
    // posted again.
    if (failure) {
        sale_.setPostingRuns(false);
        LocalSalesState next = sale_.state();
        next.isPosting = false;
        next.failure = failure;
        sale_.publish(std::move(next));
        co_return;
    }
    // Done before printing, so a slow or failing printer cannot keep the draft of a recorded sale
    // alive.
    co_await endRecordedSale(command.transactionUuid, command.payments);

    bool printFailed = false;
    try {
        if (!sale_.state().configuration) throw SalesConfigurationException();
        ReceiptDocument receipt;
        receipt.transaction = posted;
        receipt.configuration = *sale_.state().configuration;
        // The receipt names the chosen salesperson only if the configuration uses one; otherwise,
        // or with none chosen, it names the employee at the till.
        receipt.loginName = sale_.state().configuration->useSalesperson && sale_.state().salesperson
                                ? sale_.state().salesperson->displayName
                                : parts_.employee.displayName;
        receipt.customer = sale_.state().customer;
        receipt.lines = sale_.state().lines;
        receipt.payments = withTenders ? plan.payments : QList<LocalSalePayment>();
        receipt.date = localNow(parts_.clock);
        receipt.labels = labels;
        receipt.dutyFree = sale_.state().dutyFree;
        receipt.taxDetails = sale_.state().taxDetails;
        co_await parts_.receiptPrinter.printReceipt(receipt, parts_.confirmNextReceipt);
    } catch (const std::exception& e) {
        // From here on the sale is recorded, so a fault is logged and marked but does not undo or
        // repeat the posting.
        qCWarning(logging::localSales).noquote() << "The receipt of a posted sale was not printed:" << e.what();
        printFailed = true;
    }
    // Each slip has its own handler, so one that fails does not stop the next, and the slips are
    // tried even when the receipt was not printed.
    for (const CreditNotePrintDocument& slip : plan.creditNoteSlips) {
        try {
            co_await parts_.creditNotePrinter.printCreditNote(slip);
        } catch (const std::exception& e) {
            qCWarning(logging::localSales).noquote() << "A credit note slip was not printed:" << e.what();
            printFailed = true;
        }
    }
    sale_.setPostingRuns(false);
    LocalSalesState next = sale_.state();
    next.isPosting = false;
    // The sale appears as completed only now, after the printing attempts, so receiptPrintFailed
    // is already final when the screen sees it.
    next.posted = posted;
    next.receiptPrintFailed = printFailed;
    next.failure.reset();
    sale_.publish(std::move(next));
}

// Called by post() and by a start that finds its sale already recorded. The draft goes first and
// the journal's command second.
QCoro::Task<> LocalSalesController::endRecordedSale(QString transactionUuid, QList<LocalSalePayment> tenders)
{
    sale_.drafts().remove();
    // Waits until the delete has really run. If the till stops after this, the money command is
    // still open and the next start ends it through finishLeftSales(). If it stops before, the
    // draft leads initialize() to the recorded sale.
    co_await sale_.drafts().drain();
    // Names the card purchases the recorded document carries, so the journal can tell them from
    // money still open. For a debtor sale or quotation the set is empty.
    QSet<QString> carried;
    for (const LocalSalePayment& payment : tenders)
        if (payment.isApprovedTerminalCard()) carried.insert(payment.cardEvidence->transactionId);
    co_await cards_.finish(std::move(transactionUuid), std::move(carried));
}

void LocalSalesController::startNewSale()
{
    if (sale_.postingRuns()) return;
    // A posted sale may be left with its card tenders, since the document carries them. An open
    // one would lose the record of the charge, so the card has to be refunded or the sale posted
    // first.
    if (!sale_.state().posted && sale_.state().holdsApprovedTerminalCard()) {
        sale_.publishFailure(LocalSalesFailure::cardPaymentHeld);
        return;
    }
    if (!sale_.state().posted && sale_.state().unaccountedCard) {
        sale_.publishFailure(LocalSalesFailure::cardMoneyUnaccounted);
        return;
    }
    // A sale left unposted holds no approved card tender (above): its money command is done unless
    // the journal still holds money of it. Queued after the draft's delete, so close() waits for it.
    const bool leftUnposted = !sale_.state().posted;
    // Read before the new UUID takes its place, as the journal has to be told about the sale being
    // left.
    const QString leftUuid = sale_.state().transactionUuid;
    LocalSalesState next = sale_.state();
    // Clears what belongs to one sale. Configuration, pay types and sync state belong to the till
    // and are carried over in the copy.
    next.transactionUuid = parts_.newUuid();
    next.lines.clear();
    next.payments.clear();
    next.customer.reset();
    next.salesperson.reset();
    next.dutyFree.reset();
    next.taxDetails.reset();
    next.failure.reset();
    next.posted.reset();
    next.receiptPrintFailed = false;
    next.unaccountedCard.reset();
    sale_.publish(std::move(next));
    sale_.drafts().remove();
    if (leftUnposted) {
        // The queued step runs later, so it captures the journal's address and plain values, and
        // neither this controller nor the state, which already describes the next sale by then.
        MoneyJournal* journal = &parts_.journal;
        const qint64 terminalId = parts_.registration.id;
        // The empty set says that no document carries a card purchase of this sale.
        sale_.drafts().queue().enqueue(
            [journal, terminalId, leftUuid] { return SaleCardJournal::finishSale(journal, terminalId, leftUuid, {}); });
    }
}

QCoro::Task<> LocalSalesController::close()
{
    co_await sale_.close();
}

} // namespace valtora
