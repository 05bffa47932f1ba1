#include "money/data/card_terminal/kavo_connection.h"

#include <QMetaObject>
#include <QTcpSocket>

#include <utility>

namespace valtora {

void KavoConnection::Release::operator()(KavoConnection* connection) const noexcept
{
    connection->close();
    connection->deleteLater();
}

KavoConnection::KavoConnection() : socket_(new QTcpSocket(this))
{
    deadline_.setSingleShot(true);
    connect(&deadline_, &QTimer::timeout, this, [this] {
        deadlinePassed_ = true;
        wake();
    });
    connect(socket_, &QTcpSocket::stateChanged, this, &KavoConnection::wake);
    connect(socket_, &QTcpSocket::readyRead, this, &KavoConnection::readAvailable);
    connect(socket_, &QTcpSocket::disconnected, this, &KavoConnection::stopReading);
    connect(socket_, &QTcpSocket::errorOccurred, this, &KavoConnection::stopReading);
}

QCoro::Task<KavoConnection::Handle> KavoConnection::open(QString host, quint16 port,
                                                           std::chrono::milliseconds connectTimeout)
{
    Handle connection(new KavoConnection());
    co_await connection->connectTo(std::move(host), port, connectTimeout);
    co_return connection;
}

QCoro::Task<> KavoConnection::connectTo(QString host, quint16 port, std::chrono::milliseconds connectTimeout)
{
    // Waiting on the state rather than on `connected` alone lets a refused connection fail at once
    // instead of at the end of the time-out.
    socket_->connectToHost(host, port);
    startDeadline(connectTimeout);
    while (socket_->state() != QAbstractSocket::ConnectedState) {
        if (socket_->state() == QAbstractSocket::UnconnectedState || !reading_ || deadlinePassed_)
            throw CardTerminalException();
        co_await Wake{this};
    }
    deadline_.stop();
}

QCoro::Task<QString> KavoConnection::exchange(QByteArray request, std::chrono::milliseconds responseTimeout)
{
    if (pending_) throw CardTerminalException();
    const quint64 serial = ++lastSerial_;
    pending_ = PendingReply{serial, ReplyState::waiting, QString()};
    if (!reading_ || socket_->write(request) != request.size()) {
        failPendingReply();
    } else {
        socket_->flush();
    }
    startDeadline(responseTimeout);
    while (pending_ && pending_->serial == serial && pending_->state == ReplyState::waiting && !deadlinePassed_)
        co_await Wake{this};
    deadline_.stop();

    if (!pending_ || pending_->serial != serial) throw CardTerminalException();
    const PendingReply reply = *std::exchange(pending_, std::nullopt);
    switch (reply.state) {
    case ReplyState::completed:
        co_return reply.text;
    case ReplyState::failed:
        throw CardTerminalException();
    case ReplyState::waiting:
        break;
    }
    throw KavoReplyTimeoutException();
}

void KavoConnection::close()
{
    waiter_ = nullptr;
    deadline_.stop();
    reading_ = false;
    socket_->disconnect(this);
    socket_->close();
}

void KavoConnection::startDeadline(std::chrono::milliseconds timeout)
{
    deadlinePassed_ = false;
    deadline_.start(timeout);
}

void KavoConnection::readAvailable()
{
    if (!reading_) return;
    deliverFrames();
    if (reader_.overflowed()) stopReading();
}

void KavoConnection::deliverFrames()
{
    const QList<KavoFrame> frames = reader_.feed(socket_->readAll());
    for (const KavoFrame& frame : frames) {
        // A frame that is not UTF-8 answers nothing; the wait goes on until the next frame or the
        // time-out. Frames nobody waits for (a second reply, a late one) are dropped.
        if (!frame.validUtf8) continue;
        if (pending_ && pending_->state == ReplyState::waiting) {
            pending_->state = ReplyState::completed;
            pending_->text = frame.text;
            wake();
        }
    }
}

void KavoConnection::stopReading()
{
    // A reply and the hang-up may arrive together: take what is buffered before giving up.
    if (reading_) deliverFrames();
    reading_ = false;
    failPendingReply();
    wake();
}

void KavoConnection::failPendingReply()
{
    if (pending_ && pending_->state == ReplyState::waiting) {
        pending_->state = ReplyState::failed;
        wake();
    }
}

void KavoConnection::wake()
{
    // Resume from the event loop, never from inside the socket's own signal.
    QMetaObject::invokeMethod(this, &KavoConnection::resumeWaiter, Qt::QueuedConnection);
}

void KavoConnection::resumeWaiter()
{
    if (const std::coroutine_handle<> waiter = std::exchange(waiter_, nullptr)) waiter.resume();
}

} // namespace valtora
