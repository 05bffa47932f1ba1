#pragma once

#include "core/support/decimal.h"
#include "features/reprints/domain/reprints.h"
#include "features/sales/domain/receipts/receipt_labels.h"
#include "features/sync/domain/sync_enums.h"
#include "features/transactions/application/return_section_parts.h"
#include "features/transactions/application/returns_page_state.h"
#include "money/domain/card_capture_mode.h"
#include "money/domain/local_pay_type.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace valtora {

class CardOperationRunner;
class CreditNotePrinter;
struct MoneyJournalContents;

// What the refund's tender dialog is asked with: the pay types it offers (cash and card only), the
// amount due and whether a card terminal is configured.
struct RefundCaptureRequest {
    QList<LocalPayType> payTypes;
    Decimal due;
    bool terminalAvailable = false;
};

// The tender the cashier confirmed: the chosen pay type, the amount, the typed reference and, for
// a card, how it is taken.
struct RefundCaptureAnswer {
    qint64 payTypeId = 0;
    Decimal amount;
    QString reference;
    std::optional<CardCaptureMode> captureMode;
};

// Opens the refund's tender dialog; none when the cashier cancels it.
using RefundCapture = std::function<QCoro::Task<std::optional<RefundCaptureAnswer>>(RefundCaptureRequest)>;

// The collaborators of the returns controller: a return section's, and what a refund or a credit
// note needs besides; all borrowed, all outliving it.
struct ReturnsControllerParts : ReturnSectionParts {
    CreditNotePrinter& creditNotePrinter;
    // The card refunds, through the section's money journal.
    CardOperationRunner& cardOperations;
    // The slip of a card refund a release records as paid out.
    ReprintSlipPrinter& slipPrinter;
};

// The state holder of the returns screen. It looks the invoice up, checks the supervisor code,
// takes the refund (on the card terminal when the cashier chooses it), posts the return through the
// workflow and prints its documents. Operations never throw: failures become the state's failure.
//
// Every return command is written to the money journal before anything leaves the till, and its
// card refund is written there under its own terminal transaction id before it is sent. The
// command stays open until the return is recorded or a supervisor releases it; while a command
// waits (cash and credit notes too) or an approved refund waits for its return, the controller
// reports recovery, so that the dashboard keeps the section and refuses sign-out. A supervisor may
// release only a command the ERP refused or that never left the till. The controller may be
// deleted while an operation waits: the journal is still brought up to date, nothing else is
// touched afterwards.
class ReturnsController : public QObject {
    Q_OBJECT

public:
    explicit ReturnsController(ReturnsControllerParts parts, QObject* parent = nullptr);
    ~ReturnsController() override;

    const ReturnsPageState& state() const { return state_; }
    // A command waits to be sent again, or an approved card refund waits for its return.
    bool recoveryPending() const { return state_.holdsSection(); }

    // Loads the terminal's configuration and pay types, and any approved card refund of a return
    // that an earlier session left unrecorded.
    QCoro::Task<> initialize();
    // The ERP's reachability as asked again when a synchronisation run ended: online takes away
    // the text of a step that failed for want of the ERP (the screen asks nothing before a step,
    // so offline changes nothing). Nothing while busy or while a command waits to be sent again.
    void followSyncStatus(ExternalSyncState state);
    // Loads the terminal's configuration and pay types again, keeping the ones held when that
    // fails: a page kept from the dashboard's start was made before the first synchronisation
    // brought them, and every synchronisation may change them.
    QCoro::Task<> reloadConfiguration();

    void setInvoiceNumberText(const QString& text);
    void setAuthorisationCode(const QString& code);
    void setFirstName(const QString& text);
    void setSurname(const QString& text);
    void setPhone(const QString& text);
    // Nothing while locked.
    void toggleLine(qint64 lineId);
    // Selects every line, or clears the selection when every line is selected already.
    void toggleAllLines();
    // Refund only while refunds are allowed; nothing while locked.
    void setDisposition(ReturnDisposition disposition);

    QCoro::Task<> search();
    // "Process return": sends the pending command again, or checks, authorises, takes the refund
    // through `capture` and posts a new one. `labels` are the printed labels in the active language.
    QCoro::Task<> process(RefundCapture capture, ReceiptLabels labels);
    // A supervisor releases the return command that waits with its card refund, once the ERP
    // refused it or it never left the till: true when the code holds the return function and the
    // command was released. A refund the terminal approved is recorded as paid out, with a slip.
    // `labels` are the slip's printed labels in the active language.
    QCoro::Task<bool> releaseHeldRefund(QString supervisorCode, ReprintLabels labels);
    // A supervisor's word on the held refund the card terminal could not account for, after
    // checking the terminal's own journal: whether the terminal approved it. An approved refund
    // then waits for its return as any other (or is released as paid out); a declined one moved no
    // money, and a command left with nothing held that the ERP never had ends with it. True when
    // the code holds the return function and the word was recorded.
    QCoro::Task<bool> settleHeldBySupervisor(QString supervisorCode, bool approved);

signals:
    void stateChanged(const valtora::ReturnsPageState& state);
    // Whether an approved card refund waits for its return; emitted when that changes.
    void recoveryChanged(bool pending);

private:
    void publish(ReturnsPageState next);
    void fail(ReturnsPageFailure failure);
    ReturnsPageFailure workflowFailure(ReturnFailure error, ReturnFailureStage stage,
                                       const QString& originalInvoiceNo, const QString& uuid = QString()) const;
    // The refund's tender as the cashier chose it, or none (cancelled).
    QCoro::Task<std::optional<LocalSalePayment>> chooseRefund(RefundCapture capture, Decimal total);
    // The card refund on the terminal, through the journal under the command `uuid`: the tender
    // with the terminal's evidence, or none (not approved: the failure is set).
    QCoro::Task<std::optional<LocalSalePayment>> refundOnTerminal(LocalSalePayment tender, QString uuid);
    // Hands the command taken up from the journal in again under its own UUID, with the code typed
    // now; a card refund approved before is never sent again.
    QCoro::Task<> handInRecovered(ReturnCommand command, ReturnInvoice invoice, ReceiptLabels labels);
    QCoro::Task<> postReturn(ReturnCommand command, ReturnInvoice invoice, ReceiptLabels labels);
    // True when every document printed.
    QCoro::Task<bool> printDocuments(ReturnCommand command, ReturnInvoice invoice, ReturnResult result,
                                     ReceiptLabels labels);
    QCoro::Task<> loadHeldRefund();
    // The oldest return command of this terminal the journal holds open, taken up as the pending
    // command when the page has none.
    void takeUpOpenCommand(const MoneyJournalContents& contents);

    ReturnsControllerParts parts_;
    ReturnsPageState state_;
};

} // namespace valtora
