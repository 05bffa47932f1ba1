#pragma once

#include "core/support/decimal.h"
#include "features/reprints/domain/reprints.h"
#include "features/sync/domain/sync_enums.h"
#include "features/transactions/application/money_page_configuration.h"
#include "features/transactions/application/money_page_till.h"
#include "features/transactions/application/returns_controller.h"
#include "features/transactions/domain/layby_failures.h"
#include "features/transactions/domain/layby_types.h"
#include "money/domain/card_operation.h"
#include "money/domain/local_pay_type.h"
#include "money/domain/local_payment.h"
#include "money/domain/money_command.h"
#include "money/domain/pending_card_evidence.h"
#include "money/domain/terminal_sales_configuration.h"
#include "till/local_employee.h"
#include "till/local_shift.h"
#include "till/terminal_registration.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QString>

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>

namespace valtora {

class CardOperationRunner;
struct HeldMoneyDesk;
template <typename State> struct MoneyPageHooks;
class MoneyJournal;
class ExternalSyncStatusPort;
class LaybyPaymentWorkflow;
class TerminalMoneySettings;
class SupervisorCheck;

// A text of the lay-by screen, told by its kind; the screen words it in the active language.
// `detail` carries the ERP's refusal text, a payment number or an amount as the kind needs; a
// refusal of the terminal's own checks is told by `refusal` instead.
struct LaybyPageMessage {
    enum class Kind {
        // Failures.
        outcomeUnknown,
        rejected, // detail: the ERP's trimmed message, or `refusal`
        requiresOnline,
        cardTerminal,
        invalidLayby,
        generic,
        emptyCode,
        amountsNoLongerValid,
        refundableChanged,
        paymentSavedReloadFailed,
        paymentSavedPrintFailed,
        refundSavedPrintFailed,
        paidOutSlipPrintFailed, // detail: the card transaction ids whose paid-out slip did not print
        releaseCodeRefused,
        chargeRefundRefused,
        // Notices.
        paymentSaved, // detail: the payment number
        laybyUpdated,
        savedNotRefreshed,
        refundedNotRefreshed, // detail: the refunded amount as screen money
        refunded,             // detail: the refunded amount as screen money, empty when the ERP named none
        expired,
        released,
        // A card charge that an instalment the ERP recorded does not carry was refunded.
        chargeGivenBack,
        // A lay-by operation left with an unknown answer, read back from the ERP: it was booked, or
        // it was not: an instalment, or a refund whose command the page still holds, waits to be
        // sent again; any other refund moved no cash, and a card refund it holds waits for a
        // supervisor's release.
        recoveredBooked,
        recoveredNotBooked,
        refundNotBooked,
        refundNotBookedHeld,
        // An instalment the ERP refused before the terminal stopped, taken up again: it waits to be
        // sent again or cancelled.
        recoveredRefused,
    };
    LaybyPageMessage(Kind kind = Kind::generic, QString detail = {}, std::optional<LaybyRefusal> refusal = {})
        : kind(kind), detail(std::move(detail)), refusal(refusal)
    {
    }

    Kind kind;
    QString detail;
    std::optional<LaybyRefusal> refusal;

    // A notice of an operation that still waits to be finished, not of one that went well.
    bool tellsOfHeldWork() const
    {
        return kind == Kind::recoveredNotBooked || kind == Kind::refundNotBookedHeld || kind == Kind::recoveredRefused;
    }

    friend bool operator==(const LaybyPageMessage&, const LaybyPageMessage&) = default;
};

// What a failed lay-by operation leaves on the screen.
struct LaybyFailure {
    LaybyPageMessage message;
    // The ERP could not be reached: the screen shows synchronisation offline.
    bool offline = false;
    // The ERP's answer was lost: the lay-by stays blocked until it is looked up again.
    bool outcomeUnknown = false;
    // What any other failure said, for the log.
    std::optional<QString> reason;
};

// The failure of the exception being handled: called inside the catch handler that caught it.
LaybyFailure caughtLaybyFailure();

// "R " and the amount to 2 places in its shortest form, ".00" added when it has no decimal point.
QString laybyScreenMoney(const Decimal& amount);

// A lay-by operation sent without a key whose ERP answer is not known (lost, or lost with a
// restart): it is settled by reading the lay-by back, its history for an instalment (a payment
// that was not there before), its status for a refund or an expiry.
struct LaybyUnsettledOperation {
    QString commandKey;
    bool instalment = true;
    qint64 invoiceHeaderId = 0;
    QString laybyNo;
    Decimal amount;            // an instalment's tenders
    QStringList historyBefore; // an instalment: the payment numbers the lay-by had before it
    QList<LocalSalePayment> tenders;
    std::optional<LocalSalePayment> cardRefund; // a refund: the card refund the terminal approved

