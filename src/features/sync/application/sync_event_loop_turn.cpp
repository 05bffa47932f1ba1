#include "features/sync/application/sync_event_loop_turn.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <utility>

namespace valtora {

namespace {

QEvent::Type turnEventType()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

// Receives the event posted for a waiting step and goes on with it.
class TurnReceiver final : public QObject {
public:
    explicit TurnReceiver(std::coroutine_handle<> waiting) : waiting_(waiting) {}

    void post()
    {
        // At the lowest priority the event is delivered after every other event already waiting,
        // so what the cashier did during the last step is handled before the next one starts.
        QCoreApplication::postEvent(this, new QEvent(turnEventType()), Qt::LowEventPriority);
    }

    bool event(QEvent* event) override
    {
        if (event->type() != turnEventType()) return QObject::event(event);
        // Posted once more before going on: the pass of the event loop that delivered this event
        // may have started the last step, and the timers and window events due since then come in
        // the pass after it, before the next step does.
        if (!passedOnce_) {
            passedOnce_ = true;
            post();
            return true;
        }
        deleteLater();
        if (auto waiting = std::exchange(waiting_, {})) waiting.resume();
        return true;
    }

private:
    std::coroutine_handle<> waiting_;
    bool passedOnce_ = false;
};

} // namespace

void SyncEventLoopTurn::await_suspend(std::coroutine_handle<> waiting) const
{
    (new TurnReceiver(waiting))->post();
}

} // namespace valtora
