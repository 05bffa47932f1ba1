#include "features/transactions/application/layby_payments_controller.h"

#include "core/support/logging.h"
#include "features/sync/domain/external_sync_status.h"
#include "features/transactions/application/layby_refund_slip.h"
#include "features/transactions/application/money_page_steps.h"
#include "features/transactions/application/money_tender_record.h"
#include "features/transactions/application/paid_out_card_refund.h"
#include "features/transactions/domain/layby_failures.h"
#include "features/transactions/domain/layby_payment_workflow.h"
#include "money/application/card_operation_runner.h"
#include "money/application/held_card_charge.h"
#include "money/domain/card_payment_terminal.h"
#include "money/domain/card_terminal_exception.h"
#include "money/domain/money_journal.h"
#include "till/pos_functions.h"
#include "till/supervisor_authoriser.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

#include <algorithm>
#include <memory>
#include <utility>

namespace valtora {

namespace {

using Kind = LaybyPageMessage::Kind;

LaybyPageMessage message(Kind kind, QString detail = {})
{
    return LaybyPageMessage{kind, std::move(detail)};
}

bool isOfferedForRefund(const LocalPayType& payType)
{
    const QString code = payType.code.trimmed().toUpper();
    return code == QLatin1String("CA") || code == QLatin1String("CC");
}

// What a lay-by operation is in the journal: the lay-by, and for an instalment its tenders and the
// payment numbers the lay-by had before it was sent (a lay-by request carries no key, so its
// unknown answer is settled by reading the lay-by back).
QString instalmentPayload(const LaybyPaymentCommand& payment, const QString& laybyNo, const QStringList& before)
{
    Decimal amount;
    QJsonArray tenders;
    for (const LocalSalePayment& tender : payment.tenders) {
        amount = amount + tender.amount;
        tenders.append(tenderRecord(tender));
    }
    const QJsonObject payload{{QStringLiteral("invoiceHeaderId"), QString::number(payment.invoiceHeaderId)},
                              {QStringLiteral("laybyNo"), laybyNo},
                              {QStringLiteral("action"), QStringLiteral("instalment")},
                              {QStringLiteral("amount"), QString::fromStdString(amount.toString())},
                              {QStringLiteral("tenders"), tenders},
                              {QStringLiteral("historyBefore"), QJsonArray::fromStringList(before)}};
    return QString::fromUtf8(QJsonDocument(payload).toJson(QJsonDocument::Compact));
}

// A refund whose card refund the terminal approved keeps that refund too: should its command be
// lost with the till before the ERP has it, the refund can still be handed in with it.
QString actionPayload(qint64 invoiceHeaderId, const QString& laybyNo, bool refund,
                      const std::optional<LocalSalePayment>& cardRefund = std::nullopt)
{
    QJsonObject payload{{QStringLiteral("invoiceHeaderId"), QString::number(invoiceHeaderId)},
                        {QStringLiteral("laybyNo"), laybyNo},
                        {QStringLiteral("action"), refund ? QStringLiteral("refund") : QStringLiteral("expire")}};
    if (cardRefund) payload[QStringLiteral("cardRefund")] = tenderRecord(*cardRefund);
    return QString::fromUtf8(QJsonDocument(payload).toJson(QJsonDocument::Compact));
}

// The operation a payload holds; none for a payload this till did not write whole (the tender
// dialog writes a command's card charges before the instalment exists).
std::optional<LaybyUnsettledOperation> unsettledOf(const MoneyCommand& command)
{
    const QJsonObject payload = QJsonDocument::fromJson(command.payloadJson.toUtf8()).object();
    bool ok = false;
    const qint64 id = payload[QStringLiteral("invoiceHeaderId")].toString().toLongLong(&ok);
    const QString action = payload[QStringLiteral("action")].toString();
    if (!ok || action.isEmpty()) return std::nullopt;
    LaybyUnsettledOperation operation;
    operation.commandKey = command.key;
    operation.invoiceHeaderId = id;
    operation.laybyNo = payload[QStringLiteral("laybyNo")].toString();
    operation.instalment = action == QLatin1String("instalment");
    if (!operation.instalment) {
        if (payload.contains(QStringLiteral("cardRefund")))
            operation.cardRefund = tenderFromRecord(payload[QStringLiteral("cardRefund")].toObject());
        return operation;
    }
    const std::optional<Decimal> amount = Decimal::parse(payload[QStringLiteral("amount")].toString().toStdString());
    if (!amount) return std::nullopt;
    operation.amount = *amount;
    for (const QJsonValue number : payload[QStringLiteral("historyBefore")].toArray())
        operation.historyBefore.append(number.toString());
    for (const QJsonValue tender : payload[QStringLiteral("tenders")].toArray()) {
        const std::optional<LocalSalePayment> read = tenderFromRecord(tender.toObject());
        if (!read) return std::nullopt;
        operation.tenders.append(*read);
    }
    if (operation.tenders.isEmpty()) return std::nullopt;
    return operation;
}

// The sections' kinds of command whose card money this page holds.
const QList<PendingCardCommandKind> laybyCardMoney{PendingCardCommandKind::laybyInstalment,
                                                   PendingCardCommandKind::laybyRefund};

// Whether the lay-by operation the ERP recorded carries the card operation: a refund carries the
// card refund it was sent with, an instalment the card charges among its tenders.
bool recordedOperationCarries(const MoneyCommand& recorded, const QString& terminalTransactionId)
{
    if (recorded.kind == MoneyCommandKind::laybyRefund) return true;
    const std::optional<LaybyUnsettledOperation> operation = unsettledOf(recorded);
    return operation && tendersCarry(operation->tenders, terminalTransactionId);
}

// The journal's record of a lay-by command of this till's, under its key, written before any of it
// is sent.
MoneyCommand laybyJournalCommand(MoneyCommandKind kind, QString key, const MoneyPageTill& till, QString shiftNo,
                                 QString laybyNo)
{
    MoneyCommand command;
    command.kind = kind;
    command.key = std::move(key);
    command.terminalId = till.terminal.id;
    command.shiftNo = std::move(shiftNo);
    command.reference = std::move(laybyNo);
    return command;
}

void dropResult(QList<LaybySummary>& results, qint64 invoiceHeaderId)
{
    results.removeIf([invoiceHeaderId](const LaybySummary& row) { return row.invoiceHeaderId == invoiceHeaderId; });
}

// The refusal when the screen went away while its tender dialog was open.
QCoro::Task<std::optional<LaybyPageMessage>> refusedWithoutPage()
{
    co_return message(Kind::generic);
}

} // namespace

LaybyFailure caughtLaybyFailure()
{
    LaybyFailure failure;
    failure.message = message(Kind::generic);
    try {
        throw;
    } catch (const LaybyOutcomeUnknownException&) {
        failure.message = message(Kind::outcomeUnknown);
        failure.outcomeUnknown = true;
    } catch (const LaybyRequiresOnlineException&) {
        failure.message = message(Kind::requiresOnline);
        failure.offline = true;
    } catch (const LaybyRejectedException& rejected) {
        const QString text = rejected.message().trimmed();
        if (rejected.refusal())
            failure.message = LaybyPageMessage{Kind::rejected, {}, rejected.refusal()};
        else if (!text.isEmpty())
            failure.message = message(Kind::rejected, text);
        failure.reason = QString::fromLocal8Bit(rejected.what());
    } catch (const CardTerminalException& terminal) {
        failure.message = message(Kind::cardTerminal);
        failure.reason = QString::fromLocal8Bit(terminal.what());
    } catch (const InvalidLaybyException& invalid) {
        failure.message = message(Kind::invalidLayby);
        failure.reason = QString::fromLocal8Bit(invalid.what());
    } catch (const std::exception& other) {
        failure.reason = QString::fromLocal8Bit(other.what());
    } catch (...) {
    }
    return failure;
}

QString laybyScreenMoney(const Decimal& amount)
{
    QString text = QString::fromStdString(amount.roundedHalfAwayFromZero(2).toString());
    if (!text.contains(u'.')) text += QStringLiteral(".00");
    return QStringLiteral("R ") + text;
}

LaybyPaymentCommandRef LaybyPaymentsPageState::pendingPayment() const
{
    if (!pendingPaymentCommand || blockedInvoiceIds.contains(pendingPaymentCommand->invoiceHeaderId)) return {};
    return pendingPaymentCommand;
}

LaybyActionCommandRef LaybyPaymentsPageState::pendingRefund() const
{
    if (!pendingRefundCommand || blockedInvoiceIds.contains(pendingRefundCommand->invoiceHeaderId)) return {};
    return pendingRefundCommand;
}

bool LaybyPaymentsPageState::canCancelPending() const
{
    const LaybyPaymentCommandRef pending = pendingPayment();
    // Card money held for it (a charge whose answer was lost before cash took its place) is
    // settled by a supervisor, never dropped with it.
    if (!pending || !heldEvidence.isEmpty()) return false;
    return std::none_of(pending->tenders.begin(), pending->tenders.end(), [](const LocalSalePayment& tender) {
        return tender.cardCaptureMode == CardCaptureMode::terminal && tender.cardEvidence &&
               tender.cardEvidence->isoResponseCode == QLatin1String("00");
    });
}

bool LaybyPaymentsPageState::actionable() const
{
    return !busy && !hasPending() && !selectedUnknown() && onlineState == ExternalSyncState::online && selected &&
           selected->isActive();
}

bool LaybyPaymentsPageState::mayReceivePayment() const
{
    return actionable() && selected->balance > Decimal() && configuration && !payTypes.isEmpty();
}

LaybyPaymentsController::LaybyPaymentsController(LaybyPaymentsControllerParts parts, QObject* parent)
    : QObject(parent), parts_(std::move(parts))
{
}

LaybyPaymentsController::~LaybyPaymentsController() = default;

void LaybyPaymentsController::publish()
{
    emit stateChanged(state_);
}

void LaybyPaymentsController::reportRecoveryPending()
{
    emit recoveryChanged(state_.recoveryPending());
}

bool LaybyPaymentsController::recordCaughtFailure(std::optional<qint64> invoiceHeaderId)
{
    const LaybyFailure failure = caughtLaybyFailure();
    recordFailure(failure, invoiceHeaderId);
    return failure.outcomeUnknown;
}

void LaybyPaymentsController::recordFailure(const LaybyFailure& failure, std::optional<qint64> invoiceHeaderId)
{
    if (failure.offline) state_.onlineState = ExternalSyncState::offline;
    if (failure.outcomeUnknown && invoiceHeaderId) state_.blockedInvoiceIds.insert(*invoiceHeaderId);
    if (failure.reason) qCWarning(logging::returns) << "A lay-by operation failed:" << qUtf8Printable(*failure.reason);
    state_.failure = failure.message;
    publish();
}

void LaybyPaymentsController::followSyncStatus(ExternalSyncState state)
{
    if (followMoneyPageSyncStatus(state_, state)) publish();
}

MoneyPageHooks<LaybyPaymentsPageState> LaybyPaymentsController::hooks()
{
    return {
        this, state_, [this] { publish(); }, [this] { reportRecoveryPending(); },
        [this] { return loadHeldEvidence(!pendingPaymentUuid_.isEmpty() ? pendingPaymentUuid_ : pendingRefundUuid_); }};
}

HeldMoneyDesk LaybyPaymentsController::heldMoneyDesk() const
{
    // The lay-by page keeps its card approvals in UTC by its own clock.
    return heldMoneyDeskOf(parts_, state_.configuration, PosFunction::laybyAction, "lay-by",
                           [now = parts_.till.now] { return (now ? now() : QDateTime::currentDateTime()).toUTC(); });
}

QCoro::Task<> LaybyPaymentsController::requireOnline()
{
    QPointer<LaybyPaymentsController> self(this);
    ExternalSyncState current = ExternalSyncState::offline;
    try {
        current = co_await parts_.till.syncStatus.currentState();
    } catch (...) {
        current = ExternalSyncState::offline;
    }
    if (!self) co_return;
    state_.onlineState = current;
    publish();
    if (current != ExternalSyncState::online) throw LaybyRequiresOnlineException();
}

// ---- Start, search, selection ---------------------------------------------------------------------

QCoro::Task<> LaybyPaymentsController::start(ReprintLabels labels)
{
    QPointer<LaybyPaymentsController> self(this);
    // Held money is read whatever else fails: a missing configuration must not hide card money the
    // till holds, nor let it stop holding the till.
    std::optional<LaybyPageMessage> configurationFailure;
    try {
        co_await takeMoneyPageConfiguration(this, state_, parts_, MoneyPagePayTypes::sale);
    } catch (...) {
        if (!self) co_return;
        configurationFailure = caughtLaybyFailure().message;
    }
    if (!self) co_return;
    try {
        QStringList notPrinted;
        if (!co_await carryOnReleases(
                this, heldMoneyDesk(), {MoneyCommandKind::laybyInstalment, MoneyCommandKind::laybyRefund},
                [this, labels, &notPrinted](MoneyCommand command, CardOperation refund) -> QCoro::Task<> {
                    if (!co_await printPaidOutSlip(command, refund, labels))
                        notPrinted.append(refund.terminalTransactionId);
                }))
            co_return;
        if (!notPrinted.isEmpty())
            state_.failure = message(Kind::paidOutSlipPrintFailed, notPrinted.join(QStringLiteral(", ")));
        co_await loadHeldEvidence(QString());
        if (!self) co_return;
        co_await takeUpUnsettled();
        if (!self) co_return;
        co_await requireOnline();
        if (!self) co_return;
        if (!state_.unsettled.isEmpty()) co_await settleUnsettled();
        if (!self) co_return;
    } catch (...) {
        if (!self) co_return;
        state_.failure = caughtLaybyFailure().message;
    }
    if (configurationFailure && !state_.failure) state_.failure = configurationFailure;
    state_.busy = false;
    publish();
    // Card approvals an earlier session left unrecorded, and its operations whose answer is not
    // known, hold the dashboard until they are settled or released.
    if (state_.hasPending()) reportRecoveryPending();
}

QCoro::Task<bool> LaybyPaymentsController::printPaidOutSlip(MoneyCommand command, CardOperation refund,
                                                            ReprintLabels labels)
{
    PendingCardEvidence evidence;
    evidence.kind = PendingCardCommandKind::laybyRefund;
    evidence.commandUuid = command.key;
    evidence.terminalTransactionId = refund.terminalTransactionId;
    evidence.amount = refund.amount;
    evidence.reference = command.reference;
    evidence.shiftNo = refund.shiftNo;
    evidence.terminalId = refund.terminalId;
    evidence.approvedAt = refund.updatedAt;
    evidence.terminalAnswer = refund.terminalAnswer;
    const CardMoneyPaidOut paidOut = refund.paidOut.value_or(CardMoneyPaidOut{});
    const PaidOutCardRefund slip{.refund = evidence,
                                 .supervisor = paidOut.supervisor,
                                 .reason = command.release ? command.release->reason : QString(),
                                 .shiftNo = refund.shiftNo,
                                 .terminalNo = parts_.till.terminal.terminalNo,
                                 .branchName = parts_.till.terminal.branchName,
                                 .cashier = paidOut.cashier,
                                 .at = paidOut.at.toLocalTime()};
    std::optional<QString> printer;
    if (state_.configuration) printer = state_.configuration->slipPrinter;
    co_return co_await printPaidOutCardRefund(parts_.till.printer, slip, std::move(labels), printer);
}

QCoro::Task<> LaybyPaymentsController::reloadConfiguration()
{
    const bool taken = co_await moneyPageConfigurationTakenAgain(
        this, takeMoneyPageConfiguration(this, state_, parts_, MoneyPagePayTypes::sale),
        "Loading the lay-by configuration again failed.");
    if (taken) publish();
}

void LaybyPaymentsController::setSearchText(const QString& text)
{
    state_.searchText = text;
}

QCoro::Task<> LaybyPaymentsController::search()
{
    if (!state_.mayBrowse()) co_return;
    QPointer<LaybyPaymentsController> self(this);
    beginMoneyPageStep(state_);
    publish();
    try {
        co_await requireOnline();
        if (!self) co_return;
        QList<LaybySummary> results = co_await parts_.workflow.searchLaybys(state_.searchText);
        if (!self) co_return;
        state_.results = std::move(results);
        state_.selected.reset();
        state_.history.clear();
        state_.lastPaymentCommand.reset();
        state_.lastPaymentResult.reset();
    } catch (...) {
        if (!self) co_return;
        recordFailure(caughtLaybyFailure(), std::nullopt);
    }
    state_.busy = false;
    publish();
}

QCoro::Task<> LaybyPaymentsController::select(qint64 invoiceHeaderId)
{
    if (!state_.mayBrowse()) co_return;
    QPointer<LaybyPaymentsController> self(this);
    state_.selected.reset();
    state_.history.clear();
    state_.failure.reset();
    state_.notice.reset();
    state_.lastPaymentCommand.reset();
    state_.lastPaymentResult.reset();
    state_.busy = true;
    publish();
    try {
        co_await requireOnline();
        if (!self) co_return;
        co_await refreshSelected(invoiceHeaderId);
        if (!self) co_return;
    } catch (...) {
        if (!self) co_return;
        recordFailure(caughtLaybyFailure(), invoiceHeaderId);
    }
    state_.busy = false;
    publish();
}

QCoro::Task<> LaybyPaymentsController::refreshSelected(qint64 invoiceHeaderId)
{
    QPointer<LaybyPaymentsController> self(this);
    LaybySummary summary = co_await parts_.workflow.loadInvoice(invoiceHeaderId);
    if (!self) co_return;
    QList<PaymentHistoryEntry> history = co_await parts_.workflow.loadHistory(invoiceHeaderId);
    if (!self) co_return;
    for (LaybySummary& row : state_.results)
        if (row.invoiceHeaderId == invoiceHeaderId) row = summary;
    state_.selected = std::move(summary);
    state_.history = std::move(history);
    publish();
}

// ---- Instalments ----------------------------------------------------------------------------------

QCoro::Task<std::optional<LaybyPageMessage>> LaybyPaymentsController::checkBeforeCapture(qint64 invoiceHeaderId,
                                                                                         Decimal amount)
{
    QPointer<LaybyPaymentsController> self(this);
    try {
        co_await requireOnline();
        if (!self) co_return message(Kind::generic);
        co_await parts_.workflow.ensurePaymentReady(invoiceHeaderId);
        if (!self) co_return message(Kind::generic);
        LaybySummary loaded = co_await parts_.workflow.loadInvoice(invoiceHeaderId);
        if (!self) co_return message(Kind::generic);
        state_.selected = loaded;
        publish();
        if (loaded.isActive() && amount <= loaded.balance) co_return std::nullopt;
        const LaybyPageMessage refusal = message(Kind::amountsNoLongerValid);
        state_.failure = refusal;
        publish();
        co_return refusal;
    } catch (...) {
        if (!self) co_return message(Kind::generic);
        recordFailure(caughtLaybyFailure(), invoiceHeaderId);
        // A copy: co_return moves from what it is given.
        const std::optional<LaybyPageMessage> refusal = state_.failure;
        co_return refusal;
    }
}

QCoro::Task<> LaybyPaymentsController::pay(LaybyPaymentsAsks asks, ReprintLabels labels)
{
    if (!state_.mayBrowse() || !state_.selected || state_.selectedUnknown() || !state_.selected->isActive() ||
        !state_.configuration)
        co_return;
    const qint64 id = state_.selected->invoiceHeaderId;
    co_await runCashierStep(id, [this, id, asks = std::move(asks), labels = std::move(labels)] {
        return takeInstalment(id, asks, labels);
    });
}

QCoro::Task<> LaybyPaymentsController::runCashierStep(qint64 invoiceHeaderId, std::function<QCoro::Task<>()> step)
{
    QPointer<LaybyPaymentsController> self(this);
    beginMoneyPageStep(state_);
    publish();
    reportRecoveryPending();
    bool unknown = false;
    try {
        co_await requireOnline();
        if (!self) co_return;
        co_await step();
        if (!self) co_return;
    } catch (...) {
        if (!self) co_return;
        unknown = recordCaughtFailure(invoiceHeaderId);
    }
    // The operation may be booked: it is shown as the journal holds it, to be checked with the ERP.
    if (unknown) co_await takeUpUnsettled();
    if (!self) co_return;
    state_.busy = false;
    state_.dialogOpen = false;
    publish();
    reportRecoveryPending();
}

QCoro::Task<> LaybyPaymentsController::takeInstalment(qint64 id, LaybyPaymentsAsks asks, ReprintLabels labels)
{
    QPointer<LaybyPaymentsController> self(this);
    co_await parts_.workflow.ensurePaymentReady(id);
    if (!self) co_return;
    LaybySummary loaded = co_await parts_.workflow.loadInvoice(id);
    if (!self) co_return;
    if (!loaded.isActive() || !(loaded.balance > Decimal())) throw InvalidLaybyException();
    state_.selected = loaded;
    state_.dialogOpen = true;
    publish();
    if (!parts_.till.employee || !parts_.till.shift) throw InvalidLaybyException();

    const QString uuid = parts_.till.transactionIdGenerator();
    LaybyInstalmentRequest request;
    request.configuration = *state_.configuration;
    request.payTypes = state_.payTypes;
    request.due = loaded.balance;
    request.commandUuid = uuid;
    request.reference = loaded.invoiceNo;
    request.shiftNo = parts_.till.shift->shiftNo;
    request.terminalId = parts_.till.terminal.id;
    request.check = [self, id](Decimal amount) -> QCoro::Task<std::optional<LaybyPageMessage>> {
        if (!self) return refusedWithoutPage();
        return self->checkBeforeCapture(id, amount);
    };
    const std::optional<QList<LocalSalePayment>> tenders = co_await asks.collectInstalment(std::move(request));
    if (!self) co_return;
    state_.dialogOpen = false;
    if (tenders && !tenders->isEmpty()) {
        auto command = std::make_shared<LaybyPaymentCommand>();
        command->invoiceHeaderId = loaded.invoiceHeaderId;
        command->tenders = *tenders;
        command->terminal = parts_.till.terminal;
        command->employee = *parts_.till.employee;
        command->shift = *parts_.till.shift;
        state_.pendingPaymentCommand = command;
        pendingPaymentUuid_ = uuid;
        publish();
        co_await keepUnsentInstalment(command, uuid, loaded.invoiceNo);
        if (!self) co_return;
        // A charge whose answer the terminal could not give shows at once, for a supervisor's
        // word before or after the payment goes out.
        co_await loadHeldEvidence(uuid);
        if (!self) co_return;
        co_await submitPending(labels);
    } else {
        // A charge whose answer the terminal could not give stays held in the journal; a
        // command that took no money ends there.
        co_await loadHeldEvidence(uuid);
        if (!self) co_return;
        if (state_.heldEvidence.isEmpty())
            co_await noteMoneyCommand(parts_.till.journal, uuid, MoneyCommandState::done);
    }
}

template <typename Result>
QCoro::Task<std::optional<Result>> LaybyPaymentsController::postPending(std::function<QCoro::Task<Result>()> post,
                                                                        QString LaybyPaymentsController::*heldUuid)
{
    QPointer<LaybyPaymentsController> self(this);
    co_await requireOnline();
    if (!self) co_return std::nullopt;
    // The journal outlives the page. Until the ERP's answer is known the command may be booked: a
    // lay-by request carries no key to ask again by, so only a refusal or a record ends that. What
    // the journal cannot mark so is not sent: the failure passes on with the command still held.
    // `post` borrows the workflow, never the page: the page may go while the journal is written.
    MoneyJournal& journal = parts_.till.journal;
    const QString journalled = this->*heldUuid;
    state_.pendingRefused = false;
    std::optional<Result> answered;
    std::optional<LaybyFailure> refusal;
    try {
        answered = co_await sendMoneyCommand<Result>(journal, journalled, MoneyCommandState::outcomeUnknown,
                                                     std::move(post), [] {
                                                         // A lay-by request carries no key to ask again by: only a
                                                         // refusal is known for sure.
                                                         try {
                                                             throw;
                                                         } catch (const LaybyRejectedException&) {
                                                             return HandInAnswer::refused;
                                                         } catch (...) {
                                                             return HandInAnswer::unknown;
                                                         }
                                                     });
    } catch (const LaybyRejectedException&) {
        refusal = caughtLaybyFailure();
    }
    if (!self) co_return std::nullopt;
    if (refusal) {
        // Refused for good: the card money stays held, shown, until a supervisor releases it.
        co_await loadHeldEvidence(this->*heldUuid);
        if (!self) co_return std::nullopt;
        state_.pendingRefused = true;
        recordFailure(*refusal, std::nullopt);
        co_return std::nullopt;
    }
    // The ERP holds the command now: the card money it carries is its own. A charge it does not
    // carry keeps the command open until it is settled and given back.
    state_.heldEvidence.clear();
    (this->*heldUuid).clear();
    if (!journalled.isEmpty()) co_await endRecordedOperation(journalled, true);
    if (!self) co_return std::nullopt;
    co_return answered;
}

QCoro::Task<> LaybyPaymentsController::submitPending(ReprintLabels labels)
{
    QPointer<LaybyPaymentsController> self(this);
    if (const LaybyActionCommandRef refund = state_.pendingRefund()) {
        std::optional<LaybyActionResult> result = co_await postPending<LaybyActionResult>(
            [&workflow = parts_.workflow, refund] { return workflow.refund(refund); },
            &LaybyPaymentsController::pendingRefundUuid_);
        if (!self || !result) co_return;
        state_.pendingRefundCommand.reset();
        co_await completeAction(refund, std::move(*result), true, labels);
        co_return;
    }
    const LaybyPaymentCommandRef payment = state_.pendingPayment();
    if (!payment) co_return;
    if (!pendingPaymentUuid_.isEmpty()) co_await journalInstalment(payment, pendingPaymentUuid_);
    if (!self) co_return;
    const std::optional<LaybyPaymentResult> answered = co_await postPending<LaybyPaymentResult>(
        [&workflow = parts_.workflow, payment] { return workflow.postPayment(payment); },
        &LaybyPaymentsController::pendingPaymentUuid_);
    if (!self || !answered) co_return;
    const LaybyPaymentResult result = *answered;
    state_.pendingPaymentCommand.reset();
    state_.lastPaymentCommand = payment;
    state_.lastPaymentResult = result;
    state_.selected.reset();
    state_.history.clear();
    state_.failure.reset();
    state_.notice =
        result.paymentNo.isEmpty() ? message(Kind::laybyUpdated) : message(Kind::paymentSaved, result.paymentNo);
    publish();
    co_await printDocuments(labels);
    if (!self) co_return;
    // The results show the lay-by as the ERP now holds it; one paid in full is no longer among the
    // unpaid lay-bys the search finds, and one that could not be read again is not shown stale.
    try {
        co_await refreshSelected(payment->invoiceHeaderId);
        if (!self) co_return;
        if (state_.selected && state_.selected->balance.signum() <= 0)
            dropResult(state_.results, payment->invoiceHeaderId);
    } catch (...) {
        if (!self) co_return;
        dropResult(state_.results, payment->invoiceHeaderId);
        state_.failure = message(Kind::paymentSavedReloadFailed);
    }
    if (!result.refreshed) state_.notice = message(Kind::savedNotRefreshed);
    publish();
}

QCoro::Task<> LaybyPaymentsController::printJobs(QList<ReprintJob> jobs, ReprintLabels labels)
{
    std::optional<QString> printer;
    if (state_.configuration) printer = state_.configuration->slipPrinter;
    co_await parts_.till.printer.printJobs(std::move(jobs), std::move(labels), std::move(printer));
}

QCoro::Task<> LaybyPaymentsController::printDocuments(ReprintLabels labels)
{
    if (!state_.lastPaymentCommand || !state_.lastPaymentResult) co_return;
    QPointer<LaybyPaymentsController> self(this);
    const LaybyPaymentCommandRef command = state_.lastPaymentCommand;
    const LaybyPaymentResult result = *state_.lastPaymentResult;
    bool failed = false;
    try {
        QList<ReprintJob> jobs = co_await parts_.workflow.prepareReceipt(command, result);
        if (!self) co_return;
        co_await printJobs(std::move(jobs), labels);
        if (!self) co_return;
    } catch (...) {
        if (!self) co_return;
        qCWarning(logging::returns) << "Printing a lay-by receipt failed.";
        failed = true;
    }
    if (result.fullyPaid || result.remainingBalance <= *Decimal::parse("0.005")) {
        try {
            QList<ReprintJob> jobs = co_await parts_.workflow.prepareFinalInvoice(result.invoiceNo);
            if (!self) co_return;
            co_await printJobs(std::move(jobs), labels);
            if (!self) co_return;
        } catch (...) {
            if (!self) co_return;
            qCWarning(logging::returns) << "Printing a lay-by's final invoice failed.";
            failed = true;
        }
    }
    if (failed) {
        state_.failure = message(Kind::paymentSavedPrintFailed);
        publish();
    }
}

QCoro::Task<> LaybyPaymentsController::printAgain(ReprintLabels labels)
{
    if (state_.busy || !state_.lastPaymentCommand) co_return;
    QPointer<LaybyPaymentsController> self(this);
    state_.busy = true;
    state_.failure.reset();
    publish();
    try {
        co_await requireOnline();
        if (!self) co_return;
        co_await printDocuments(labels);
        if (!self) co_return;
    } catch (...) {
        if (!self) co_return;
        recordFailure(caughtLaybyFailure(), std::nullopt);
    }
    state_.busy = false;
    publish();
}

QCoro::Task<> LaybyPaymentsController::retry(ReprintLabels labels, LaybyPaymentsAsks asks)
{
    // What is unknown is read back before anything is sent again.
    if (!state_.busy && !state_.unsettled.isEmpty()) {
        co_await checkWithErp();
        co_return;
    }
    std::optional<qint64> id;
    if (const auto payment = state_.pendingPayment())
        id = payment->invoiceHeaderId;
    else if (const auto refund = state_.pendingRefund())
        id = refund->invoiceHeaderId;
    if (state_.busy || !id) co_return;
    QPointer<LaybyPaymentsController> self(this);
    // A refund taken up from the journal goes with a supervisor's code asked again.
    if (const LaybyActionCommandRef refund = state_.pendingRefund(); refund && refund->authorisationCode.isEmpty()) {
        if (!asks.authorise) co_return;
        state_.dialogOpen = true;
        publish();
        const std::optional<QString> code = co_await asks.authorise(
            true, refund->cardRefund ? std::optional<Decimal>(refund->cardRefund->amount) : std::nullopt);
        if (!self) co_return;
        state_.dialogOpen = false;
        if (code && code->trimmed().isEmpty()) state_.failure = message(Kind::emptyCode);
        if (!code || code->trimmed().isEmpty()) {
            publish();
            co_return;
        }
        auto withCode = std::make_shared<LaybyActionCommand>(*refund);
        withCode->authorisationCode = *code;
        state_.pendingRefundCommand = std::move(withCode);
    }
    state_.busy = true;
    state_.failure.reset();
    publish();
    reportRecoveryPending();
    bool unknown = false;
    try {
        co_await submitPending(labels);
        if (!self) co_return;
    } catch (...) {
        if (!self) co_return;
        unknown = recordCaughtFailure(id);
    }
    if (unknown) co_await takeUpUnsettled();
    if (!self) co_return;
    state_.busy = false;
    publish();
    reportRecoveryPending();
}

QCoro::Task<> LaybyPaymentsController::checkWithErp()
{
    if (state_.busy) co_return;
    QPointer<LaybyPaymentsController> self(this);
    state_.busy = true;
    state_.failure.reset();
    publish();
    reportRecoveryPending();
    try {
        // An answer this session lost is in the journal as one a restart left.
        if (state_.unsettled.isEmpty()) co_await takeUpUnsettled();
        if (!self) co_return;
        co_await requireOnline();
        if (!self) co_return;
        co_await settleUnsettled();
        if (!self) co_return;
    } catch (...) {
        if (!self) co_return;
        state_.failure = caughtLaybyFailure().message;
    }
    state_.busy = false;
    publish();
    reportRecoveryPending();
}

void LaybyPaymentsController::cancelPending()
{
    if (state_.busy || !state_.canCancelPending()) return;
    state_.pendingPaymentCommand.reset();
    // Nothing of it is with the ERP and no card was charged: the cashier hands the money back.
    if (!pendingPaymentUuid_.isEmpty())
        QCoro::connect(noteMoneyCommand(parts_.till.journal, pendingPaymentUuid_, MoneyCommandState::done), this,
                       [] {});
    pendingPaymentUuid_.clear();
    state_.pendingRefused = false;
    state_.heldEvidence.clear();
    state_.selected.reset();
    state_.history.clear();
    state_.failure.reset();
    publish();
    reportRecoveryPending();
}

// ---- Held card approvals --------------------------------------------------------------------------

QCoro::Task<> LaybyPaymentsController::loadHeldEvidence(QString commandUuid)
{
    QPointer<LaybyPaymentsController> self(this);
    QList<PendingCardEvidence> held =
        co_await readHeldCardMoney(parts_.till.journal, parts_.till.terminal.id, laybyCardMoney, commandUuid,
                                   recordedOperationCarries, "Reading the money journal's lay-by card money failed.");
    if (!self) co_return;
    state_.heldEvidence = std::move(held);
    publish();
}

QCoro::Task<> LaybyPaymentsController::endRecordedOperation(QString commandUuid, bool justRecorded)
{
    QPointer<LaybyPaymentsController> self(this);
    const std::optional<QList<PendingCardEvidence>> held =
        co_await endRecordedCommand(parts_.till.journal, parts_.till.terminal.id, commandUuid, justRecorded,
                                    laybyCardMoney, recordedOperationCarries);
    if (!self || !held || !justRecorded) co_return;
    if (!held->isEmpty()) state_.heldEvidence = *held;
    publish();
}

QCoro::Task<> LaybyPaymentsController::keepUnsentInstalment(LaybyPaymentCommandRef payment, QString uuid,
                                                           QString laybyNo)
{
    MoneyJournal& journal = parts_.till.journal;
    // No history yet: it is read when the instalment is first sent, and a command never sent is
    // never read back.
    MoneyCommand kept =
        laybyJournalCommand(MoneyCommandKind::laybyInstalment, uuid, parts_.till, payment->shift.shiftNo, laybyNo);
    kept.payloadJson = instalmentPayload(*payment, laybyNo, {});
    try {
        co_await keepMoneyCommand(journal, kept);
    } catch (...) {
        // Sending writes it again, and sends nothing while it cannot be written.
        qCWarning(logging::returns) << "Keeping lay-by instalment" << uuid << "in the money journal failed.";
    }
}

QCoro::Task<> LaybyPaymentsController::journalInstalment(LaybyPaymentCommandRef payment, QString uuid)
{
    if (instalmentsJournalled_.contains(uuid)) co_return;
    QPointer<LaybyPaymentsController> self(this);
    MoneyJournal& journal = parts_.till.journal;
    // A command sent before keeps the history it was written with: the payment may be in the
    // lay-by's history now. One never sent takes the history as it stands.
    const std::optional<MoneyCommand> kept = co_await journal.command(uuid);
    if (!self) co_return;
    if (kept && unsettledOf(*kept) && !neverSent(kept->state)) {
        instalmentsJournalled_.insert(uuid);
        co_return;
    }
    co_await requireOnline();
    if (!self) co_return;
    const QList<PaymentHistoryEntry> history = co_await parts_.workflow.loadHistory(payment->invoiceHeaderId);
    if (!self) co_return;
    QStringList before;
    for (const PaymentHistoryEntry& entry : history) before.append(entry.paymentNo);
    const QString laybyNo = state_.selected && state_.selected->invoiceHeaderId == payment->invoiceHeaderId
        ? state_.selected->invoiceNo
        : QString();
    MoneyCommand journalled =
        laybyJournalCommand(MoneyCommandKind::laybyInstalment, uuid, parts_.till, payment->shift.shiftNo, laybyNo);
    journalled.payloadJson = instalmentPayload(*payment, laybyNo, before);
    co_await keepMoneyCommand(journal, journalled);
    if (self) instalmentsJournalled_.insert(uuid);
}

QCoro::Task<> LaybyPaymentsController::takeUpUnsettled()
{
    QPointer<LaybyPaymentsController> self(this);
    const std::optional<MoneyJournalContents> contents = co_await readMoneyPageJournal(
        this, parts_.till.journal, parts_.till.terminal.id, "Reading the money journal's lay-by operations failed.");
    if (!contents) co_return;
    OpenCommandPage page;
    page.kinds = {MoneyCommandKind::laybyInstalment, MoneyCommandKind::laybyRefund};
    page.readsPayload = [](const MoneyCommand& open) { return unsettledOf(open).has_value(); };
    page.endRecorded = [this](QString key) { return endRecordedOperation(std::move(key), false); };
    page.takeUp = [this, &contents](MoneyCommand open, OpenCommandCourse course) -> QCoro::Task<bool> {
        LaybyUnsettledOperation operation = *unsettledOf(open);
        operation.tenders = standingTenders(*contents, std::move(operation.tenders));
        switch (course) {
        case OpenCommandCourse::refused:
            // A refused instalment comes back as it was, to be sent again or cancelled. Card money
            // held (its own or another's) comes back as that money instead, for a supervisor to
            // release; the instalment is taken up at a start that finds nothing held.
            if (operation.instalment && state_.heldEvidence.isEmpty() && !state_.pendingPaymentCommand) {
                takeUpInstalment(operation, true);
                state_.notice = message(Kind::recoveredRefused);
            }
            co_return true;
        case OpenCommandCourse::unsent:
            if (operation.instalment) {
                // An instalment the till kept and never sent: the ERP cannot hold it, so it is
                // pending again as it was, without a read-back, unless other money is held or
                // pending first.
                const bool othersHeld =
                    std::any_of(state_.heldEvidence.begin(), state_.heldEvidence.end(),
                                [&open](const PendingCardEvidence& e) { return e.commandUuid != open.key; });
                if (!othersHeld && !state_.pendingPaymentCommand && !state_.pendingRefundCommand) {
                    takeUpInstalment(operation, false);
                    co_await loadHeldEvidence(open.key);
                }
                co_return true;
            }
            break;
        case OpenCommandCourse::unknown:
            break;
        }
        // The ERP's answer is not known (a refund never sent included): read back from the ERP.
        if (std::none_of(state_.unsettled.begin(), state_.unsettled.end(),
                         [&open](const LaybyUnsettledOperation& o) { return o.commandKey == open.key; }))
            state_.unsettled.append(operation);
        co_return true;
    };
    if (!co_await takeUpOpenCommands(this, parts_.till.journal, parts_.till.terminal.id, *contents, std::move(page)))
        co_return;
    publish();
}

void LaybyPaymentsController::takeUpInstalment(const LaybyUnsettledOperation& operation, bool refused)
{
    auto command = std::make_shared<LaybyPaymentCommand>();
    command->invoiceHeaderId = operation.invoiceHeaderId;
    command->tenders = operation.tenders;
    command->terminal = parts_.till.terminal;
    if (parts_.till.employee) command->employee = *parts_.till.employee;
    if (parts_.till.shift) command->shift = *parts_.till.shift;
    state_.pendingPaymentCommand = std::move(command);
    pendingPaymentUuid_ = operation.commandKey;
    state_.pendingRefused = refused;
}

void LaybyPaymentsController::takeUpCardRefund(const LaybyUnsettledOperation& operation)
{
    // The supervisor's code is never kept: it is asked again when the refund is sent.
    const std::shared_ptr<LaybyActionCommand> command = actionCommand(operation.invoiceHeaderId, QString());
    command->payType = operation.cardRefund->payType;
    command->reference = operation.cardRefund->reference;
    command->cardRefund = operation.cardRefund;
    state_.pendingRefundCommand = command;
    pendingRefundUuid_ = operation.commandKey;
    state_.pendingRefused = false;
}

QCoro::Task<> LaybyPaymentsController::settleUnsettled()
{
    QPointer<LaybyPaymentsController> self(this);
    MoneyJournal& journal = parts_.till.journal;
    bool anyBooked = false;
    bool anyNotBooked = false;
    bool anyRefundHeld = false;
    bool anyRefundNotBooked = false;
    while (!state_.unsettled.isEmpty()) {
        const LaybyUnsettledOperation operation = state_.unsettled.first();
        bool booked = false;
        if (operation.instalment) {
            // Booked when the lay-by's history holds a payment of the amount that was not there before.
            const QList<PaymentHistoryEntry> history = co_await parts_.workflow.loadHistory(operation.invoiceHeaderId);
            if (!self) co_return;
            booked = std::any_of(history.begin(), history.end(), [&operation](const PaymentHistoryEntry& entry) {
                return !operation.historyBefore.contains(entry.paymentNo) && entry.amount == operation.amount;
            });
        } else {
            // Booked when the lay-by is no longer active.
            const LaybySummary summary = co_await parts_.workflow.loadInvoice(operation.invoiceHeaderId);
            if (!self) co_return;
            booked = !summary.isActive();
        }
        // One payment at a time; the pending one may be this very instalment, its answer lost.
        if (operation.instalment && !booked && state_.pendingPaymentCommand &&
            pendingPaymentUuid_ != operation.commandKey)
            break;
        state_.unsettled.removeFirst();
        // What the ERP holds of the lay-by is known again: it takes operations again.
        parts_.workflow.settleUnknownOutcome(operation.invoiceHeaderId);
        state_.blockedInvoiceIds.remove(operation.invoiceHeaderId);
        qCInfo(logging::returns) << "Lay-by operation" << operation.commandKey << "read back from the ERP:"
                                 << (booked ? "booked" : "not booked");
        // The same instalment, or the refund with its approved card refund, is sent again when the
        // ERP does not hold it. A refund or expiry the ERP did not book moved no cash; an approved
        // card refund of it waits for a supervisor, who records it as paid out.
        const bool sentAgain =
            operation.instalment || pendingRefundUuid_ == operation.commandKey || operation.cardRefund.has_value();
        const ReadBackEnd end =
            co_await endReadBack(journal, parts_.till.terminal.id, operation.commandKey, booked, sentAgain,
                                 [this](QString uuid) { return endRecordedOperation(std::move(uuid), true); });
        if (!self) co_return;
        switch (end) {
        case ReadBackEnd::recorded:
            // The page's pending command of this session, if it was this one, is done.
            anyBooked = true;
            if (pendingPaymentUuid_ == operation.commandKey) {
                state_.pendingPaymentCommand.reset();
                pendingPaymentUuid_.clear();
            }
            if (pendingRefundUuid_ == operation.commandKey) {
                state_.pendingRefundCommand.reset();
                pendingRefundUuid_.clear();
            }
            break;
        case ReadBackEnd::handInAgain:
            anyNotBooked = true;
            if (operation.instalment)
                takeUpInstalment(operation, false);
            else if (pendingRefundUuid_ != operation.commandKey)
                takeUpCardRefund(operation);
            break;
        case ReadBackEnd::ended:
            anyRefundNotBooked = true;
            break;
        case ReadBackEnd::held:
            anyRefundHeld = true;
            break;
        }
    }
    co_await loadHeldEvidence(state_.pendingPaymentCommand ? pendingPaymentUuid_ : QString());
    if (!self) co_return;
    if (anyNotBooked)
        state_.notice = message(Kind::recoveredNotBooked);
    else if (anyRefundHeld)
        state_.notice = message(Kind::refundNotBookedHeld);
    else if (anyRefundNotBooked)
        state_.notice = message(Kind::refundNotBooked);
    else if (anyBooked)
        state_.notice = message(Kind::recoveredBooked);
    publish();
}

QCoro::Task<bool> LaybyPaymentsController::settleHeldBySupervisor(QString supervisorCode, bool approved)
{
    const std::optional<PendingCardEvidence> held = awaitingSupervisorWord(state_.heldEvidence);
    if (state_.busy || !held) co_return false;
    const bool carriedOn = held->commandUuid == pendingPaymentUuid_ || held->commandUuid == pendingRefundUuid_;
    // The pending instalment does not carry a charge whose answer was lost where the cashier took
    // cash in its place.
    const bool uncarried = held->commandUuid == pendingPaymentUuid_ && state_.pendingPaymentCommand &&
                           !tendersCarry(state_.pendingPaymentCommand->tenders, held->terminalTransactionId);
    co_return co_await settleHeldByWordStep(
        hooks(), [this] { return heldMoneyDesk(); }, *held, supervisorCode, approved, carriedOn, uncarried,
        [this](QString uuid) { return endRecordedOperation(uuid, false); }, Kind::generic);
}

QCoro::Task<bool> LaybyPaymentsController::releaseHeld(QString supervisorCode, ReprintLabels labels)
{
    co_return co_await releaseHeldStep(
        hooks(), [this, supervisorCode, labels] { return releaseSteps(supervisorCode, labels); }, Kind::generic);
}

QCoro::Task<bool> LaybyPaymentsController::releaseSteps(QString supervisorCode, ReprintLabels labels)
{
    QPointer<LaybyPaymentsController> self(this);
    QStringList notPrinted;
    // Card money of operations the ERP never recorded is settled before anything is released. A
    // refund already paid out cannot be taken back: it is recorded as paid out, with a slip for the
    // shift's cash-up.
    const QDateTime at = parts_.till.now ? parts_.till.now() : QDateTime::currentDateTime();
    HeldMoneyReleasePage page;
    page.reason = QStringLiteral("The ERP refused the lay-by operation or never received it.");
    page.at = at.toUTC();
    page.settled = [this, self, at, reason = page.reason, labels,
                    &notPrinted](PendingCardEvidence evidence, HeldChargeSettlement settled,
                                 QString supervisor) -> QCoro::Task<bool> {
        if (settled == HeldChargeSettlement::paidOut) {
            const PaidOutCardRefund paidOut{
                .refund = evidence,
                .supervisor = supervisor,
                .reason = reason,
                .shiftNo = parts_.till.shift ? parts_.till.shift->shiftNo : evidence.shiftNo,
                .terminalNo = parts_.till.terminal.terminalNo,
                .branchName = parts_.till.terminal.branchName,
                .cashier = parts_.till.employee ? parts_.till.employee->displayName : QString(),
                .at = at.toLocalTime()};
            std::optional<QString> printer;
            if (state_.configuration) printer = state_.configuration->slipPrinter;
            if (!co_await recordPaidOutCardRefund(parts_.till.journal, parts_.till.printer, paidOut, labels, printer))
                notPrinted.append(evidence.terminalTransactionId);
            if (!self) co_return false;
        }
        qCInfo(logging::returns) << "A supervisor released the lay-by card operation" << evidence.terminalTransactionId
                                 << "of command" << evidence.commandUuid;
        co_return true;
    };
    page.shown = [this] { publish(); };
    page.endRecorded = [this](QString uuid) { return endRecordedOperation(std::move(uuid), false); };
    const std::optional<HeldMoneyRelease> released =
        co_await releaseHeldMoney(this, heldMoneyDesk(), supervisorCode, state_.heldEvidence, std::move(page));
    if (!self || !released) co_return false;
    state_.pendingPaymentCommand.reset();
    state_.pendingRefundCommand.reset();
    pendingPaymentUuid_.clear();
    pendingRefundUuid_.clear();
    state_.pendingRefused = false;
    state_.selected.reset();
    state_.history.clear();
    state_.notice = message(released->commands.onlyGivenBack() ? Kind::chargeGivenBack : Kind::released);
    if (!notPrinted.isEmpty())
        state_.failure = message(Kind::paidOutSlipPrintFailed, notPrinted.join(QStringLiteral(", ")));
    co_return true;
}

// ---- Refund and expiry ----------------------------------------------------------------------------

QCoro::Task<std::optional<LocalSalePayment>> LaybyPaymentsController::captureCardRefund(LaybyActionCommandRef command,
                                                                                        LaybyPaymentsAsks asks,
                                                                                        QString uuid, QString reference)
{
    QPointer<LaybyPaymentsController> self(this);
    const Decimal refundable = co_await parts_.workflow.prepareRefund(command);
    if (!self) co_return std::nullopt;
    const LocalPayType payType = *command->payType;
    RefundCaptureRequest request;
    request.payTypes = {payType};
    request.due = refundable;
    request.terminalAvailable = state_.configuration && state_.configuration->paymentTerminalHost &&
                                !state_.configuration->paymentTerminalHost->trimmed().isEmpty();
    const std::optional<RefundCaptureAnswer> answer = co_await asks.captureCardRefund(std::move(request));
    if (!self || !answer) co_return std::nullopt;
    co_await requireOnline();
    if (!self) co_return std::nullopt;
    const Decimal again = co_await parts_.workflow.prepareRefund(command);
    if (!self) co_return std::nullopt;
    if (answer->amount != refundable || again != refundable) {
        state_.failure = message(Kind::refundableChanged);
        publish();
        co_return std::nullopt;
    }
    LocalSalePayment tender;
    tender.payType = payType;
    tender.amount = refundable;
    tender.cardCaptureMode = answer->captureMode;
    if (answer->captureMode == CardCaptureMode::terminal) {
        co_await requireOnline();
        if (!self) co_return std::nullopt;
        const std::optional<QString> host =
            state_.configuration ? state_.configuration->paymentTerminalHost : std::nullopt;
        if (!host || host->trimmed().isEmpty()) throw CardTerminalException();
        // The refund command is in the journal before the card refund is sent under its own id;
        // what the terminal answered is kept there even when the page goes meanwhile.
        MoneyCommand journalled =
            laybyJournalCommand(MoneyCommandKind::laybyRefund, uuid, parts_.till, command->shift.shiftNo, reference);
        journalled.state = MoneyCommandState::cardOperations;
        journalled.payloadJson = actionPayload(command->invoiceHeaderId, reference, true);
        MoneyJournal& journal = parts_.till.journal;
        co_await keepMoneyCommand(journal, journalled);
        std::optional<CardOperationResult> result;
        try {
            result = co_await parts_.till.cardOperations.run(uuid, CardOperationKind::refund, refundable, std::nullopt,
                                                             host);
        } catch (...) {
            throw CardTerminalException();
        }
        if (result->operation.state == CardOperationState::declined)
            co_await noteMoneyCommand(journal, uuid, MoneyCommandState::done);
        if (!self) co_return std::nullopt;
        if (!result->approved() || !result->evidence) {
            // An answer the terminal could not give holds the page until it is settled.
            if (!isSettled(result->operation.state)) co_await loadHeldEvidence(uuid);
            throw CardTerminalException();
        }
        tender.reference = result->operation.terminalTransactionId;
        tender.cardEvidence = result->evidence;
        try {
            co_await journal.setPayload(uuid, actionPayload(command->invoiceHeaderId, reference, true, tender));
        } catch (...) {
            // The refund goes on: only a command lost with the till would miss it, and its approved
            // card refund is then still held for a supervisor.
            qCWarning(logging::returns) << "Keeping the approved card refund of lay-by refund" << uuid
                                        << "in the money journal failed.";
        }
        if (!self) co_return std::nullopt;
    } else {
        tender.reference = answer->reference;
    }
    co_return tender;
}

QCoro::Task<> LaybyPaymentsController::runAction(bool refund, LaybyPaymentsAsks asks, ReprintLabels labels)
{
    if (!state_.mayBrowse() || !state_.selected || state_.selectedUnknown() || !state_.selected->isActive()) co_return;
    const LaybySummary selected = *state_.selected;
    if (refund) refundLayby_ = selected;
    co_await runCashierStep(selected.invoiceHeaderId,
                            [this, refund, selected, asks = std::move(asks), labels = std::move(labels)] {
                                return takeAction(refund, selected, asks, labels);
                            });
}

QCoro::Task<> LaybyPaymentsController::takeAction(bool refund, LaybySummary selected, LaybyPaymentsAsks asks,
                                                  ReprintLabels labels)
{
    QPointer<LaybyPaymentsController> self(this);
    const qint64 id = selected.invoiceHeaderId;
    co_await parts_.workflow.ensureActionReady(id);
    if (!self) co_return;
    // The amount to be refunded is shown before the supervisor and the pay type are asked: the
    // ERP's history as it is now, which is what the refund gives back.
    std::optional<Decimal> refundable;
    if (refund) {
        QList<PaymentHistoryEntry> history = co_await parts_.workflow.loadHistory(id);
        if (!self) co_return;
        refundable = laybyRefundableAmount(history);
        state_.history = std::move(history);
        if (!refundable) throw LaybyRejectedException(LaybyRefusal::nothingRefundable);
    }
    state_.dialogOpen = true;
    publish();
    const std::optional<QString> code = co_await asks.authorise(refund, refundable);
    if (!self) co_return;
    bool proceed = code.has_value();
    if (code && code->trimmed().isEmpty()) {
        state_.failure = message(Kind::emptyCode);
        proceed = false;
    }
    std::optional<LocalPayType> payType;
    std::optional<LocalSalePayment> cardTender;
    QString refundUuid;
    if (proceed && refund) {
        QList<LocalPayType> options;
        for (const LocalPayType& type : state_.payTypes)
            if (isOfferedForRefund(type)) options.append(type);
        payType = co_await asks.refundType(options);
        if (!self) co_return;
        proceed = payType.has_value();
        if (proceed && payType->isCard()) {
            const std::shared_ptr<LaybyActionCommand> probe = actionCommand(id, *code);
            probe->payType = payType;
            refundUuid = parts_.till.transactionIdGenerator();
            cardTender = co_await captureCardRefund(probe, asks, refundUuid, selected.invoiceNo);
            if (!self) co_return;
            proceed = cardTender.has_value();
        }
    }
    state_.dialogOpen = false;
    publish();
    if (proceed) {
        const std::shared_ptr<LaybyActionCommand> command = actionCommand(id, *code);
        if (refund) command->payType = cardTender ? cardTender->payType : payType;
        command->reference = cardTender ? cardTender->reference : QString();
        command->cardRefund = cardTender;
        if (cardTender && cardTender->cardCaptureMode == CardCaptureMode::terminal) {
            // The customer holds the money now: the journal keeps the approved refund under its
            // command through a refusal and a restart.
            state_.pendingRefundCommand = command;
            pendingRefundUuid_ = refundUuid;
            publish();
            co_await submitPending(labels);
        } else {
            co_await requireOnline();
            if (!self) co_return;
            // Written before it is sent: its answer, if lost, is settled by reading the lay-by back.
            MoneyJournal& journal = parts_.till.journal;
            const QString uuid = parts_.till.transactionIdGenerator();
            MoneyCommand journalled = laybyJournalCommand(MoneyCommandKind::laybyRefund, uuid, parts_.till,
                                                          command->shift.shiftNo, selected.invoiceNo);
            journalled.payloadJson = actionPayload(id, selected.invoiceNo, refund);
            co_await journal.prepare(journalled);
            co_await journal.setState(uuid, MoneyCommandState::sent);
            if (!self) co_return;
            std::optional<LaybyActionResult> result;
            std::optional<LaybyFailure> failed;
            bool mayBeBooked = false;
            try {
                result = refund ? co_await parts_.workflow.refund(command) : co_await parts_.workflow.expire(command);
            } catch (const LaybyRejectedException&) {
                failed = caughtLaybyFailure();
            } catch (const LaybyRequiresOnlineException&) {
                failed = caughtLaybyFailure();
            } catch (...) {
                failed = caughtLaybyFailure();
                mayBeBooked = true;
            }
            // A refusal, or nothing sent, moved nothing; any other answer may have been booked,
            // and the lay-by is read back before anything else.
            co_await noteMoneyCommand(journal, uuid,
                                      mayBeBooked ? MoneyCommandState::outcomeUnknown : MoneyCommandState::done);
            if (!self) co_return;
            if (mayBeBooked) {
                LaybyUnsettledOperation unsettled;
                unsettled.commandKey = uuid;
                unsettled.instalment = false;
                unsettled.invoiceHeaderId = id;
                unsettled.laybyNo = selected.invoiceNo;
                state_.unsettled.append(unsettled);
            }
            if (failed) {
                recordFailure(*failed, id);
            } else {
                co_await completeAction(command, std::move(*result), refund, labels);
            }
        }
    }
}

std::shared_ptr<LaybyActionCommand> LaybyPaymentsController::actionCommand(qint64 invoiceHeaderId,
                                                                           const QString& authorisationCode) const
{
    auto command = std::make_shared<LaybyActionCommand>();
    command->invoiceHeaderId = invoiceHeaderId;
    command->terminal = parts_.till.terminal;
    if (parts_.till.shift) command->shift = *parts_.till.shift;
    command->authorisationCode = authorisationCode;
    return command;
}

QCoro::Task<> LaybyPaymentsController::completeAction(LaybyActionCommandRef command, LaybyActionResult result,
                                                      bool refund, ReprintLabels labels)
{
    QPointer<LaybyPaymentsController> self(this);
    const qint64 invoiceHeaderId = command->invoiceHeaderId;
    if (!result.refreshed && refund && result.refundedAmount)
        // The cashier hands over what the ERP refunded, whether or not the terminal's copies caught up.
        state_.notice = message(Kind::refundedNotRefreshed, laybyScreenMoney(*result.refundedAmount));
    else if (!result.refreshed)
        state_.notice = message(Kind::savedNotRefreshed);
    else if (refund)
        state_.notice =
            message(Kind::refunded, result.refundedAmount ? laybyScreenMoney(*result.refundedAmount) : QString());
    else
        state_.notice = message(Kind::expired);
    state_.selected.reset();
    state_.history.clear();
    dropResult(state_.results, invoiceHeaderId);
    publish();
    if (refund) {
        co_await printRefundSlip(command, result, std::move(labels));
        if (!self) co_return;
    }
    // The lay-by shows again as the ERP now holds it, voided, with its history; it is no longer
    // among the active lay-bys of the results.
    try {
        co_await refreshSelected(invoiceHeaderId);
        if (!self) co_return;
    } catch (...) {
    }
}

// The cash is handed over now, so the slip is printed before anything else is asked of the ERP.
// Printing never undoes the refund and never fails the caller: a failure is only told.
QCoro::Task<> LaybyPaymentsController::printRefundSlip(LaybyActionCommandRef command, LaybyActionResult result,
                                                       ReprintLabels labels)
{
    QPointer<LaybyPaymentsController> self(this);
    LaybyRefundSlipParts parts;
    if (refundLayby_ && refundLayby_->invoiceHeaderId == command->invoiceHeaderId) parts.layby = refundLayby_;
    parts.command = *command;
    parts.result = std::move(result);
    if (parts_.till.employee) parts.cashier = parts_.till.employee->displayName;
    parts.date = (parts_.till.now ? parts_.till.now() : QDateTime::currentDateTime()).toLocalTime();
    bool failed = false;
    try {
        const std::optional<ReprintJob> slip = laybyRefundSlip(parts);
        if (!slip) throw ReprintException(ReprintFailure::invalidPayload);
        co_await printJobs({*slip}, std::move(labels));
        if (!self) co_return;
    } catch (...) {
        if (!self) co_return;
        qCWarning(logging::returns) << "Printing the slip of lay-by refund" << parts.result.invoiceNo << "failed.";
        failed = true;
    }
    if (failed) {
        state_.failure = message(Kind::refundSavedPrintFailed);
        publish();
    }
}

} // namespace valtora