    friend bool operator==(const LaybyUnsettledOperation&, const LaybyUnsettledOperation&) = default;
};

struct LaybyPaymentsPageState {
    QString searchText;
    QList<LaybySummary> results;
    std::optional<LaybySummary> selected;
    QList<PaymentHistoryEntry> history;
    QList<LocalPayType> payTypes;
    std::optional<TerminalSalesConfiguration> configuration;
    ExternalSyncState onlineState = ExternalSyncState::notConfigured;
    bool busy = true; // until the start-up step ends
    bool dialogOpen = false;
    std::optional<LaybyPageMessage> notice;
    std::optional<LaybyPageMessage> failure;
    LaybyPaymentCommandRef pendingPaymentCommand;
    LaybyActionCommandRef pendingRefundCommand;
    LaybyPaymentCommandRef lastPaymentCommand;
    std::optional<LaybyPaymentResult> lastPaymentResult;
    QSet<qint64> blockedInvoiceIds;
    // The ERP refused the pending command's last submission (an unknown outcome never sets it).
    bool pendingRefused = false;
    // The card approvals kept for the pending command once the ERP refused it, or, with no command,
    // those an earlier session left behind: only a supervisor's release ends them.
    QList<PendingCardEvidence> heldEvidence;
    // Operations whose ERP answer is not known, to be read back before anything else.
    QList<LaybyUnsettledOperation> unsettled;

    LaybyPaymentCommandRef pendingPayment() const;
    LaybyActionCommandRef pendingRefund() const;
    // Card approvals of an earlier session whose command was lost with it.
    bool recovered() const { return !pendingPaymentCommand && !pendingRefundCommand && !heldEvidence.isEmpty(); }
    bool hasPending() const { return pendingPayment() || pendingRefund() || recovered() || !unsettled.isEmpty(); }
    // A supervisor may release the held approvals: after a refusal, or those of an earlier session.
    // A charge of an instalment the ERP recorded without it is given back the same way, and the
    // instalment stays the ERP's.
    bool mayRelease() const
    {
        return !busy && !heldEvidence.isEmpty() && unsettled.isEmpty() &&
               ((recovered() && std::all_of(heldEvidence.begin(), heldEvidence.end(),
                                            [](const PendingCardEvidence& e) {
                                                return e.releasable() || e.notCarriedByRecordedCommand();
                                            })) ||
                (pendingRefused && (pendingPayment() || pendingRefund())));
    }
    bool selectedUnknown() const { return selected && blockedInvoiceIds.contains(selected->invoiceHeaderId); }
    // A pending payment none of whose tenders is a card the terminal approved.
    bool canCancelPending() const;
    bool actionable() const;
    bool mayReceivePayment() const;
    bool recoveryPending() const { return busy || hasPending(); }
    bool mayBrowse() const { return !busy && !hasPending(); }
};

// What the instalment's tender dialog is asked with. `check` is asked before each tender is captured:
// none accepts it, a message refuses it.
struct LaybyInstalmentRequest {
    TerminalSalesConfiguration configuration;
    QList<LocalPayType> payTypes;
    Decimal due;
    // The command the dialog's card charges belong to, for the store of pending card evidence.
    QString commandUuid;
    QString reference;
    QString shiftNo;
    qint64 terminalId = 0;
    std::function<QCoro::Task<std::optional<LaybyPageMessage>>(Decimal amount)> check;
};

// The questions the screen asks the cashier and the supervisor; each answers none when cancelled.
struct LaybyPaymentsAsks {
    std::function<QCoro::Task<std::optional<QList<LocalSalePayment>>>(LaybyInstalmentRequest)> collectInstalment;
    // The supervisor's code, trimmed, under the action's caption (refund true, expiry false); a
    // refund's dialog shows the amount to be refunded.
    std::function<QCoro::Task<std::optional<QString>>(bool refund, std::optional<Decimal> refundable)> authorise;
    // The refund's pay type among `options` (cash and card pay types only).
    std::function<QCoro::Task<std::optional<LocalPayType>>(QList<LocalPayType> options)> refundType;
    std::function<QCoro::Task<std::optional<RefundCaptureAnswer>>(RefundCaptureRequest)> captureCardRefund;
};

// The collaborators of the lay-by controller; all borrowed, all outliving it.
struct LaybyPaymentsControllerParts {
    LaybyPaymentWorkflow& workflow;
    TerminalMoneySettings& salesRepository; // the terminal's configuration and pay types
    SupervisorCheck& supervisors;          // who authorises a release or a settlement
    MoneyPageTill till;
};

// The state holder of the lay-by payments screen: search, selection, instalments through the tender
// dialog, refunds (cash, or card on the terminal) and expiries through the lay-by workflow, and the
// printing of the instalment's receipt and final invoice and of the refund's slip. Operations never
// throw: failures become the state's failure. A payment or card refund the ERP has not confirmed
// stays as the very command object and can only be sent again. The controller may be deleted while
// an operation waits: nothing is touched afterwards.
class LaybyPaymentsController : public QObject {
    Q_OBJECT

public:
    explicit LaybyPaymentsController(LaybyPaymentsControllerParts parts, QObject* parent = nullptr);
    ~LaybyPaymentsController() override;

