/*
 * Plays the card terminal's side of a framed request and reply exchange over loopback TCP, with
 * answers a test can script. Bytes from each socket are gathered until a whole frame is there; its
 * fields are then recorded, announced by a signal and answered. The answer comes from the queue,
 * the default answer or, for a status query, the ledger of earlier payments. The ledger is updated
 * before any reply goes out, so a payment whose reply is lost can still be asked about. Replies
 * are built from default elements plus the answer's changes, then written in one or more pieces,
 * at once or by timer.
 */
#include "card_terminal_sim.h"

#include <QHostAddress>
#include <QPointer>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

namespace valtora {

namespace {

constexpr char stx = '\x02';
constexpr char etx = '\x03';
// Per-connection state lives on the socket as dynamic properties, so it goes away with the socket
// and needs no map to clean up.
constexpr const char* bufferProperty = "cardTerminalSimBuffer";
constexpr const char* connectionProperty = "cardTerminalSimConnection";

QString escape(QString text)
{
    // The ampersand goes first: done later, it would escape the entities made here, turning < into
    // &amp;lt; instead of &lt;.
    text.replace(u'&', QStringLiteral("&amp;"));
    text.replace(u'<', QStringLiteral("&lt;"));
    text.replace(u'>', QStringLiteral("&gt;"));
    text.replace(u'"', QStringLiteral("&quot;"));
    text.replace(u'\'', QStringLiteral("&apos;"));
    return text;
}

QString unescape(QString text)
{
    text.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    text.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    text.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    text.replace(QStringLiteral("&apos;"), QStringLiteral("'"));
    // The ampersand goes last, so that &amp;lt; gives the text &lt; and is not unescaped a second
    // time into <.
    text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return text;
}

// The requests come from our own client, which writes its tags exactly; no leniency needed here.
QString requestElement(const QString& text, const QString& tag)
{
    // The lazy match stops at the first closing tag. A missing element and an empty one both come
    // back as an empty string.
    const QRegularExpression pattern(QStringLiteral("<%1>(.*?)</%1>").arg(tag),
                                     QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = pattern.match(text);
    return match.hasMatch() ? unescape(match.captured(1)) : QString();
}

using Elements = QList<std::pair<QString, QString>>;

Elements defaultElements(const CardTerminalSimRequest& request, int sequence)
{
    // Sequence 7 becomes 000007, which gives AUTH_CODE A00007 and RRN 000000000007. A longer
    // number is not cut here, but the authorisation code takes only its last five digits.
    const QString number = QString::number(sequence).rightJustified(6, u'0');
    if (request.transactionType == QLatin1String("SETTLEMENT")) {
        return {{QStringLiteral("RESULT"), QStringLiteral("SUCCESS")},
                {QStringLiteral("ISO_RESPONSE_CODE"), QStringLiteral("00")},
                {QStringLiteral("DISPLAY_TEXT"), QStringLiteral("BATCH CLOSED")},
                {QStringLiteral("TERMINAL_ID"), QStringLiteral("SIM00001")},
                {QStringLiteral("TERMINAL_NO"), QStringLiteral("01")}};
    }
    return {{QStringLiteral("TransactionID"), request.transactionId},
            {QStringLiteral("RESULT"), QStringLiteral("APPROVED")},
            {QStringLiteral("ISO_RESPONSE_CODE"), QStringLiteral("00")},
            {QStringLiteral("RESPONSE_CODE"), QStringLiteral("000")},
            {QStringLiteral("DISPLAY_TEXT"), QStringLiteral("APPROVED")},
            {QStringLiteral("AUTH_CODE"), QStringLiteral("A") + number.right(5)},
            {QStringLiteral("PAN"), QStringLiteral("************4242")},
            {QStringLiteral("RRN"), QStringLiteral("000000") + number},
            {QStringLiteral("UTI"), QStringLiteral("SIM-UTI-") + number},
            {QStringLiteral("ENTRY_MODE"), QStringLiteral("CONTACTLESS")},
            {QStringLiteral("TERMINAL_ID"), QStringLiteral("SIM00001")},
            {QStringLiteral("TERMINAL_NO"), QStringLiteral("01")},
            {QStringLiteral("RECEIPT_NO"), number}};
}

// Offsets may come unsorted, repeated or out of range: 10 bytes cut at {7, 3, 3, 50} give pieces
// of 3, 4 and 3 bytes. The pieces joined are always the input again.
QList<QByteArray> cut(const QByteArray& bytes, QList<qsizetype> offsets)
{
    std::sort(offsets.begin(), offsets.end());
    QList<QByteArray> pieces;
    qsizetype from = 0;
    for (const qsizetype offset : offsets) {
        const qsizetype to = std::clamp(offset, from, bytes.size());
        if (to > from) pieces.append(bytes.mid(from, to - from));
        from = to;
    }
    // Empty input still yields one empty piece, so the result is never an empty list.
    if (from < bytes.size() || pieces.isEmpty()) pieces.append(bytes.mid(from));
    return pieces;
}

} // namespace

CardTerminalSimAnswer CardTerminalSimAnswer::approved()
{
    return {};
}

CardTerminalSimAnswer CardTerminalSimAnswer::approvedButLost()
{
    // A hang-up leaves processedWhenLost at true, and that is what makes keepInLedger record the
    // payment although no reply is sent.
    return hangUp();
}

CardTerminalSimAnswer CardTerminalSimAnswer::declined(const QString& isoResponseCode)
{
    // These are changes laid over the default elements, so the transaction id and terminal fields
    // stay. Code 05 gives RESPONSE_CODE 005.
    return approved()
        .with(QStringLiteral("RESULT"), QStringLiteral("DECLINED"))
        .with(QStringLiteral("ISO_RESPONSE_CODE"), isoResponseCode)
        .with(QStringLiteral("RESPONSE_CODE"), QStringLiteral("0") + isoResponseCode)
        .with(QStringLiteral("DISPLAY_TEXT"), QStringLiteral("DECLINED"))
        .without(QStringLiteral("AUTH_CODE"));
}

CardTerminalSimAnswer CardTerminalSimAnswer::silence()
{
    CardTerminalSimAnswer answer;
    answer.kind = Kind::silence;
    return answer;
}

CardTerminalSimAnswer CardTerminalSimAnswer::hangUp()
{
    CardTerminalSimAnswer answer;
    answer.kind = Kind::hangUp;
    return answer;
}

CardTerminalSimAnswer CardTerminalSimAnswer::rawBytes(QByteArray bytes)
{
    CardTerminalSimAnswer answer;
    // The kind stays reply, so delay, leading bytes and splitting still apply. Empty bytes count
    // as no raw answer, and buildReply then builds a normal frame.
    answer.raw = std::move(bytes);
    return answer;
}

CardTerminalSimAnswer CardTerminalSimAnswer::with(const QString& tag, const QString& value) const
{
    CardTerminalSimAnswer copy = *this;
    // Changes are appended, not merged; buildReply applies them in order, so the last one for a
    // tag wins.
    copy.elements.append({tag, value});
    return copy;
}

CardTerminalSimAnswer CardTerminalSimAnswer::without(const QString& tag) const
{
    CardTerminalSimAnswer copy = *this;
    copy.elements.append({tag, std::nullopt});
    return copy;
}

CardTerminalSim::CardTerminalSim(QObject* parent) : QObject(parent), server_(new QTcpServer(this))
{
    connect(server_, &QTcpServer::newConnection, this, &CardTerminalSim::acceptConnections);
}

CardTerminalSim::~CardTerminalSim() = default;

bool CardTerminalSim::listen(quint16 port)
{
    return server_->listen(QHostAddress::LocalHost, port);
}

quint16 CardTerminalSim::port() const
{
    // After listening on port 0 this tells which port was picked; it is 0 while the server is not
    // listening.
    return server_->serverPort();
}

void CardTerminalSim::enqueue(CardTerminalSimAnswer answer)
{
    queue_.append(std::move(answer));
}

void CardTerminalSim::clearQueue()
{
    queue_.clear();
}

void CardTerminalSim::setDefaultAnswer(CardTerminalSimAnswer answer)
{
    // This also decides how a later payment with a lost or raw answer enters the ledger; entries
    // already there keep their own answer.
    defaultAnswer_ = std::move(answer);
}

QByteArray CardTerminalSim::buildReply(const CardTerminalSimRequest& request, const CardTerminalSimAnswer& answer,
                                       int sequence)
{
    // Raw bytes go out without framing, escaping or element changes.
    if (!answer.raw.isEmpty()) return answer.raw;
    Elements elements = defaultElements(request, sequence);
    for (const auto& [tag, value] : answer.elements) {
        const auto same = [&tag](const std::pair<QString, QString>& element) { return element.first == tag; };
        const auto found = std::find_if(elements.begin(), elements.end(), same);
        if (!value) {
            elements.removeIf(same);
        } else if (found != elements.end()) {
            found->second = *value;
        } else {
            elements.append({tag, *value});
        }
    }
    QString body;
    for (const auto& [tag, value] : elements) {
        // Changes were matched by the tag as spelt in the defaults; lower case is applied only
        // now, so answers name their tags in upper case either way.
        const QString name = answer.lowerCaseTags ? tag.toLower() : tag;
        body += QStringLiteral("<") + name + answer.tagAttributes + QStringLiteral(">") + escape(value) +
                QStringLiteral("</") + name + QStringLiteral(">");
    }
    const QString message = QStringLiteral("<Message><Header><MessageType>TRANSACTION</MessageType></Header><Body>"
                                           "<TransactionType>") +
                            request.transactionType + QStringLiteral("</TransactionType>") + body +
                            QStringLiteral("</Body></Message>");
    return stx + message.toUtf8() + etx;
}

void CardTerminalSim::acceptConnections()
{
    // One signal may stand for several waiting connections, so all of them are taken.
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
        socket->setProperty(connectionProperty, ++accepted_);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            ++closed_;
            // The socket is still emitting its signal here, so its deletion must wait for the
            // event loop.
            socket->deleteLater();
        });
    }
}

