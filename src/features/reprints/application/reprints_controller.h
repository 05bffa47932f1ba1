#pragma once

#include "features/reprints/application/reprints_state.h"
#include "features/reprints/domain/reprints.h"
#include "till/terminal_registration.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>

#include <exception>
#include <functional>
#include <optional>

namespace valtora {

// The collaborators of a reprints controller; the references are borrowed and outlive it.
// `slipPrinter` answers the terminal's slip printer from its sales configuration (none when it has
// none).
struct ReprintsControllerParts {
    ReprintsGateway& gateway;
    ReprintSlipPrinter& printer;
    std::function<QCoro::Task<std::optional<QString>>(TerminalRegistration)> slipPrinter;
    TerminalRegistration terminal;
};

// The failure a caught exception of a source or the printer stands for: the feature's own as it is,
// any other std::exception leaves the slip unreadable.
ReprintFailure reprintFailureOf(const std::exception_ptr& error);

// The state holder of the reprints screen: the kind and its recent slips, and a reprint from the
// choice of its document through the supervisor's code to the printer.
//
// A failure of the source or the printer becomes the state's failure; anything else that is not a
// std::exception comes out of the step for the screen's guard, which reports it with actionFailed().
// Results that arrive after close() (or after the controller is gone) are dropped.
class ReprintsController : public QObject {
    Q_OBJECT

public:
    explicit ReprintsController(ReprintsControllerParts parts, QObject* parent = nullptr);
    ~ReprintsController() override;

    const ReprintsState& state() const { return state_; }

    // Another kind drops the list and the message line; invoices, gift invoices and shift closes
    // then load their recent slips. Nothing while a step runs.
    QCoro::Task<> chooseKind(ReprintKind kind);
    void chooseFormat(ReprintFormat format);
    void chooseCopies(int copies);

    // The recent slips of the kind; payouts those of the shift `shiftNo`, which they need. Nothing
    // while a step runs.
    QCoro::Task<> loadRecent(QString shiftNo);

    // Chooses the document `number` to reprint (a debtor receipt with the customer's account) and
    // holds the screen for the supervisor's code. False, with the notice set, when a number needed
    // is blank; false as well while a step runs.
    bool select(const QString& number, const QString& customerNo);
    // The supervisor's code was not given: the chosen document is let go, silently.
    void deselect();
    // Reprints the chosen document with the supervisor's code: it is prepared by the source and
    // printed with `labels` on the terminal's slip printer (an A4 receipt on the default printer).
    QCoro::Task<> reprint(QString supervisorCode, ReprintLabels labels);

    // A step failed in a way it did not expect: the screen is usable again and says so.
    void actionFailed();

    // Nothing is emitted after this, and steps still running change nothing.
    void close();
    bool isClosed() const { return closed_; }

signals:
    void stateChanged(const valtora::ReprintsState& state);

private:
    void publish(ReprintsState next);
    // The state with `notice` set, in place of any failure.
    void publishNotice(ReprintNotice notice);
    static bool isLive(const QPointer<ReprintsController>& self) { return self && !self->closed_; }

    ReprintsControllerParts parts_;
    ReprintsState state_;
    bool closed_ = false;
};

} // namespace valtora
