#include "features/sync/application/sync_event_loop_turn.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <optional>
#include <utility>

namespace valtora {

namespace {

QEvent::Type turnEventType()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

bool isInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::Wheel:
        return true;
    default:
        return false;
    }
}

// When the cashier last typed or clicked: sees every event of the application on its way, made on
// the first turn and kept for the application's life.
class InputWatch final : public QObject {
public:
    explicit InputWatch(QCoreApplication* application) : QObject(application)
    {
        application->installEventFilter(this);
    }

    // The milliseconds since the last input, or none when there was none.
    std::optional<qint64> sinceLastInput() const
    {
        if (!lastInput_.isValid()) return std::nullopt;
        return lastInput_.elapsed();
    }

    static InputWatch* instance()
    {
        static QPointer<InputWatch> watch;
        if (!watch) {
            auto* application = QCoreApplication::instance();
            if (!application) return nullptr;
            watch = new InputWatch(application);
        }
        return watch;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (isInput(event->type())) lastInput_.start();
        return QObject::eventFilter(watched, event);
    }

private:
    QElapsedTimer lastInput_;
};

// Receives the event posted for a waiting step and goes on with it, or, while the cashier is
// typing, asks again once the pause has come.
class TurnReceiver final : public QObject {
public:
    explicit TurnReceiver(std::coroutine_handle<> waiting) : waiting_(waiting) { held_.start(); }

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
        const auto* watch = InputWatch::instance();
        const auto since = watch ? watch->sinceLastInput() : std::nullopt;
        const qint64 pause = syncInputPause.count();
        if (since && *since < pause && held_.elapsed() < syncLongestInputHold.count()) {
            QTimer::singleShot(static_cast<int>(pause - *since), this, [this] {
                passedOnce_ = false;
                post();
            });
            return true;
        }
        deleteLater();
        if (auto waiting = std::exchange(waiting_, {})) waiting.resume();
        return true;
    }

private:
    std::coroutine_handle<> waiting_;
    QElapsedTimer held_;
    bool passedOnce_ = false;
};

} // namespace

void SyncEventLoopTurn::await_suspend(std::coroutine_handle<> waiting) const
{
    // Made before the first step waits, so that the keys of a scan under way count from the start.
    InputWatch::instance();
    (new TurnReceiver(waiting))->post();
}

} // namespace valtora
