/*
 * Takes a debtor return from a checked command to a recorded and refreshed result. processReturn
 * validates, then admits complete to progress_ under the trimmed transaction UUID together with a
 * signature of the request. complete runs postAndSave, or recoverAndSave when an earlier post
 * ended unknown, behind the synchronisation guard, and both finish in savePosted before the
 * refresh port is called. The entries in progress_ and unknown_ decide where a repeated call picks
 * up, so each must be written as soon as its stage has succeeded and before the next one can fail.
 */
#include "features/transactions/application/debtor_return_workflow.h"

#include "features/sync/domain/external_sync_status.h"
#include "features/sync/domain/till_sync.h"
#include "features/transactions/domain/local_transaction_repository.h"

#include <QCoro/QCoroSignal>
#include <QObject>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <algorithm>

namespace valtora {

using json = nlohmann::ordered_json;

namespace {

// Blanks around the type and its case do not matter: " drs " is accepted, "DRS2" is not.
bool isDebtorType(const QString& type)
{
    return type.trimmed().toUpper() == QLatin1String("DRS");
}

// One and the same exception for every mismatch, so the caller learns that the selection was
// refused but not by which check. As it never returns, the checks below can use it like a throw.
[[noreturn]] void refuseSelection()
{
    throw InvalidReturnException(QStringLiteral("debtor_return.selection"),
                                 QStringLiteral("positive quantity within selected invoice lines"),
                                 QStringLiteral("invalid return selection"));
}

// The lines of the invoice that the command selects, in the invoice's order.
QList<ReturnInvoiceLine> selectedLines(const ReturnCommand& command, const ReturnInvoice& invoice)
{
    QList<ReturnInvoiceLine> lines;
    // An id that is on no line of the invoice simply drops out here; validateCommand notices it by
    // comparing the counts.
    for (const ReturnInvoiceLine& line : invoice.lines) {
        if (command.selectedLineIds.contains(line.lineId)) lines.append(line);
    }
    return lines;
}

} // namespace

OnlineDebtorReturnWorkflow::OnlineDebtorReturnWorkflow(LocalTransactionRepository& repository,
                                                       ExternalSyncStatusPort& status, ReturnGateway& gateway,
                                                       DebtorReturnRefreshPort& refresh, TillSync& sync)
    : repository_(repository), status_(status), gateway_(gateway), refresh_(refresh), sync_(sync)
{
}

OnlineDebtorReturnWorkflow::~OnlineDebtorReturnWorkflow() = default;

QCoro::Task<void> OnlineDebtorReturnWorkflow::requireOnline()
{
    // Every state but online throws. The state is read once, at this moment, so each operation
    // that goes to the ERP asks again.
    if (co_await status_.currentState() != ExternalSyncState::online) throw DebtorReturnRequiresOnlineException();
}

void OnlineDebtorReturnWorkflow::validateInvoice(const ReturnInvoice& invoice)
{
    if (!isDebtorType(invoice.invoiceType) || invoice.invoiceId <= 0 || invoice.customerId <= 0) {
        throw InvalidReturnException(QStringLiteral("debtor_invoice"),
                                     QStringLiteral("online DRS invoice with customer"),
                                     QStringLiteral("invalid invoice"));
    }
}

void OnlineDebtorReturnWorkflow::validateCommand(const ReturnCommand& command, const ReturnInvoice& invoice)
{
    // The UUID is trimmed before the test because its trimmed form becomes the key of every
    // progress entry; one made of blanks would otherwise turn into an empty key.
    if (command.disposition != ReturnDisposition::debtorReturn || command.originalInvoiceId != invoice.invoiceId ||
        command.transactionUuid.trimmed().isEmpty() || command.authorisationCode.trimmed().isEmpty() ||
        command.selectedLineIds.empty()) {
        refuseSelection();
    }
    const QList<ReturnInvoiceLine> lines = selectedLines(command, invoice);
    if (static_cast<std::size_t>(lines.size()) != command.selectedLineIds.size()) refuseSelection();
    for (const ReturnInvoiceLine& line : lines) {
        const Decimal q = command.returnQuantity.value_or(line.quantity);
        // The quantity may have at most two decimals: 1.25 equals its rounded value and passes,
        // 1.255 does not. The line's own quantity must be above zero because provisionalResult
        // divides by it.
        if (line.originalInvoiceDetNo.trimmed().isEmpty() || line.quantity <= Decimal() ||
            line.lineTotalAt <= Decimal() || q.roundedHalfAwayFromZero(2) != q) {
            refuseSelection();
        }
        // The one quantity has to fit every selected line: returning 3 from lines of 5 and 2 fails
        // on the second. Without a returnQuantity q is the line's own quantity, already known to
        // be positive.
        if (command.returnQuantity && (q <= Decimal() || q > line.quantity)) refuseSelection();
    }
}

void OnlineDebtorReturnWorkflow::validateSnapshotCustomer(const ReturnInvoice& invoice, const ReturnResult& result)
{
    // Read as the gateway's check of the snapshot reads it, so that what the ERP posted for this
    // customer is recorded, whether the id comes as a number or as its text.
    if (result.postedCustomerId() != std::optional<qint64>(invoice.customerId) || invoice.customerId <= 0) {
        throw InvalidReturnException(QStringLiteral("snapshot.customer_id"), QStringLiteral("original debtor customer"),
                                     QStringLiteral("different customer"));
    }
}

QString OnlineDebtorReturnWorkflow::signature(const ReturnInvoice& invoice, const ReturnCommand& command)
{
    QStringList ids;
    // std::set keeps the ids ascending.
    for (const qint64 id : command.selectedLineIds)
        ids.append(QString::number(id));
    // A quantity without a finite decimal form is cut to 12 places, one third to 0.333333333333,
    // so that equal quantities give equal text. "null" marks a return of whole lines.
    const QString quantity = command.returnQuantity
                                 ? QString::fromStdString(command.returnQuantity->isTerminating()
                                                              ? command.returnQuantity->toString()
                                                              : command.returnQuantity->truncated(12).toString())
                                 : QStringLiteral("null");
    return QStringList{invoice.originalInvoiceNo,
                       QString::number(invoice.customerId),
                       QString::number(invoice.branchId),
                       QString::number(command.terminal.id),
                       QString::number(command.terminal.branchId),
                       QString::number(command.employee.id),
                       command.shift.shiftNo,
                       quantity,
                       ids.join(QLatin1Char(','))}
        .join(QLatin1Char('|'));
}

ReturnResult OnlineDebtorReturnWorkflow::provisionalResult(const ReturnInvoice& invoice, const ReturnCommand& numbered)
{
    Decimal total;
    for (const ReturnInvoiceLine& line : selectedLines(numbered, invoice)) {
        const Decimal q = numbered.returnQuantity.value_or(line.quantity);
        // Multiplying before dividing keeps the cut at 12 places far below a cent. For a line of 3
        // totalling 10.00, returning 2 gives 20 / 3 = 6.666666666666, which becomes 6.67;
        // returning all 3 gives exactly 10.00.
        total = total + (line.lineTotalAt * q).divideExactOrCut(line.quantity, 12).roundedHalfAwayFromZero(2);
    }
    ReturnResult result;
    result.invoiceNo = numbered.returnInvoiceNo.value_or(QString());
    result.source = ReturnSource::online;
    result.totalAt = total.roundedHalfAwayFromZero(2);
    return result;
}

QCoro::Task<std::optional<ReturnInvoice>> OnlineDebtorReturnWorkflow::findReturnInvoice(QString invoiceNo)
{
    co_await requireOnline();
    std::optional<ReturnInvoice> found = co_await gateway_.findReturnInvoice(invoiceNo.trimmed());
    // An unknown number comes back as an empty optional, while an invoice that was found but is no
    // usable debtor invoice throws.
    if (found) validateInvoice(*found);
    co_return found;
}

QCoro::Task<void> OnlineDebtorReturnWorkflow::authoriseReturn(ReturnInvoice invoice, QString supervisorCode)
{
    co_await requireOnline();
    // Checked before the code goes out, so no supervisor is asked to approve an invoice that
    // processReturn would refuse.
    validateInvoice(invoice);
    co_await gateway_.authoriseReturn(std::move(supervisorCode));
}

QCoro::Task<ReturnResult> OnlineDebtorReturnWorkflow::processReturn(ReturnCommand command, ReturnInvoice invoice)
{
    // Both checks throw before a key exists, so a refused command leaves no trace in progress_ and
    // may be corrected under the same UUID.
    validateInvoice(invoice);
    validateCommand(command, invoice);
    const QString key = command.transactionUuid.trimmed();
    const QString requested = signature(invoice, command);
    // The work starts a member coroutine that takes its values as parameters.
    co_return co_await progress_.admitAndRun(
        key, requested, [this, key, command, invoice]() { return complete(key, command, invoice); });
}

QCoro::Task<ReturnResult> OnlineDebtorReturnWorkflow::complete(QString key, ReturnCommand command,
                                                               ReturnInvoice invoice)
{
    co_await requireOnline();
    // Handing in a finished return again gives back the stored result without another post,
    // recording or refresh. The online check above still applies to it.
    if (progress_.refreshed.contains(key)) {
        ReturnResult done = progress_.saved.value(key);
        co_return done;
    }
    // Once the return is recorded, a retry skips the synchronisation and the guard and goes
    // straight to the refresh.
    if (!progress_.saved.contains(key)) {
        const SyncTerminal terminal{command.terminal.branchId, command.terminal.id};
        // Needed only while nothing may have reached the ERP yet. After a post that surely failed
        // the key is in neither collection, so the next attempt refreshes the customer again.
        if (!progress_.posted.contains(key) && !unknown_.contains(key))
            co_await sync_.refreshCustomer(terminal, invoice.customerId);
        const bool recovering = unknown_.contains(key);
        // The action only starts a member coroutine that takes its values as parameters.
        std::function<QCoro::Task<ReturnResult>()> action = [this, key, command, invoice, recovering]() {
            return recovering ? recoverAndSave(key, invoice) : postAndSave(key, command, invoice);
        };
        progress_.saved.insert(key, co_await afterUpload<ReturnResult>(sync_, terminal, std::move(action)));
    }

    const ReturnResult saved = progress_.saved.value(key);
    try {
        // If this fails, saved keeps its entry and refreshed gets none, so the next call repeats
        // the refresh alone. The exception carries the recorded result, which tells the caller
        // that the return itself stands.
        co_await refresh_.refreshAfterReturn(progress_.numbered.value(key), invoice, saved);
    } catch (...) {
        throw OnlineReturnPersistenceException(saved, currentReturnFailureCause(), ReturnFailureStage::refresh);
    }
    progress_.refreshed.insert(key);
    co_return saved;
}

QCoro::Task<ReturnResult> OnlineDebtorReturnWorkflow::postAndSave(QString key, ReturnCommand command,
                                                                  ReturnInvoice invoice)
{
    // True on a retry whose post succeeded but whose download or recording did not: it continues
    // at the download below.
    if (!progress_.posted.contains(key)) {
        // Runs before a number is reserved, so a return that is not ready uses none up. What it
        // throws passes on unwrapped.
        repository_.requireDebtorReturnReady(invoice, command);
        // A number is reserved only if none was handed in and none is left from an earlier
        // attempt; repeated posts therefore go out under one number.
        if (!progress_.keepHandedInNumber(key, command) && !progress_.numbered.contains(key)) {
            std::optional<QString> number;
            try {
                number = co_await repository_.reserveReturnInvoiceNumber(command);
            } catch (...) {
                throw ReturnOperationException(ReturnFailureStage::reserveNumber, currentReturnFailureCause(),
                                               std::nullopt);
            }
            progress_.numbered.insert(key, command.copyWith(*number, command.selectedLineIds));
        }
        const ReturnCommand numbered = progress_.numbered.value(key);
        // Has to exist before the post: if the outcome turns out unknown, recoverAndSave has no
        // ERP answer and reads the posted return with this result instead.
        if (!progress_.provisional.contains(key))
            progress_.provisional.insert(key, provisionalResult(invoice, numbered));

        std::optional<ReturnResult> accepted;
        try {
            accepted = co_await gateway_.processReturn(numbered, invoice);
        } catch (const DebtorReturnOutcomeUnknownException& e) {
            // The request may have been posted: from now on only the posted return settles it.
            unknown_.keepCurrent(key);
            if (!e.returnInvoiceNo().isEmpty() && e.returnInvoiceNo() != numbered.returnInvoiceNo) {
                // The ERP holds the UUID under another number (reserved by an earlier start that
                // was stopped before it kept it): that is the number the posted return is read by.
                progress_.numbered.insert(key, numbered.copyWith(e.returnInvoiceNo(), numbered.selectedLineIds));
                // The result carries the invoice number, so it is built again to match the new
                // one; its total stays the same.
                progress_.provisional.insert(key, provisionalResult(invoice, progress_.numbered.value(key)));
            }
            throw;
        } catch (...) {
            // Nothing was posted: a later call posts again under the same number.
            throw ReturnOperationException(ReturnFailureStage::onlinePost, currentReturnFailureCause(),
                                           numbered.returnInvoiceNo);
        }
        // Noted before the download starts, so that a failed download can never lead to a second
        // post.
        progress_.posted.insert(key, *accepted);
    }

    const ReturnCommand numbered = progress_.numbered.value(key);
    const ReturnResult posted = progress_.posted.value(key);
    std::optional<ReturnResult> downloaded;
    try {
        // From here on the ERP holds the return. A failed download and a snapshot for another
        // customer both end in the persistence exception with the posted result, not in a failed
        // post.
        downloaded = co_await gateway_.loadPostedReturn(numbered, posted);
        validateSnapshotCustomer(invoice, *downloaded);
    } catch (...) {
        throw OnlineReturnPersistenceException(posted, currentReturnFailureCause(), ReturnFailureStage::postedSnapshot);
    }
    co_return co_await savePosted(key, numbered, invoice, *downloaded);
}

QCoro::Task<ReturnResult> OnlineDebtorReturnWorkflow::recoverAndSave(QString key, ReturnInvoice invoice)
{
    const ReturnCommand numbered = progress_.numbered.value(key);
    const ReturnResult provisional = progress_.provisional.value(key);
    std::optional<ReturnResult> downloaded;
    try {
        // This path only reads. It relies on the number and the provisional result that
        // postAndSave stored before the post went out.
        downloaded = co_await gateway_.loadPostedReturn(numbered, provisional);
        validateSnapshotCustomer(invoice, *downloaded);
    } catch (...) {
        // Not found yet, not reachable or not ours: still unknown, and nothing is posted. What
        // failed stays with it, for the log and the cashier's text.
        throw DebtorReturnOutcomeUnknownException(numbered.returnInvoiceNo.value_or(QString()),
                                                  currentReturnFailureCause());
    }
    // Marked as posted and no longer unknown before it is recorded: if the recording fails, the
    // next call goes through postAndSave, which finds this entry and skips the post.
    progress_.posted.insert(key, *downloaded);
    unknown_.settle(key);
    co_return co_await savePosted(key, numbered, invoice, *downloaded);
}

QCoro::Task<ReturnResult> OnlineDebtorReturnWorkflow::savePosted(QString key, ReturnCommand numbered,
                                                                 ReturnInvoice invoice, ReturnResult downloaded)
{
    std::optional<ReturnResult> recorded;
    try {
        recorded = co_await repository_.recordOnlineReturn(numbered, invoice, downloaded);
    } catch (...) {
        throw OnlineReturnPersistenceException(downloaded, currentReturnFailureCause(), ReturnFailureStage::localSave);
    }
    // Remembered here and not just in complete, so that a failure on the way out of the guard does
    // not make a retry record the return a second time.
    progress_.saved.insert(key, *recorded);
    ReturnResult saved = *recorded;
    co_return saved;
}

} // namespace valtora
