#pragma once

#include "features/sales/domain/receipts/receipt_document.h"
#include "features/sales/domain/receipts/receipt_labels.h"
#include "features/sync/domain/sync_enums.h"
#include "features/transactions/application/debtor_returns_page_state.h"
#include "features/transactions/application/return_section_parts.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <functional>

namespace valtora {

class ExternalSyncStatusPort;

// The collaborators of the debtor returns controller: a return section's (its workflow the online
// debtor return workflow), and the ERP's reachability; all borrowed, all outliving it.
struct DebtorReturnsControllerParts : ReturnSectionParts {
    ExternalSyncStatusPort& status;
};

// The state holder of the debtor returns screen: it looks the debtor invoice up online, checks the
// supervisor code, posts the return (one quantity on every ticked line) through the workflow and
// prints the debtor return receipt. Operations never throw: failures become the state's failure.
//
// A return whose post is running, whose outcome is unknown or whose local updates are incomplete
// keeps recovery reported, so that the dashboard keeps the section and refuses sign-out. A return
// that the ERP posted and the terminal recorded, but whose refresh keeps failing, may be released by
// a supervisor: no money is at risk, and the balances arrive with the next synchronisation. The
// controller may be deleted while an operation waits: nothing is touched afterwards.
class DebtorReturnsController : public QObject {
    Q_OBJECT

public:
    explicit DebtorReturnsController(DebtorReturnsControllerParts parts, QObject* parent = nullptr);
    ~DebtorReturnsController() override;

    const DebtorReturnsPageState& state() const { return state_; }
    bool recoveryPending() const { return recoveryPending_; }

    // Loads the terminal's configuration and checks that the ERP is online.
    QCoro::Task<> initialize();
    // The ERP's reachability as asked again when a synchronisation run ended: offline shows the
    // online text (unless another failure is shown), online takes that text away. Nothing while
    // busy: the step under way settles what the screen shows.
    void followSyncStatus(ExternalSyncState state);

    void setInvoiceNumberText(const QString& text);
    void setQuantityText(const QString& text);
    void setAuthorisationCode(const QString& code);
    // Nothing while locked.
    void toggleLine(qint64 lineId);

    QCoro::Task<> search();
    // "Process return": sends the pending return again, or checks, authorises and posts a new one.
    // `labels` are the printed labels in the active language.
    QCoro::Task<> process(ReceiptLabels labels);
    // A supervisor releases a posted return whose refresh failed: true when the code holds the
    // return function and the return was let go.
    QCoro::Task<bool> releaseUnrefreshed(QString supervisorCode);

    // The debtor return receipt of a posted return.
    static ReceiptDocument receiptDocument(const ReturnCommand& command, const ReturnInvoice& invoice,
                                           const ReturnResult& result, const TerminalSalesConfiguration& configuration,
                                           const QString& loginName, const ReceiptLabels& labels,
                                           const QDateTime& date);

signals:
    void stateChanged(const valtora::DebtorReturnsPageState& state);
    // Whether a debtor return is unfinished; emitted when that changes.
    void recoveryChanged(bool pending);

private:
    void publish(DebtorReturnsPageState next);
    void setRecoveryPending(bool pending);
    DebtorReturnsFailure failureOf(ReturnFailure error, ReturnFailureStage stage, const QString& originalNo,
                                   const QString& uuid = QString()) const;
    QCoro::Task<bool> online();
    QCoro::Task<> postReturn(ReturnCommand command, ReturnInvoice invoice, ReceiptLabels labels);
    // The oldest debtor return of this terminal the journal holds open, taken up as the pending
    // command when the page has none.
    QCoro::Task<> takeUpOpenCommand();

    DebtorReturnsControllerParts parts_;
    DebtorReturnsPageState state_;
    bool recoveryPending_ = false;
};

} // namespace valtora
