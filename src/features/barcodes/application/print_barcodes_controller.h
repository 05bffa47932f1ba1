#pragma once

#include "features/barcodes/application/print_barcodes_state.h"
#include "features/barcodes/domain/barcode_printing_ports.h"
#include "till/terminal_registration.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

namespace valtora {

// The collaborators of a print barcodes controller; the references are borrowed and outlive it.
struct PrintBarcodesControllerParts {
    BarcodePrintingRepository& repository;
    BarcodeLabelPrinter& printer;
    TerminalRegistration terminal;
};

// The state holder of the print barcodes screen: the terminal's label settings, the queue built by
// scanning EANs, and the print of the queue once a supervisor has given a code. Everything works
// from the operational database, offline; the queue lasts as long as the controller.
//
// Operations never throw for the feature's failures or faults: they become the state's failure.
// Results that arrive after close() (or after the controller is gone) are dropped.
class PrintBarcodesController : public QObject {
    Q_OBJECT

public:
    explicit PrintBarcodesController(PrintBarcodesControllerParts parts, QObject* parent = nullptr);
    ~PrintBarcodesController() override;

    const PrintBarcodesState& state() const { return state_; }

    // Reads the terminal's label settings; the screen is busy until they come.
    QCoro::Task<> load();
    // Looks the EAN up and queues one copy more of its product, or the product with one copy.
    // Nothing while a step runs.
    QCoro::Task<> add(QString ean);
    // The copies of a queued product as typed (0 for an empty field); checked when printing.
    void setCopies(qint64 productId, int copies);
    void remove(qint64 productId);
    // Empties the queue and the notices; nothing while a step runs.
    void clear();

    // Checks the typed settings and the queue before a supervisor is asked for a code. True, with
    // the screen busy and waiting for the code, when the print may go on; false, with the failure
    // published, when a check refused it, or with nothing changed while a step runs or the queue is
    // empty.
    bool checkPrint(BarcodeLabelSettings typed);
    // Goes on with the print checked last: with the supervisor's code the labels are prepared with
    // the price `mode` and sent to the printer as `jobName`; without one (the supervisor cancelled)
    // nothing is said and everything is kept.
    QCoro::Task<> print(std::optional<QString> code, BarcodePriceMode mode, QString jobName);

    // A failure no step expected, worded by the guard of the screen's actions: shown, and the
    // screen is usable again.
    void actionFailed(QString text);

    // Nothing is emitted after this, and steps still running change nothing.
    void close();
    bool isClosed() const { return closed_; }

signals:
    void stateChanged(const valtora::PrintBarcodesState& state);

private:
    void publish(PrintBarcodesState next);
    static bool isLive(const QPointer<PrintBarcodesController>& self) { return self && !self->closed_; }

    PrintBarcodesControllerParts parts_;
    PrintBarcodesState state_;
    bool closed_ = false;
};

} // namespace valtora
