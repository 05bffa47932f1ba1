#pragma once

#include "features/ibt/application/local_ibt_state.h"
#include "features/ibt/application/local_ibt_workflow.h"
#include "features/ibt/domain/ibt_dialogs.h"
#include "features/ibt/domain/local_ibt_repository.h"
#include "till/local_employee.h"
#include "till/local_shift.h"
#include "till/terminal_registration.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>

#include <optional>

namespace valtora {

// The collaborators of a transfer controller; the references are borrowed and outlive it.
struct LocalIbtControllerParts {
    LocalIbtRepository& repository;
    LocalIbtWorkflow& workflow;
    IbtDialogs& dialogs;
    TerminalRegistration terminal;
    LocalEmployee employee;
    LocalShift shift;
};

// What became of a scanned code.
enum class IbtScanOutcome {
    ignored, // blank, no destination yet, or a step runs: nothing was asked
    read,    // the code resolved (its line may still have been refused)
    refused, // the code did not resolve
};

// The state holder of the transfer screen: the destinations, the history and the transfers awaiting
// receipt, the draft of a new transfer, sending it with its slips and confirming a receipt. Every
// operation asks the ERP now through the transfer port; nothing is queued.
//
// Operations never throw: failures become the state's failure. Results that arrive after close()
// (or after the controller is gone) are dropped.
class LocalIbtController : public QObject {
    Q_OBJECT

public:
    explicit LocalIbtController(LocalIbtControllerParts parts, QObject* parent = nullptr);
    ~LocalIbtController() override;

    const LocalIbtState& state() const { return state_; }
    // The terminal the transfers leave from.
    const TerminalRegistration& terminal() const { return parts_.terminal; }

    // Destinations, history and the transfers awaiting receipt, all at once.
    QCoro::Task<> reload();
    // The transfers awaiting receipt; nothing while they already load.
    QCoro::Task<> reloadPending();

    void setStatusFilter(IbtStatusFilter status);
    void setDestinationFilter(std::optional<qint64> destination);
    void setFromDate(QDate date);
    void setToDate(QDate date);

    // Another destination starts an empty draft and loads its owner branches.
    QCoro::Task<> chooseDestination(qint64 id);
    void chooseOwner(std::optional<qint64> id);
    QCoro::Task<IbtScanOutcome> scan(QString code);
    // Steps a line without an RFID tag by `step`; at zero the line goes.
    void stepQuantity(int index, int step);
    void removeLine(int index);

    // Asks for the supervisor's code and sends the draft, then prints its two slips. True when the
    // draft is given up: the transfer reached the ERP, whatever became of its copy or its slips.
    QCoro::Task<bool> send(QString reference, QString remarks, IbtSlipLabels labels);
    // Asks for the supervisor's code and confirms the receipt of the transfer `number`. True when
    // the ERP recorded the confirmation, even when the local copy failed.
    QCoro::Task<bool> confirm(QString number);
    // Shows a transfer with its lines: a history entry is read again first, a downloaded one
    // (awaiting receipt) is shown as it is.
    QCoro::Task<> view(IbtRecord record, bool downloaded);

    // Nothing is emitted after this, and steps still running change nothing.
    void close();
    bool isClosed() const { return closed_; }

signals:
    void stateChanged(const valtora::LocalIbtState& state);

private:
    void publish(LocalIbtState next);
    void publishFailure(LocalIbtFailure failure);
    static bool isLive(const QPointer<LocalIbtController>& self) { return self && !self->closed_; }

    LocalIbtControllerParts parts_;
    LocalIbtState state_;
    bool closed_ = false;
};

} // namespace valtora
