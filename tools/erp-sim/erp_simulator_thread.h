#pragma once

#include "erp_simulator.h"

#include <QThread>

#include <functional>

namespace valtora::erpsim {

// Runs an ErpSimulator in a thread of its own, for tests whose main thread blocks (synchronous
// socket waits, blocking workers) and so cannot serve in-process.
//
// Before start() the simulator may be set up directly (routes, devices). After it, state(),
// journal(), faults(), baseUrl() and caCertificate() stay safe from any thread; anything else
// goes through run().
class ErpSimulatorThread {
public:
    // Throws std::runtime_error when the certificates cannot be made.
    ErpSimulatorThread();
    ~ErpSimulatorThread();

    ErpSimulatorThread(const ErpSimulatorThread&) = delete;
    ErpSimulatorThread& operator=(const ErpSimulatorThread&) = delete;

    // Starts the thread and listens there (see ErpSimulator::listen). Returns once listening.
    bool start(quint16 port = 0);
    // Runs `task` in the simulator's thread and waits for it (at once when called from that thread).
    void run(const std::function<void(ErpSimulator&)>& task);

    ErpSimulator& simulator() { return *simulator_; }
    ErpSimState& state() { return simulator_->state(); }
    ErpSimJournal& journal() { return simulator_->journal(); }
    ErpSimFaultScript& faults() { return simulator_->faults(); }
    QUrl baseUrl() const { return simulator_->baseUrl(); }
    QSslCertificate caCertificate() const { return simulator_->caCertificate(); }

private:
    QThread thread_;
    ErpSimulator* simulator_;
};

} // namespace valtora::erpsim
