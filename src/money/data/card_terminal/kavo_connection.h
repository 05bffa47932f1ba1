#pragma once

#include "money/data/card_terminal/kavo_frame_reader.h"
#include "money/domain/card_terminal_exception.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <coroutine>
#include <memory>
#include <optional>

class QTcpSocket;

namespace valtora {

// The reply did not come within the response time-out. Still a CardTerminalException, so whoever
// does not care why the exchange failed need not know this kind.
class KavoReplyTimeoutException final : public CardTerminalException {};

// One TCP connection to the card terminal for the length of one operation: the socket, the frame
// reader and at most one pending reply. Lives on the thread that opened it.
class KavoConnection final : public QObject {
    Q_OBJECT

public:
    // Closes the connection and lets the event loop delete it, so a connection may be released
    // from a coroutine that was resumed by one of the connection's own socket signals.
    struct Release {
        void operator()(KavoConnection* connection) const noexcept;
    };
    using Handle = std::unique_ptr<KavoConnection, Release>;

    // Connects to host:port and starts reading. A refused connection or a socket error fails at
    // once; no connection within `connectTimeout` fails too. Throws CardTerminalException.
    static QCoro::Task<Handle> open(QString host, quint16 port, std::chrono::milliseconds connectTimeout);

    // Writes one request and waits for the next reply frame. Throws KavoReplyTimeoutException when
    // no frame came within `responseTimeout`, CardTerminalException when a reply is already pending
    // on this connection, the peer hung up or the socket failed.
    QCoro::Task<QString> exchange(QByteArray request, std::chrono::milliseconds responseTimeout);

    // Stops reading and closes the socket; a pending wait is abandoned. Idempotent.
    void close();

private:
    enum class ReplyState { waiting, completed, failed };
    struct PendingReply {
        quint64 serial = 0;
        ReplyState state = ReplyState::waiting;
        QString text;
    };

    // Suspends the running coroutine until the next wake(). Wake-ups may be spurious: every waiting
    // loop re-checks its own condition.
    struct Wake {
        KavoConnection* connection;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> waiter) const noexcept { connection->waiter_ = waiter; }
        void await_resume() const noexcept {}
    };

    KavoConnection();

    QCoro::Task<> connectTo(QString host, quint16 port, std::chrono::milliseconds connectTimeout);
    void startDeadline(std::chrono::milliseconds timeout);
    void readAvailable();
    void deliverFrames();
    void stopReading();
    void failPendingReply();
    void wake();
    void resumeWaiter();

    QTcpSocket* socket_;
    QTimer deadline_;
    bool deadlinePassed_ = false;
    KavoFrameReader reader_;
    bool reading_ = true;
    std::optional<PendingReply> pending_;
    quint64 lastSerial_ = 0;
    std::coroutine_handle<> waiter_;
};

} // namespace valtora