    const LaybyPaymentsPageState& state() const { return state_; }

    // `labels` caption the slip of a card refund that a release carried on at the start records as
    // paid out.
    QCoro::Task<> start(ReprintLabels labels = ReprintLabels());
    // The ERP's reachability as asked again when a synchronisation run ended (the rule is
    // followMoneyPageSyncStatus's).
    void followSyncStatus(ExternalSyncState state);
    // Loads the terminal's configuration and pay types again: the section is made when the dashboard
    // starts, before the first synchronisation brings them. A load that fails keeps what an earlier
    // one brought.
    QCoro::Task<> reloadConfiguration();
    void setSearchText(const QString& text);
    QCoro::Task<> search();
    QCoro::Task<> select(qint64 invoiceHeaderId);
    QCoro::Task<> pay(LaybyPaymentsAsks asks, ReprintLabels labels);
    QCoro::Task<> runAction(bool refund, LaybyPaymentsAsks asks, ReprintLabels labels);
    // Sends the pending command again; a refund taken up from the journal asks `asks.authorise` for
    // the supervisor's code first (without it, nothing is sent).
    QCoro::Task<> retry(ReprintLabels labels, LaybyPaymentsAsks asks = {});
    // Reads back from the ERP each operation whose answer is not known (one of this session's, or
    // one an earlier session left): a booked one ends, one the ERP does not hold waits to be sent
    // again.
    QCoro::Task<> checkWithErp();
    void cancelPending();
    QCoro::Task<> printAgain(ReprintLabels labels);
    // A supervisor releases the held card approvals: each approved card charge is refunded on the
    // card terminal first; true once every approval was released and the pending command dropped.
    QCoro::Task<bool> releaseHeld(QString supervisorCode, ReprintLabels labels);
    // A supervisor's word on the first held card operation the card terminal could not account for,
    // as settleHeldByWord takes it; true when recorded.
    QCoro::Task<bool> settleHeldBySupervisor(QString supervisorCode, bool approved);

signals:
    void stateChanged(const valtora::LaybyPaymentsPageState& state);
    void recoveryChanged(bool pending);

private:
    void publish();
    void reportRecoveryPending();
    // What the shared steps borrow of the page, and what tells its steps on held card money apart.
    MoneyPageHooks<LaybyPaymentsPageState> hooks();
    HeldMoneyDesk heldMoneyDesk() const;
    // The steps of a release, in the frame of a supervisor's step on held money.
    QCoro::Task<bool> releaseSteps(QString supervisorCode, ReprintLabels labels);
    void recordFailure(const LaybyFailure& failure, std::optional<qint64> invoiceHeaderId);
    // Records the failure being handled (called inside its catch handler); true when the ERP's
    // answer was lost, so that the operation is taken up from the journal to be checked.
    bool recordCaughtFailure(std::optional<qint64> invoiceHeaderId);
    QCoro::Task<> requireOnline();
    // A cashier's step on the lay-by `invoiceHeaderId`: the page busy meanwhile, the ERP's
    // reachability asked first, a failure recorded against the lay-by, the recovery reported before
    // and after. `step` stops where the page went.
    QCoro::Task<> runCashierStep(qint64 invoiceHeaderId, std::function<QCoro::Task<>()> step);
    // The steps of an instalment, and of a refund or an expiry, inside runCashierStep.
    QCoro::Task<> takeInstalment(qint64 id, LaybyPaymentsAsks asks, ReprintLabels labels);
    QCoro::Task<> takeAction(bool refund, LaybySummary selected, LaybyPaymentsAsks asks, ReprintLabels labels);
    // A refund's or an expiry's command on the lay-by, by this till, under the supervisor's code.
    std::shared_ptr<LaybyActionCommand> actionCommand(qint64 invoiceHeaderId, const QString& authorisationCode) const;
    QCoro::Task<> refreshSelected(qint64 invoiceHeaderId);
    QCoro::Task<std::optional<LaybyPageMessage>> checkBeforeCapture(qint64 invoiceHeaderId, Decimal amount);
    QCoro::Task<> submitPending(ReprintLabels labels);
    // Sends the pending command: its answer, or none once the page is gone or the ERP refused it
    // (the refusal is then the state's failure, the command kept for a retry or a release).
    template <typename Result>
    QCoro::Task<std::optional<Result>> postPending(std::function<QCoro::Task<Result>()> post,
                                                   QString LaybyPaymentsController::*heldUuid);
    QCoro::Task<> printDocuments(ReprintLabels labels);
    QCoro::Task<> completeAction(LaybyActionCommandRef command, LaybyActionResult result, bool refund,
                                 ReprintLabels labels);
    QCoro::Task<> printRefundSlip(LaybyActionCommandRef command, LaybyActionResult result, ReprintLabels labels);
    // `uuid` is the refund command's key in the journal; `reference` the lay-by's number.
    QCoro::Task<std::optional<LocalSalePayment>> captureCardRefund(LaybyActionCommandRef command,
                                                                   LaybyPaymentsAsks asks, QString uuid,
                                                                   QString reference);
    QCoro::Task<> printJobs(QList<ReprintJob> jobs, ReprintLabels labels);
    QCoro::Task<> loadHeldEvidence(QString commandUuid);
    // Prints the slip of a card refund a release recorded as paid out; false when it did not print.
    QCoro::Task<bool> printPaidOutSlip(MoneyCommand command, CardOperation refund, ReprintLabels labels);
    // The ERP holds the operation (just recorded, or marked so by an earlier run): it is done unless
    // card money it does not carry is still held, which is then shown for a supervisor to settle.
    QCoro::Task<> endRecordedOperation(QString commandUuid, bool justRecorded);
    // Keeps the instalment the tender dialog gave in the journal at once, before anything is asked
    // of the ERP: a till stopped before it was sent takes it up again at its next start.
    QCoro::Task<> keepUnsentInstalment(LaybyPaymentCommandRef payment, QString uuid, QString laybyNo);
    // Writes the pending instalment whole to the journal before it is first sent, with the lay-by's
    // payment history as it stands then; a command sent before keeps what it was written with.
    QCoro::Task<> journalInstalment(LaybyPaymentCommandRef payment, QString uuid);
    // The lay-by operations the journal holds open with an unknown answer, taken up as unsettled; a
    // refused instalment with nothing held, taken up as the pending instalment; recorded ones ended
    // unless card money they do not carry is held.
    QCoro::Task<> takeUpUnsettled();
    // The instalment the ERP did not book (refused, or not found when read back) is pending again,
    // as it was, to be sent again, cancelled or released.
    void takeUpInstalment(const LaybyUnsettledOperation& operation, bool refused);
    // A refund whose command went with the till, from its approved card refund, to be sent again.
    void takeUpCardRefund(const LaybyUnsettledOperation& operation);
    // Reads each unsettled operation back from the ERP; throws when the ERP cannot be read.
    QCoro::Task<> settleUnsettled();

    LaybyPaymentsControllerParts parts_;
    LaybyPaymentsPageState state_;
    // The evidence key of the pending payment's card charges and of the pending card refund.
    QString pendingPaymentUuid_;
    QString pendingRefundUuid_;
    // The instalments this session wrote whole to the journal: sent again, they are not written again.
    QSet<QString> instalmentsJournalled_;
    // The lay-by as shown when its refund began, for the refund's slip.
    std::optional<LaybySummary> refundLayby_;
};

} // namespace valtora