void CardTerminalSim::readFrom(QTcpSocket* socket)
{
    // TCP keeps no frame boundaries: a read may bring half a frame or several, so the rest of the
    // previous read is put in front.
    QByteArray buffer = socket->property(bufferProperty).toByteArray() + socket->readAll();
    for (;;) {
        const qsizetype start = buffer.indexOf(stx);
        if (start < 0) {
            buffer.clear();
            break;
        }
        const qsizetype end = buffer.indexOf(etx, start);
        if (end < 0) {
            // An unfinished frame is kept from its STX on, and noise before it is dropped.
            buffer.remove(0, start);
            break;
        }
        CardTerminalSimRequest request;
        request.connection = socket->property(connectionProperty).toInt();
        request.frame = buffer.mid(start, end - start + 1);
        buffer.remove(0, end + 1);
        const QString text = QString::fromUtf8(request.frame);
        request.transactionType = requestElement(text, QStringLiteral("TransactionType"));
        request.transactionId = requestElement(text, QStringLiteral("TransactionID"));
        request.amount = requestElement(text, QStringLiteral("TransactionAmount"));
        // The request is recorded before the signal, and the signal comes before the answer is
        // chosen, so a directly connected slot can still enqueue the answer to this very request.
        requests_.append(request);
        emit requestReceived(request);
        answer(socket, request);
    }
    socket->setProperty(bufferProperty, buffer);
}

