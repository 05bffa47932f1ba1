#include "features/sync/application/sync_event_loop_turn.h"

#include "core/database/wal_checkpointer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QKeyEvent>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace valtora {

namespace {

QEvent::Type turnEventType()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

bool isEnter(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

class TurnReceiver;

// Whether a code is being typed: a key with text came less than syncScanKeyGap ago and no Enter
// has ended it since. Sees every event of the application on its way (the same key once for each
// object it passes); made on the first turn and kept for the application's life.
class ScanKeyWatch final : public QObject {
public:
    explicit ScanKeyWatch(QCoreApplication* application) : QObject(application)
    {
        application->installEventFilter(this);
    }

    static ScanKeyWatch* instance()
    {
        static QPointer<ScanKeyWatch> watch;
        if (!watch) {
            auto* application = QCoreApplication::instance();
            if (!application) return nullptr;
            watch = new ScanKeyWatch(application);
        }
        return watch;
    }

    // How much longer the code under way holds a step back: until syncScanKeyGap after its last
    // key; none when no code is being typed.
    std::optional<std::chrono::milliseconds> holdLeft() const
    {
        if (!typing_) return std::nullopt;
        const auto since = std::chrono::milliseconds(lastKey_.elapsed());
        if (since >= syncScanKeyGap) return std::nullopt;
        return syncScanKeyGap - since;
    }

    // The turn is told when the code's Enter has been let go.
    void tellAtEnd(TurnReceiver* turn)
    {
        // Turns let go by their timer are gone by now.
        std::erase_if(held_, [](const QPointer<TurnReceiver>& held) { return held.isNull(); });
        held_.emplace_back(turn);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool typing_ = false;
    QElapsedTimer lastKey_;
    std::vector<QPointer<TurnReceiver>> held_;
};

// Receives the event posted for a waiting step and goes on with it, or, while a code is being
// typed, asks again once it has ended.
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
        if (holdWhileTyping()) return true;
        if (pauseForTheLog()) return true;
        deleteLater();
        if (auto waiting = std::exchange(waiting_, {})) waiting.resume();
        return true;
    }

    // Ends a hold: the turn starts over. Does nothing when the turn holds nothing back (any more).
    void release()
    {
        if (!std::exchange(holding_, false)) return;
        post();
    }

private:
    // Waits for the end of the code being typed, or for its keys to stop: then the turn starts
    // over, so that what the code set going runs first.
    bool holdWhileTyping()
    {
        ScanKeyWatch* watch = ScanKeyWatch::instance();
        const auto left = watch ? watch->holdLeft() : std::nullopt;
        if (!left) return false;
        if (!held_.isValid()) held_.start();
        const auto heldFor = std::chrono::milliseconds(held_.elapsed());
        if (heldFor >= syncLongestScanHold) return false;
        holding_ = true;
        passedOnce_ = false;
        watch->tellAtEnd(this);
        QTimer::singleShot(std::min(*left, syncLongestScanHold - heldFor), this, &TurnReceiver::release);
        return true;
    }

    // Once a step's writes have made the database's log long, the next step waits, once, while the
    // log is copied back off this thread: copying it back here would hold the thread longer than
    // any step (see WalCheckpointer).
    bool pauseForTheLog()
    {
        if (pausedForTheLog_ || !WalCheckpointer::pauseAskedOnThisThread()) return false;
        pausedForTheLog_ = true;
        holding_ = true;
        passedOnce_ = false;
        WalCheckpointer::whenPauseEnds(this, [this] { release(); });
        return true;
    }

    std::coroutine_handle<> waiting_;
    bool passedOnce_ = false;
    bool holding_ = false;
    bool pausedForTheLog_ = false;
    QElapsedTimer held_;
};

bool ScanKeyWatch::eventFilter(QObject* watched, QEvent* event)
{
    const auto type = event->type();
    if (type == QEvent::KeyPress || type == QEvent::KeyRelease) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (isEnter(key->key())) {
            // The lookup and the line start at the press; the code ends when the key is let go,
            // and what it set going waits in the event loop ahead of the turns let go here.
            if (type == QEvent::KeyRelease && std::exchange(typing_, false)) {
                for (const QPointer<TurnReceiver>& turn : std::exchange(held_, {}))
                    if (turn) turn->release();
            }
        } else if (!key->text().isEmpty() && key->text().at(0).isPrint()) {
            typing_ = true;
            lastKey_.start();
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace

void SyncEventLoopTurn::await_suspend(std::coroutine_handle<> waiting) const
{
    // Made before the first step waits, so that the keys of a code under way count from the first.
    ScanKeyWatch::instance();
    (new TurnReceiver(waiting))->post();
}

} // namespace valtora
