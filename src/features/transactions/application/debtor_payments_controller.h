#pragma once

#include "core/support/decimal.h"
#include "features/reprints/domain/reprints.h"
#include "features/sales/domain/local_customer.h"
#include "features/sync/domain/sync_enums.h"
#include "features/transactions/application/money_page_till.h"
#include "features/transactions/domain/debtor_payment_command.h"
#include "features/transactions/domain/debtor_payment_gateway.h"
#include "money/domain/local_pay_type.h"
#include "money/domain/local_payment.h"
#include "money/domain/pending_card_evidence.h"
#include "money/domain/terminal_sales_configuration.h"
#include "till/local_employee.h"
#include "till/local_shift.h"
#include "till/terminal_registration.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <algorithm>
#include <functional>
#include <optional>

namespace valtora {

class CardOperationRunner;
struct HeldMoneyDesk;
template <typename State> struct MoneyPageHooks;
class DebtorPaymentWorkflow;
class ExternalSyncStatusPort;
class TerminalMoneySettings;
class SupervisorCheck;
class MoneyJournal;
struct MoneyCommand;
struct MoneyJournalContents;
enum class OpenCommandCourse;

// A text of the debtor payments screen, told by its kind; the screen words it in the active
// language. `erpResponse` is the ERP's own trimmed words, shown on a second line when not empty.
struct DebtorPaymentsMessage {
    enum class Kind {
        // Failures.
        emptyCode,
        invalidRate,
        noPayTypes,
        loadFailed,
        configurationMissing, // the sales configuration, pay types or default currency could not be loaded
        authorisationFailed,
        captureFailed,
        submissionFailed,
        invalidCode,
        requiresOnline,
        outcomeUnknown,
        notSavedLocally, // posted, the local receipt not saved
        notRefreshed,    // posted and saved, the balances not refreshed
        printFailed,
        reprintUnavailable,
        shiftClosed,
        terminalDisabled,
        unsyncedWork,
        invalidPayment,
        erpAuthentication,
        erpDenied,
        erpNotFound,
        erpError,
        erpRejected,
        releaseCodeRefused,
        chargeRefundRefused,
        // Notices.
        allocated,
        released,
        // A card charge that a payment the ERP recorded does not carry was refunded.
        chargeGivenBack,
        // A payment taken up from the money journal after a restart: it never reached the ERP, the
        // ERP's answer to it is not known (or the ERP accepted it), or the ERP refused it.
        recoveredUnsent,
        recoveredUnknown,
        recoveredRefused,
    };
    Kind kind = Kind::captureFailed;
    QString erpResponse;
    // The number the terminal keeps a payment under when the ERP's receipt came without one ("DP-…"):
    // named on a line of its own, so that the cashier can find the payment again.
    QString keptAs;

    // A notice of a payment that still waits to be finished, not of one that went well.
    bool tellsOfHeldWork() const
    {
        return kind == Kind::recoveredUnsent || kind == Kind::recoveredUnknown || kind == Kind::recoveredRefused;
    }