namespace {

bool isPayment(const CardTerminalSimRequest& request)
{
    return request.transactionType == QLatin1String("PURCHASE") || request.transactionType == QLatin1String("REFUND");
}

bool approvedReply(const QByteArray& reply)
{
    // The ISO response code decides, not RESULT: changing RESULT alone leaves a payment approved
    // in the ledger.
    return reply.contains("<ISO_RESPONSE_CODE>00</ISO_RESPONSE_CODE>");
}

} // namespace

CardTerminalSimAnswer CardTerminalSim::answerFor(const CardTerminalSimRequest& request)
{
    // A queued answer goes to whichever request comes next, status queries and settlements
    // included.
    if (!queue_.isEmpty()) return queue_.takeFirst();
    // A terminal told to stay silent or hang up does so for a status query too.
    if (request.transactionType != QLatin1String("QUERY_STATUS") ||
        defaultAnswer_.kind != CardTerminalSimAnswer::Kind::reply)
        return defaultAnswer_;
    const auto kept = ledgerAnswers_.constFind(request.transactionId);
    if (kept != ledgerAnswers_.constEnd()) {
        CardTerminalSimAnswer repeated = *kept;
        repeated.kind = CardTerminalSimAnswer::Kind::reply;
        // Delay, splitting, noise and hang-up belonged to the delivery of the first reply; the
        // element changes stay, so a payment declined with 05 reports 05 again.
        repeated.delay = {};
        repeated.splitAt = {};
        repeated.leadingBytes = {};
        repeated.hangUpAfterReply = false;
        return repeated;
    }
    return CardTerminalSimAnswer::declined(QStringLiteral("25"))
        .with(QStringLiteral("RESULT"), QStringLiteral("NOT_FOUND"))
        .with(QStringLiteral("DISPLAY_TEXT"), QStringLiteral("TRANSACTION NOT FOUND"));
}

