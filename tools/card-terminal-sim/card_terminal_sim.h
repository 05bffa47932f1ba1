#pragma once

// A stand-in for the branch's card payment terminal: it listens on loopback, reads STX/ETX framed
// XML requests, records them and answers each as it was told to, including the ways a real
// terminal misbehaves (late, silent, hanging up, splitting its reply, sending noise first).

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <chrono>
#include <optional>
#include <utility>

class QTcpServer;
class QTcpSocket;

namespace valtora {

// One request frame as the simulator received it.
struct CardTerminalSimRequest {
    int connection = 0;      // 1 for the first connection accepted, 2 for the next, ...
    QByteArray frame;        // the bytes from STX to ETX inclusive
    QString transactionType; // PURCHASE, REFUND, QUERY_STATUS or SETTLEMENT
    QString transactionId;   // unescaped; empty when the request has none
    QString amount;          // TransactionAmount as sent; empty when the request has none
};

// One purchase or refund in the simulated terminal's own journal: what a status query about its
// id answers, whatever became of the reply to the till.
struct CardTerminalSimLedgerEntry {
    QString transactionType; // PURCHASE or REFUND
    QString transactionId;
    QString amount;
    bool approved = false;
};

// How to answer one request.
struct CardTerminalSimAnswer {
    enum class Kind {
        reply,   // send a reply frame
        silence, // send nothing and keep the connection open
        hangUp,  // close the connection at once
    };

    Kind kind = Kind::reply;
    // Changes to the default reply for the request's type: a value replaces the element (or adds it
    // at the end), no value removes it.
    QList<std::pair<QString, std::optional<QString>>> elements;
    QByteArray raw;          // when not empty: sent as it is instead of a built reply
    QByteArray leadingBytes; // sent before the frame
    bool lowerCaseTags = false; // element tags in lower case (the Message envelope stays as it is)
    QString tagAttributes;   // added inside every element's opening tag, e.g. ` lang="en"`
    QList<qsizetype> splitAt; // write the bytes in separate pieces, cut at these offsets
    std::chrono::milliseconds pause{25}; // between two pieces
    std::chrono::milliseconds delay{0};  // before the first piece
    bool hangUpAfterReply = false;       // close the connection right after the last piece
    // For a purchase or refund answered by silence or a hang-up: whether the terminal still carried
    // it out (as the default answer says) before the answer was lost, or never did.
    bool processedWhenLost = true;

    // The default: approved for PURCHASE and REFUND, batch closed for SETTLEMENT. QUERY_STATUS
    // with nothing queued is answered from the ledger: the purchase or refund of that id as it was
    // carried out, or RESULT NOT_FOUND (ISO response code 25) for an id the terminal never took.
    static CardTerminalSimAnswer approved();
    // The same reply, lost on its way: the terminal carried the operation out and hangs up.
    static CardTerminalSimAnswer approvedButLost();
    // A declined payment: RESULT DECLINED with this ISO response code, no authorisation code.
    static CardTerminalSimAnswer declined(const QString& isoResponseCode = QStringLiteral("05"));
    static CardTerminalSimAnswer silence();
    static CardTerminalSimAnswer hangUp();
    static CardTerminalSimAnswer rawBytes(QByteArray bytes);

    CardTerminalSimAnswer with(const QString& tag, const QString& value) const;
    CardTerminalSimAnswer without(const QString& tag) const;
};

class CardTerminalSim final : public QObject {
    Q_OBJECT

public:
    explicit CardTerminalSim(QObject* parent = nullptr);
    ~CardTerminalSim() override;

    // Listens on 127.0.0.1; port 0 picks a free port. False when the port is taken.
    bool listen(quint16 port = 0);
    quint16 port() const;

    // Answers for the next requests, in order of arrival whatever the connection; once they are
    // used up every request gets the default answer.
    void enqueue(CardTerminalSimAnswer answer);
    // Drops the answers queued and not used yet.
    void clearQueue();
    void setDefaultAnswer(CardTerminalSimAnswer answer);

    const QList<CardTerminalSimRequest>& requests() const { return requests_; }
    // Every block of bytes written back, in order (a split reply gives several).
    const QList<QByteArray>& written() const { return written_; }
    // The reply bytes of each answered request, joined, in order.
    const QList<QByteArray>& replies() const { return replies_; }
    // Every purchase and refund the terminal carried out or declined, in order. An id the terminal
    // carried out is never taken again; a declined id sent again is a new attempt with an entry of
    // its own (a status query about the id still answers the first attempt).
    const QList<CardTerminalSimLedgerEntry>& ledger() const { return ledger_; }
    int connectionsAccepted() const { return accepted_; }
    int connectionsClosed() const { return closed_; }

    // The reply frame the simulator would build for a request (no noise, no splitting).
    static QByteArray buildReply(const CardTerminalSimRequest& request, const CardTerminalSimAnswer& answer,
                                 int sequence);

signals:
    void requestReceived(const valtora::CardTerminalSimRequest& request);

private:
    void acceptConnections();
    void readFrom(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const CardTerminalSimRequest& request);
    CardTerminalSimAnswer answerFor(const CardTerminalSimRequest& request);
    void keepInLedger(const CardTerminalSimRequest& request, const CardTerminalSimAnswer& answer);

    QTcpServer* server_;
    QList<CardTerminalSimAnswer> queue_;
    CardTerminalSimAnswer defaultAnswer_;
    QList<CardTerminalSimRequest> requests_;
    QList<QByteArray> written_;
    QList<QByteArray> replies_;
    QList<CardTerminalSimLedgerEntry> ledger_;
    // The answer each ledger entry was given, by id: a status query repeats it.
    QHash<QString, CardTerminalSimAnswer> ledgerAnswers_;
    int accepted_ = 0;
    int closed_ = 0;
    int sequence_ = 0;
};

} // namespace valtora
