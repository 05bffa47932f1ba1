#include "erp_simulator_thread.h"

#include <QMetaObject>

namespace valtora::erpsim {

ErpSimulatorThread::ErpSimulatorThread() : simulator_(new ErpSimulator)
{
    thread_.setObjectName(QStringLiteral("erp-sim"));
}

ErpSimulatorThread::~ErpSimulatorThread()
{
    if (thread_.isRunning()) {
        // The simulator and its sockets must die in the thread that owns them; a finishing thread
        // still runs the deferred deletions posted to it.
        simulator_->deleteLater();
        thread_.quit();
        thread_.wait();
    } else {
        delete simulator_;
    }
}

bool ErpSimulatorThread::start(quint16 port)
{
    if (thread_.isRunning()) return false;
    simulator_->moveToThread(&thread_);
    thread_.start();
    bool listening = false;
    run([&listening, port](ErpSimulator& simulator) { listening = simulator.listen(port); });
    return listening;
}

void ErpSimulatorThread::run(const std::function<void(ErpSimulator&)>& task)
{
    if (!thread_.isRunning() || QThread::currentThread() == &thread_) {
        task(*simulator_);
        return;
    }
    ErpSimulator* simulator = simulator_;
    QMetaObject::invokeMethod(
        simulator, [&task, simulator]() { task(*simulator); }, Qt::BlockingQueuedConnection);
}

} // namespace valtora::erpsim