void CardTerminalSim::keepInLedger(const CardTerminalSimRequest& request, const CardTerminalSimAnswer& answer)
{
    if (!isPayment(request) || request.transactionId.isEmpty()) return;
    // An id the terminal took is never taken again. A declined id sent again is a new attempt with an
    // entry of its own, while a status query about the id goes on answering the first attempt.
    const bool again = ledgerAnswers_.contains(request.transactionId);
    if (again && std::any_of(ledger_.cbegin(), ledger_.cend(), [&request](const CardTerminalSimLedgerEntry& entry) {
            return entry.transactionId == request.transactionId && entry.approved;
        }))
        return;
    // A lost answer, or raw bytes that stand for a broken one, leave the operation carried out as
    // the default answer says.
    CardTerminalSimAnswer carriedOut = answer;
    if (answer.kind != CardTerminalSimAnswer::Kind::reply || !answer.raw.isEmpty()) {
        // Nothing is recorded for an operation never carried out, so a status query answered from
        // the ledger says NOT_FOUND.
        if (!answer.processedWhenLost) return;
        carriedOut = defaultAnswer_.kind == CardTerminalSimAnswer::Kind::reply ? defaultAnswer_
                                                                               : CardTerminalSimAnswer::approved();
    }
    // The reply is built only to read its outcome; sequence 0 uses up no number of the real
    // replies.
    const bool approved = approvedReply(buildReply(request, carriedOut, 0));
    ledger_.append({request.transactionType, request.transactionId, request.amount, approved});
    if (!again) ledgerAnswers_.insert(request.transactionId, carriedOut);
}

void CardTerminalSim::answer(QTcpSocket* socket, const CardTerminalSimRequest& request)
{
    const CardTerminalSimAnswer answer = answerFor(request);
    keepInLedger(request, answer);
    switch (answer.kind) {
    case CardTerminalSimAnswer::Kind::silence:
        // An empty entry keeps replies_ in step with the requests when nothing is sent.
        replies_.append(QByteArray());
        return;
    case CardTerminalSimAnswer::Kind::hangUp:
        replies_.append(QByteArray());
        socket->disconnectFromHost();
        return;
    case CardTerminalSimAnswer::Kind::reply:
        break;
    }
    const QByteArray bytes = answer.leadingBytes + buildReply(request, answer, ++sequence_);
    // The whole reply is noted now, even if its pieces go out later or not at all; written_ gets
    // only what is handed to the socket.
    replies_.append(bytes);
    const QList<QByteArray> pieces = cut(bytes, answer.splitAt);
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const bool last = i + 1 == pieces.size();
        // The socket may be deleted before a timer fires, so the lambda holds a QPointer and
        // checks it.
        const auto write = [this, socket = QPointer<QTcpSocket>(socket), piece = pieces[i],
                            hangUp = last && answer.hangUpAfterReply] {
            if (!socket || socket->state() != QAbstractSocket::ConnectedState) return;
            written_.append(piece);
            socket->write(piece);
            // Flushing pushes each piece out now rather than leaving it in Qt's buffer to join the
            // next one.
            socket->flush();
            if (hangUp) socket->disconnectFromHost();
        };
        // With a delay of 100 ms and a pause of 25 ms, the third piece goes out after 150 ms.
        const std::chrono::milliseconds at = answer.delay + answer.pause * i;
        if (at.count() == 0) {
            write();
        } else {
            // With this object as context, pending writes are dropped when the simulator is
            // destroyed.
            QTimer::singleShot(at, this, write);
        }
    }
}

} // namespace valtora