    friend bool operator==(const DebtorPaymentsMessage&, const DebtorPaymentsMessage&) = default;
};

// What a failed debtor payment step leaves on the screen.
struct DebtorPaymentFailure {
    DebtorPaymentsMessage message;
    // Synchronisation is offline: the screen shows it.
    bool offline = false;
    // What any other failure said, for the log.
    std::optional<QString> reason;
};

// The failure of the exception being handled: called inside the catch handler that caught it. Its
// message is `fallback` for anything the screen has no words of its own for; an ERP refusal with no
// status of its own is "rejected" only once the payment was submitted.
DebtorPaymentFailure caughtDebtorPaymentFailure(DebtorPaymentsMessage::Kind fallback, bool submissionAttempted);

// The message that asks for "Retry local updates" after an accepted post: the receipt not saved
// (or no outcome at all), else the balances not refreshed.
DebtorPaymentsMessage debtorLocalUpdateMessage(const std::optional<DebtorPaymentOutcome>& outcome);

// The notice of an accepted post: allocated when complete, else the local-update message; a receipt
// the ERP gave no number names the number the terminal keeps it under.
DebtorPaymentsMessage debtorOutcomeNotice(const DebtorPaymentOutcome& outcome);

// A customer's contact: empty without a company, else first name and surname, the empty ones left out.
QString debtorContactName(const LocalCustomer& customer);

struct DebtorPaymentsPageState {
    QString searchText;
    QString authorisationCode;
    QString rateText;
    std::optional<DebtorPaymentCurrency> currency;
    QDateTime paymentDate;
    QList<LocalCustomer> results;
    std::optional<LocalCustomer> selected;
    QList<DebtorInvoiceSummary> invoices;
    QSet<qint64> selection;
    QList<LocalPayType> payTypes;
    std::optional<TerminalSalesConfiguration> configuration;
    ExternalSyncState onlineState = ExternalSyncState::notConfigured;
    bool busy = false;
    std::optional<DebtorPaymentsMessage> notice;
    std::optional<DebtorPaymentsMessage> failure;
    std::optional<DebtorPaymentCommand> lastPostedCommand;
    std::optional<DebtorPaymentOutcome> outcome;
    QList<DebtorPaymentHistoryItem> history;
    bool outcomeUnknown = false;
    bool dialogOpen = false;
    bool submissionAttempted = false;
    bool authorising = false;
    std::optional<DebtorPaymentCommand> pendingCommand;
    // The ERP refused the pending command's last submission (an unknown outcome never sets it).
    bool pendingRefused = false;
    // The card approvals of the refused pending command, or, with no command, those an earlier
    // session left unrecorded: only a supervisor's release ends them.
    QList<PendingCardEvidence> heldEvidence;
    // A supervisor's release has given card charges of the pending command back: it is never
    // submitted again, only released.
    bool releaseStarted = false;
    // The pending command was taken up from the money journal after a restart: it is posted again
    // under its own UUID once a supervisor's code is typed again (the code is never kept).
    bool pendingRecovered = false;
    // Whom the pending command pays for: the debtor's name as the journal keeps it with the command
    // (after a restart no debtor is selected).
    QString pendingCustomer;

    bool outcomeComplete() const { return outcome && outcome->isComplete(); }
    bool outcomeUnfinished() const { return outcome && !outcome->isComplete(); }
    // Card approvals of an earlier session whose command was lost with it.
    bool recovered() const { return !pendingCommand && !heldEvidence.isEmpty(); }
    bool editable() const { return !busy && !pendingCommand && !outcomeUnfinished() && !outcomeUnknown; }
    // The authorisation code can be typed: the page is editable, or a recovered command waits for it.
    bool mayTypeCode() const { return editable() || (pendingRecovered && !busy); }
    bool online() const { return onlineState == ExternalSyncState::online; }
    Decimal selectedTotal() const;
    bool recoveryPending() const
    {
        return busy || (pendingCommand && !outcomeUnknown) || outcomeUnfinished() || recovered();
    }
    bool maySearch() const { return !busy && !pendingCommand; }
    bool maySelect() const { return !busy && (!pendingCommand || outcomeUnknown); }
    bool mayCapture() const
    {
        return !busy && !pendingCommand && !outcomeUnfinished() && !outcomeUnknown && !recovered() && online() &&
               !selection.isEmpty();
    }
    bool mayPost() const { return !busy && !outcomeUnfinished() && !releaseStarted && pendingCommand.has_value(); }
    // A command taken up after a restart is always sent as a retry: the page's text asks for it so.
    bool retriesSubmission() const { return (submissionAttempted || pendingRecovered) && pendingCommand.has_value(); }
    bool mayRetryLocal() const { return !busy && lastPostedCommand && outcome; }
    bool mayReprint() const { return !busy && outcome && outcome->receipt.paymentNumber; }
    // A supervisor may release the refused command (its card charges refunded first) or the card
    // approvals an earlier session left behind.
    // Money of an earlier session is released only where its command is known to be refused or
    // never left: an answer that was lost may have booked it.
    // A charge of a payment the ERP recorded without it is given back the same way, and the payment
    // stays the ERP's.
    bool mayRelease() const
    {
        return !busy && ((recovered() && std::all_of(heldEvidence.begin(), heldEvidence.end(),
                                                     [](const PendingCardEvidence& e) {
                                                         return e.releasable() || e.notCarriedByRecordedCommand();
                                                     })) ||
                         (pendingRefused && pendingCommand && !outcomeUnknown));
    }

