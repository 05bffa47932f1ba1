/*
 * Carries a return from the cashier's request to a posted and locally saved document, in resumable
 * stages. processReturn checks the request and hands it to progress_ with a signature;
 * completeReturn then refreshes the customer, reserves a number, has postAndSave post, download
 * and record the return, and refreshes the customer again. What a stage achieved is kept in
 * progress_ under the trimmed transaction UUID, so a retry goes on from there. unknown_ holds the
 * keys whose post may or may not have reached the ERP; for those the posted return is read and
 * checked, and nothing is posted again.
 */
#include "features/transactions/application/normal_return_workflow.h"

#include "features/sync/domain/till_sync.h"
#include "features/transactions/domain/local_transaction_repository.h"

#include <QCoro/QCoroSignal>
#include <QLoggingCategory>
#include <QObject>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <vector>

Q_LOGGING_CATEGORY(returnsLog, "valtora_pos.returns")

namespace valtora {

using json = nlohmann::ordered_json;

namespace {

// None becomes null while an empty text stays "", so the signature tells the two apart.
json textOrNull(const std::optional<QString>& text)
{
    return text ? json(text->toStdString()) : json(nullptr);
}

// A value such as 1/3 has no finite decimal text, so it is cut before it is written; a terminating
// value keeps its digits.
json decimalText(const Decimal& value)
{
    return value.isTerminating() ? value.toString() : value.truncated(12).toString();
}

// A snapshot value as text: a string as it stands, a number or a flag as JSON writes it.
QString textOf(const json* value)
{
    if (!value || value->is_null()) return {};
    if (value->is_string()) return QString::fromStdString(value->get<std::string>());
    return QString::fromStdString(value->dump());
}

// The pointer leads into the object passed in and is good for as long as that object lives. A key
// holding JSON null still gives a pointer, which textOf reads as empty.
const json* member(const json& object, const char* key)
{
    if (!object.is_object()) return nullptr;
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

// Keeps what follows the first dot: "a.b" gives "b". Without a dot indexOf answers -1, so the cut
// starts at 0 and the text stays whole.
QString stageName(ReturnFailureStage stage)
{
    const QString text = toText(stage);
    return text.mid(text.indexOf(QLatin1Char('.')) + 1);
}

// The name goes into the request signature as well as the log, so a changed text also changes the
// signature.
QString dispositionName(ReturnDisposition disposition)
{
    const QString text = toText(disposition);
    return text.mid(text.indexOf(QLatin1Char('.')) + 1);
}

// The result before the post: the reserved number and the selected lines' total, nothing the ERP
// has said yet.
ReturnResult provisionalResult(const ReturnCommand& numbered, const ReturnInvoice& invoice)
{
    // Line totals are added without their sign and rounded once at the end: 1.004 and 1.004 make
    // 2.008, so 2.01, where rounding line by line would give 2.00.
    Decimal total;
    for (const ReturnInvoiceLine& line : invoice.lines) {
        if (numbered.selectedLineIds.contains(line.lineId)) total = total + line.lineTotalAt.abs();
    }
    ReturnResult result;
    result.invoiceNo = numbered.returnInvoiceNo.value_or(QString());
    result.totalAt = total.roundedHalfAwayFromZero(2);
    return result;
}

// After an unknown outcome the posted return is taken as ours only when it is for the invoice's
// customer and for the amount this return would have posted.
void validateRecoveredSnapshot(const ReturnResult& downloaded, const ReturnInvoice& invoice,
                               const ReturnResult& provisional)
{
    // refuse throws, and the checks below count on it: each dereference follows a check that has
    // already ended the function when the value is missing.
    const auto refuse = [] {
        throw InvalidReturnException(QStringLiteral("snapshot.identity"),
                                     QStringLiteral("original return customer and amount"),
                                     QStringLiteral("different customer or amount"));
    };
    if (!downloaded.postedSnapshot) refuse();
    const json* header = member(*downloaded.postedSnapshot, "header");
    if (!header || !header->is_object()) refuse();
    if (downloaded.postedCustomerId() != std::optional<qint64>(invoice.customerId)) refuse();
    // A posted return carries a negative total, the provisional one a positive total. With 120.00
    // expected, "-120.00" matches, while "120.00", zero and unreadable text are refused.
    const auto total = Decimal::parseLenient(textOf(member(*header, "total_at")).trimmed().toStdString());
    if (!total || total->signum() >= 0 || total->abs().roundedHalfAwayFromZero(2) != provisional.totalAt) refuse();
}

} // namespace

NormalReturnWorkflow::NormalReturnWorkflow(LocalTransactionRepository& repository, ReturnGateway& gateway,
                                           TillSync& sync)
    : repository_(repository), gateway_(gateway), sync_(sync)
{
}

NormalReturnWorkflow::~NormalReturnWorkflow() = default;

// Blanks around the number are trimmed before the lookup, and an invoice the gateway does not find
// comes back as none.
QCoro::Task<std::optional<ReturnInvoice>> NormalReturnWorkflow::findReturnInvoice(QString invoiceNo)
{
    const std::optional<ReturnInvoice> found = co_await gateway_.findReturnInvoice(invoiceNo.trimmed());
    if (!found) co_return std::nullopt;
    co_return found->copyWith();
}

// There is no result to check: a plain return means the gateway raised nothing, and an exception
// from it passes through to the caller.
QCoro::Task<void> NormalReturnWorkflow::authoriseReturn(ReturnInvoice, QString supervisorCode)
{
    co_await gateway_.authoriseReturn(std::move(supervisorCode));
}

// Writes the request as one JSON array whose values are told apart by position. An absent value
// puts null in its place instead of being skipped, so the ones after it do not shift. The return
// invoice number is not part of it, so a retry that carries a reserved number signs the same as
// the first attempt.
QString NormalReturnWorkflow::requestSignature(const ReturnCommand& command, const ReturnInvoice& invoice)
{
    const auto text = [](const QString& value) { return json(value.toStdString()); };
    json signature = json::array();
    signature.push_back(invoice.invoiceId);
    signature.push_back(text(invoice.originalInvoiceNo));
    signature.push_back(text(invoice.invoiceType));
    signature.push_back(invoice.customerId);
    signature.push_back(invoice.employeeId);
    signature.push_back(command.originalInvoiceId);
    signature.push_back(text(dispositionName(command.disposition)));
    signature.push_back(command.terminal.id);
    signature.push_back(command.terminal.branchId);
    signature.push_back(command.terminal.terminalNo);
    signature.push_back(command.employee.id);
    signature.push_back(command.shift.id);
    signature.push_back(text(command.shift.shiftNo));
    signature.push_back(text(command.authorisationCode.trimmed()));
    signature.push_back(command.returnQuantity ? decimalText(*command.returnQuantity) : json(nullptr));
    signature.push_back(textOrNull(command.creditNoteNumber));
    // The recipient takes three places whether or not there is one; an empty surname is "" and no
    // recipient at all is null.
    const auto& recipient = command.customerDetails;
    signature.push_back(recipient ? text(recipient->firstName) : json(nullptr));
    signature.push_back(recipient ? text(recipient->surname) : json(nullptr));
    signature.push_back(recipient ? text(recipient->phone) : json(nullptr));
    const auto& tender = command.refundPayment;
    signature.push_back(tender ? json(tender->payType.id) : json(nullptr));
    signature.push_back(tender ? text(tender->payType.code) : json(nullptr));
    signature.push_back(tender ? decimalText(tender->amount) : json(nullptr));
    signature.push_back(tender ? text(tender->reference) : json(nullptr));
    signature.push_back(tender && tender->cardCaptureMode ? text(toText(*tender->cardCaptureMode)) : json(nullptr));
    // Three of the evidence's elements stand for the card charge. The pointer is null without a
    // tender or without evidence, and the three places are then null.
    const CardPaymentEvidence* evidence = tender && tender->cardEvidence ? &*tender->cardEvidence : nullptr;
    signature.push_back(evidence ? text(evidence->transactionId) : json(nullptr));
    signature.push_back(evidence ? text(evidence->rrn) : json(nullptr));
    signature.push_back(evidence ? text(evidence->uti) : json(nullptr));
    // std::set keeps the ids ascending.
    json ids = json::array();
    for (const qint64 id : command.selectedLineIds)
        ids.push_back(id);
    signature.push_back(ids);
    // Walks the selected ids rather than the invoice's lines, so the order of the lines on the
    // invoice does not change the text. The amounts are included, so the same ids with another
    // quantity or total sign differently. An id that matches no line still stands in the list
    // above but adds no detail.
    for (const qint64 id : command.selectedLineIds) {
        for (const ReturnInvoiceLine& line : invoice.lines) {
            if (line.lineId != id) continue;
            signature.push_back(
                json::array({line.lineId, line.originalInvoiceDetNo.toStdString(), line.productId,
                             decimalText(line.quantity), decimalText(line.lineTotalAt), decimalText(line.lineTotalBt),
                             decimalText(line.vatAmount), decimalText(line.cost)}));
        }
    }
    return QString::fromStdString(signature.dump());
}

QCoro::Task<ReturnResult> NormalReturnWorkflow::processReturn(ReturnCommand command, ReturnInvoice invoice)
{
    // Refused before the key is looked at, so a debtor return leaves no trace in progress_.
    if (command.disposition == ReturnDisposition::debtorReturn) {
        throw InvalidReturnException(QStringLiteral("return.disposition"), QStringLiteral("refund or credit note"),
                                     QStringLiteral("debtor return"));
    }
    // The trimmed UUID is the key of all kept progress: the same UUID with a stray blank around it
    // finds the same stages.
    const QString key = command.transactionUuid.trimmed();
    if (key.isEmpty() || command.originalInvoiceId != invoice.invoiceId) {
        throw InvalidReturnException(QStringLiteral("return.identity"),
                                     QStringLiteral("original invoice and nonempty transaction UUID"),
                                     QStringLiteral("invalid return identity"));
    }
    const QString signature = requestSignature(command, invoice);
    // The work starts a member coroutine that takes its values as parameters.
    co_return co_await progress_.admitAndRun(
        key, signature, [this, key, command, invoice]() { return completeReturn(key, command, invoice); });
}

// Has two halves: up to the local save, and the customer refresh after it. If the save failed
// after an accepted post, a retry finds the key in posted, skips the first refresh and the
// reservation, and postAndSave goes straight to the download.
QCoro::Task<ReturnResult> NormalReturnWorkflow::completeReturn(QString key, ReturnCommand command,
                                                               ReturnInvoice invoice)
{
    if (!progress_.saved.contains(key)) {
        // Before anything is reserved or posted; a failure here passes on as it came, and a retry
        // refreshes again.
        if (!progress_.posted.contains(key) && !unknown_.contains(key) && invoice.customerId > 0)
            co_await sync_.refreshCustomer(SyncTerminal{command.terminal.branchId, command.terminal.id},
                                           invoice.customerId);

        // keepHandedInNumber stands first so that it sees the command on each attempt that gets
        // here. A number is reserved when it answers false and none is kept from before, so a
        // retry does not use up a second one.
        if (!progress_.keepHandedInNumber(key, command) && !progress_.numbered.contains(key)) {
            std::optional<QString> number;
            try {
                number = co_await repository_.reserveReturnInvoiceNumber(command);
            } catch (...) {
                const ReturnFailureCause cause = currentReturnFailureCause();
                logFailure(ReturnFailureStage::reserveNumber, command, invoice, cause);
                throw ReturnOperationException(ReturnFailureStage::reserveNumber, cause, command.returnInvoiceNo);
            }
            // The catch above throws in every case, so number holds a value here.
            progress_.numbered.insert(key, command.copyWith(*number));
        }
        // Read from progress_ and not from the command, because a retry may hand in a command
        // without the number an earlier attempt reserved.
        const ReturnCommand numbered = progress_.numbered.value(key);
        // Made once and kept for later attempts; postAndSave replaces it if the ERP names another
        // number.
        if (!progress_.provisional.contains(key))
            progress_.provisional.insert(key, provisionalResult(numbered, invoice));
        co_await postAndSave(key, numbered, invoice);
    }

    const ReturnResult saved = progress_.saved.value(key);
    // A finished return asked for again gets its saved result without another call to the ERP or
    // the repository.
    if (progress_.refreshed.contains(key)) co_return saved;
    if (invoice.customerId > 0) {
        try {
            co_await sync_.refreshCustomer(SyncTerminal{command.terminal.branchId, command.terminal.id},
                                           invoice.customerId);
        } catch (...) {
            // The return is posted and saved by now, so the exception carries that result. A retry
            // skips the first half and repeats just this refresh.
            throw OnlineReturnPersistenceException(saved, currentReturnFailureCause(), ReturnFailureStage::refresh);
        }
    }
    progress_.refreshed.insert(key);
    // Dropping the accepted result does not reopen the post, because saved still holds the key and
    // keeps a later call out of the first half.
    progress_.posted.remove(key);
    co_return saved;
}

// Returns once the key is in saved, and otherwise throws. The post and the download with its save
// have separate catches, since a failure means something different before and after the ERP has
// accepted.
QCoro::Task<ReturnResult> NormalReturnWorkflow::postAndSave(QString key, ReturnCommand numbered, ReturnInvoice invoice)
{
    // Neither an accepted post nor one of unknown outcome is sent again: the return may already
    // stand in the ERP, and a second post could book it twice.
    if (!progress_.posted.contains(key) && !unknown_.contains(key)) {
        std::optional<ReturnResult> accepted;
        try {
            accepted = co_await gateway_.processReturn(numbered, invoice);
        } catch (const OnlineReturnOutcomeUnknownException& e) {
            // The request may have been posted: from now on only the posted return settles it.
            unknown_.keepCurrent(key);
            if (!e.returnInvoiceNo().isEmpty() && e.returnInvoiceNo() != numbered.returnInvoiceNo) {
                // The ERP holds the UUID under another number (reserved by an earlier start that
                // was stopped before it kept it): that is the number the posted return is read by.
                progress_.numbered.insert(key, numbered.copyWith(e.returnInvoiceNo()));
                progress_.provisional.insert(key, provisionalResult(progress_.numbered.value(key), invoice));
            }
            // numbered itself is unchanged, so the log names the number this attempt posted under,
            // even if the ERP reported another.
            logFailure(ReturnFailureStage::onlinePost, numbered, invoice, currentReturnFailureCause());
            // Thrown on as it is, so that the caller can tell an unknown outcome from the refusal
            // wrapped below.
            throw;
        } catch (...) {
            // Nothing was posted (a refusal, or no request left the terminal): a retry posts again
            // under the same number.
            const ReturnFailureCause cause = currentReturnFailureCause();
            logFailure(ReturnFailureStage::onlinePost, numbered, invoice, cause);
            throw ReturnOperationException(ReturnFailureStage::onlinePost, cause, numbered.returnInvoiceNo);
        }
        // Kept before the download starts, so a failure further down leads a retry to read the
        // return and not to post it again.
        progress_.posted.insert(key, *accepted);
    }

    // Taken before settle removes the doubt, because the catch below still has to know how this
    // attempt began.
    const bool recovering = unknown_.contains(key);
    const ReturnResult provisional = progress_.provisional.value(key);
    // Names the step under way, so that the single catch can tell a failed download or check from
    // a failed save.
    ReturnFailureStage stage = ReturnFailureStage::postedSnapshot;
    try {
        const ReturnResult downloaded = co_await gateway_.loadPostedReturn(
            numbered, progress_.posted.contains(key) ? progress_.posted.value(key) : provisional);
        // The check comes before the key is settled: a return for another customer or amount must
        // not be taken as accepted, and the throw leaves the outcome unknown.
        if (recovering) {
            validateRecoveredSnapshot(downloaded, invoice, provisional);
            progress_.posted.insert(key, downloaded);
            unknown_.settle(key);
        }
        stage = ReturnFailureStage::localSave;
        // The key enters saved after the repository has recorded the return; a throw there leaves
        // it out, and the next attempt downloads and saves again.
        progress_.saved.insert(key, co_await repository_.recordOnlineReturn(numbered, invoice, downloaded));
    } catch (...) {
        const ReturnFailureCause cause = currentReturnFailureCause();
        logFailure(stage, numbered, invoice, cause);
        // A failed read or check proves nothing about the post, so the outcome stays unknown. Once
        // the recovered return has passed the check, stage has moved on and a failed save is
        // reported below as a persistence failure.
        if (recovering && stage == ReturnFailureStage::postedSnapshot) {
            unknown_.keepAndRaise(key,
                                  OnlineReturnOutcomeUnknownException(cause, numbered.returnInvoiceNo.value_or(QString())));
        }
        // The ERP has the return, only the till lacks it, so the exception carries the result
        // along with the stage that failed.
        throw OnlineReturnPersistenceException(
            progress_.posted.contains(key) ? progress_.posted.value(key) : provisional, cause, stage);
    }
    co_return progress_.saved.value(key);
}

// Writes the failure as one line of name and value pairs and leaves the progress untouched. The
// number reads "null" when the command has none, as when the reservation itself failed.
void NormalReturnWorkflow::logFailure(ReturnFailureStage stage, const ReturnCommand& command,
                                      const ReturnInvoice& invoice, const ReturnFailureCause& failure) const
{
    qCCritical(returnsLog).noquote() << QStringLiteral("stage=") + stageName(stage) +
                                            QStringLiteral("; sourceInvoice=") + invoice.originalInvoiceNo +
                                            QStringLiteral("; returnInvoice=") +
                                            command.returnInvoiceNo.value_or(QStringLiteral("null")) +
                                            QStringLiteral("; transactionUuid=") + command.transactionUuid +
                                            QStringLiteral("; type=") + dispositionName(command.disposition) +
                                            QStringLiteral("; branch=") + QString::number(command.terminal.branchId) +
                                            QStringLiteral("; terminal=") +
                                            QString::number(command.terminal.terminalNo) + QStringLiteral("; error=") +
                                            failure.text;
}

} // namespace valtora