    friend bool operator==(const DebtorPaymentsPageState&, const DebtorPaymentsPageState&) = default;
};

// What the tender dialog is asked with: the amount due and the pay types offered, and the command
// its card charges belong to, for the store of pending card evidence.
struct DebtorTenderRequest {
    TerminalSalesConfiguration configuration;
    QList<LocalPayType> payTypes;
    Decimal due;
    QString commandUuid;
    QString reference; // the debtor's name
    QString shiftNo;
    qint64 terminalId = 0;
};

// The tenders captured, or none when the dialog was cancelled.
using DebtorTenderCapture =
    std::function<QCoro::Task<std::optional<QList<LocalSalePayment>>>(DebtorTenderRequest request)>;

// The collaborators of the debtor payments controller; all borrowed, all outliving it.
struct DebtorPaymentsControllerParts {
    DebtorPaymentWorkflow& workflow;
    TerminalMoneySettings& salesRepository; // the terminal's configuration and pay types
    SupervisorCheck& supervisors;          // who authorises a release or a settlement
    MoneyPageTill till;                    // its clock in local time
};

// The state holder of the debtor payments screen: find a debtor, tick invoices, capture tenders
// through the tender dialog, post once through the debtor payment workflow, print the A4 receipt.
// Operations never throw: failures become the state's failure. A captured command is kept as it
// is until the ERP accepts it, and only that command can be sent again; after a refusal a
// supervisor may release it, each approved card charge refunded on the card terminal first. The
// controller may be deleted while an operation waits: nothing is touched afterwards.
class DebtorPaymentsController : public QObject {
    Q_OBJECT

public:
    explicit DebtorPaymentsController(DebtorPaymentsControllerParts parts, QObject* parent = nullptr);
    ~DebtorPaymentsController() override;

    const DebtorPaymentsPageState& state() const { return state_; }

    QCoro::Task<> start();
    // The ERP's reachability as asked again when a synchronisation run ended (the rule is
    // followMoneyPageSyncStatus's).
    void followSyncStatus(ExternalSyncState state);
    // Loads the configuration and pay types again (the section is made before the first
    // synchronisation brings them); a load that fails keeps what an earlier one brought.
    QCoro::Task<> reloadConfiguration();
    void setSearchText(const QString& text);
    void setAuthorisationCode(const QString& code);
    void setRateText(const QString& text);
    void toggleInvoice(qint64 invoiceHeaderId);
    void selectAll();
    void setPaymentDate(const QDate& day);
    QCoro::Task<> search();
    QCoro::Task<> selectDebtor(LocalCustomer debtor);
    QCoro::Task<> refreshInvoices();
    QCoro::Task<> capture(DebtorTenderCapture collect);
    QCoro::Task<> post(ReprintLabels labels);
    QCoro::Task<> retryLocalUpdates();
    QCoro::Task<> reprint(ReprintLabels labels);
    // A supervisor releases the refused command or the card approvals an earlier session left:
    // each approved card charge is refunded on the card terminal first; true once released.
    QCoro::Task<bool> releaseHeld(QString supervisorCode);
    // A supervisor's word on the first held card operation the card terminal could not account for,
    // as settleHeldByWord takes it; true when recorded.
    QCoro::Task<bool> settleHeldBySupervisor(QString supervisorCode, bool approved);

signals:
    void stateChanged(const valtora::DebtorPaymentsPageState& state);
    void recoveryChanged(bool pending);

private:
    void publish();
    void reportRecoveryPending();
    // What the shared steps borrow of the page, and what tells its steps on held card money apart.
    MoneyPageHooks<DebtorPaymentsPageState> hooks();
    HeldMoneyDesk heldMoneyDesk() const;
    // The steps of a release, in the frame of a supervisor's step on held money.
    QCoro::Task<bool> releaseSteps(QString supervisorCode);
    void fail(const DebtorPaymentFailure& failure);
    QCoro::Task<> printReceipt(DebtorPaymentReceipt receipt, bool copy, ReprintLabels labels);
    QCoro::Task<> refreshDebtor();
    QCoro::Task<> loadHeldEvidence(QString commandUuid);
    QCoro::Task<> forgetEvidence(QString commandUuid);
    // The ERP holds the payment (just recorded, or marked so by an earlier run): it is done unless
    // card money it does not carry is still held, which is then shown for a supervisor to settle.
    QCoro::Task<> endRecordedPayment(QString commandUuid, bool justRecorded = true);
    // The oldest payment of this terminal the journal holds open with its whole command, taken up
    // as the pending command.
    QCoro::Task<> takeUpOpenCommand();
    // The open payment `open` as the pending command, on its course, with only the card tenders
    // whose charge still stands in `contents`.
    void takeUpPayment(const MoneyCommand& open, OpenCommandCourse course, const MoneyJournalContents& contents);

    DebtorPaymentsControllerParts parts_;
    DebtorPaymentsPageState state_;
};

} // namespace valtora
