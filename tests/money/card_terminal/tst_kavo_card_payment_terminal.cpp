/*
 * Runs a KavoCardPaymentTerminal against a CardTerminalSim over real loopback sockets and checks
 * both ends: what the client returns or throws, and which requests and connections the simulator
 * counted. A test queues the simulator's answers first, then starts an operation and blocks on it
 * through await(), which runs the event loop that client and simulator share. Time-outs carry
 * meaning here: a client built with the hour-long wait proves that a result came without waiting,
 * while the half-second one is for scenarios where an answer fails to arrive. The simulator is
 * rebuilt for every test row, so the counts start afresh.
 */
#include "card_terminal_sim.h"

#include "money/data/card_terminal/kavo_card_payment_terminal.h"
#include "money/data/card_terminal/kavo_xml_codec.h"
#include "money/domain/card_terminal_exception.h"

#include <QCoro/QCoroTask>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

using namespace valtora;
using namespace std::chrono_literals;

// Lets a simulator answer travel in a QVariant, which is how the data tables below hand it from
// addColumn to QFETCH. The macro has to stand at global scope, hence the full name and its place
// before the unnamed namespace.
Q_DECLARE_METATYPE(valtora::CardTerminalSimAnswer)

namespace {

const QString loopback = QStringLiteral("127.0.0.1");

// Long enough that a test can only pass by not waiting for it: the test's own time limit is far
// shorter, so a client that sat out this wait would be killed as hanging.
constexpr std::chrono::milliseconds never = std::chrono::hours(1);
// Short enough to sit out in a test when the scenario is the time-out itself.
constexpr std::chrono::milliseconds brief = 500ms;

// What a finished task left behind: capture() fills either the value or the error, so the value
// may be read only once the error is known to be null.
template <typename T>
struct Outcome {
    std::optional<T> value;
    std::exception_ptr error;
};

// Turns a task that may throw into one that always completes normally. The task is taken by value,
// so this coroutine's own frame keeps it alive while it is suspended.
template <typename T>
QCoro::Task<Outcome<T>> capture(QCoro::Task<T> task)
{
    Outcome<T> outcome;
    try {
        outcome.value = co_await std::move(task);
    } catch (...) {
        outcome.error = std::current_exception();
    }
    co_return outcome;
}

// QCoro::waitFor never returns when the task throws (the nested loop is only left on success), so
// the exception is carried out as a value and thrown again here.
template <typename T>
T await(QCoro::Task<T> task)
{
    // The error has to be looked at first: after a failure the optional is empty, and reading it
    // would be undefined behaviour.
    Outcome<T> outcome = QCoro::waitFor(capture(std::move(task)));
    if (outcome.error) std::rethrow_exception(outcome.error);
    return std::move(*outcome.value);
}

// The parse result is used unchecked, so pass only literals that are valid decimals.
Decimal money(const char* text)
{
    return *Decimal::parse(text);
}

// The client gets nothing but the port number, so the simulator must already be listening when
// this is called. The connect time-out is always the hour-long one; a test can shorten only the
// wait for the reply.
KavoCardPaymentTerminal terminalFor(const CardTerminalSim& sim, std::chrono::milliseconds responseTimeout = never)
{
    return KavoCardPaymentTerminal(sim.port(), never, responseTimeout);
}

// A port on which nothing listens: taken from the system, then released.
quint16 closedPort()
{
    QTcpServer server;
    // Port 0 asks the system for a free port. If even that fails, port 1 is used as one that is
    // unlikely to have a listener.
    if (!server.listen(QHostAddress::LocalHost, 0)) return 1;
    // Read before close(): a server that is no longer listening reports port 0.
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

} // namespace

// Qt Test runs each private slot as a test, once per row where a slot of the same name ending in
// _data supplies a table. The init() and cleanup() slots surround every one of those runs.
class TestKavoCardPaymentTerminal : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // A new simulator per row means no queued answer, request or journal entry carries over,
        // so tests may compare absolute counts such as one request or connection number 1.
        sim_ = std::make_unique<CardTerminalSim>();
        QVERIFY(sim_->listen());
    }

    void cleanup() { sim_.reset(); }

    // Pins the defaults of the parameterless constructor. The other tests pass their own port and
    // time-outs, so a changed default would show up only here.
    void productionTerminalUsesTheBranchPort()
    {
        const KavoCardPaymentTerminal terminal;
        QCOMPARE(terminal.port(), quint16(45001));
        // Both sides are spelled as milliseconds because QCOMPARE wants operands of one type; the
        // same goes for the quint16 above.
        QCOMPARE(terminal.connectTimeout(), std::chrono::milliseconds(5s));
        QCOMPARE(terminal.responseTimeout(), std::chrono::milliseconds(30s));
    }

    void approvedPurchaseReturnsEveryElementAndClosesTheConnection()
    {
        const auto terminal = terminalFor(*sim_);
        // The amount goes in as 12.5 while the expected frame is built from 12.50, so the number
        // of decimals the caller used must not change the bytes sent.
        const CardPaymentEvidence evidence = await(terminal.purchase(money("12.5"), loopback, QStringLiteral("SALE1P0")));

        QCOMPARE(sim_->requests().size(), 1);
        QCOMPARE(sim_->requests()[0].frame,
                 KavoXmlCodec::purchaseRequest(money("12.50"), QStringLiteral("SALE1P0")).toUtf8());
        QVERIFY(evidence.approved());
        QCOMPARE(evidence.transactionId, QStringLiteral("SALE1P0"));
        QCOMPARE(evidence.result, QStringLiteral("APPROVED"));
        QCOMPARE(evidence.responseCode, QStringLiteral("000"));
        QCOMPARE(evidence.displayText, QStringLiteral("APPROVED"));
        QCOMPARE(evidence.authorizationCode, QStringLiteral("A00001"));
        QCOMPARE(evidence.maskedPan, QStringLiteral("************4242"));
        QCOMPARE(evidence.rrn, QStringLiteral("000000000001"));
        QCOMPARE(evidence.uti, QStringLiteral("SIM-UTI-000001"));
        QCOMPARE(evidence.entryMode, QStringLiteral("CONTACTLESS"));
        QCOMPARE(evidence.terminalId, QStringLiteral("SIM00001"));
        QCOMPARE(evidence.terminalNo, QStringLiteral("01"));
        QCOMPARE(evidence.receiptNo, QStringLiteral("000001"));
        // The evidence has to keep the reply exactly as it was sent, beside the fields read from
        // it.
        QCOMPARE(evidence.rawResponse, QString::fromUtf8(sim_->replies()[0]));
        // The client's hang-up reaches the simulator as a later socket event, possibly after the
        // purchase has returned. QTRY_COMPARE keeps the event loop running until the count
        // arrives; a plain QCOMPARE could look too early.
        QTRY_COMPARE(sim_->connectionsClosed(), 1);
    }

    void refundSendsARefundRequest()
    {
        const auto terminal = terminalFor(*sim_);
        // The blanks around the host are deliberate: they have to be dropped before connecting.
        // The whole amount 7 must go out with two decimals, as 7.00.
        const CardPaymentEvidence evidence =
            await(terminal.refund(money("7"), QStringLiteral(" 127.0.0.1 "), QStringLiteral("RET-1")));
        QVERIFY(evidence.approved());
        QCOMPARE(sim_->requests().size(), 1);
        QCOMPARE(sim_->requests()[0].transactionType, QStringLiteral("REFUND"));
        QCOMPARE(sim_->requests()[0].amount, QStringLiteral("7.00"));
        QCOMPARE(sim_->requests()[0].transactionId, QStringLiteral("RET-1"));
    }

    // A refusal by the terminal is a valid answer, so the task completes and the caller must look
    // at approved(). Exceptions are kept for exchanges that gave no usable answer.
    void declinedPurchaseIsEvidenceNotAFailure()
    {
        sim_->enqueue(CardTerminalSimAnswer::declined(QStringLiteral("51")));
        const auto terminal = terminalFor(*sim_);
        const CardPaymentEvidence evidence = await(terminal.purchase(money("99.99"), loopback, QStringLiteral("S1P0")));
        QVERIFY(!evidence.approved());
        QCOMPARE(evidence.isoResponseCode, QStringLiteral("51"));
        QCOMPARE(evidence.result, QStringLiteral("DECLINED"));
        // A null QString equals an empty one, so this accepts either form for an element without
        // content.
        QCOMPARE(evidence.authorizationCode, QString());
        QTRY_COMPARE(sim_->connectionsClosed(), 1);
    }

    void invalidInputFailsBeforeConnecting_data()
    {
        QTest::addColumn<bool>("refund");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("transactionId");
        QTest::newRow("zero amount") << false << "0" << loopback << "S1P0";
        QTest::newRow("negative refund") << true << "-1" << loopback << "S1P0";
        QTest::newRow("blank id") << false << "10" << loopback << "   ";
        // An id over the 30-character limit is cut down to its letters and digits. 36 dashes leave
        // nothing, so this must fail just like a blank id, although the input itself is not blank.
        QTest::newRow("long id without letters or digits") << false << "10" << loopback << QString(36, u'-');
        QTest::newRow("blank host") << false << "10" << " \t" << "S1P0";
        QTest::newRow("blank host on refund") << true << "10" << "" << "S1P0";
    }

    // The call and the wait both sit inside the throwing check, so it does not matter whether the
    // client rejects the input at the call or when the task is awaited.
    void invalidInputFailsBeforeConnecting()
    {
        QFETCH(bool, refund);
        QFETCH(QString, amount);
        QFETCH(QString, host);
        QFETCH(QString, transactionId);
        const auto terminal = terminalFor(*sim_);
        const Decimal value = *Decimal::parse(amount.toStdString());
        if (refund) {
            QVERIFY_THROWS_EXCEPTION(CardTerminalException, await(terminal.refund(value, host, transactionId)));
        } else {
            QVERIFY_THROWS_EXCEPTION(CardTerminalException, await(terminal.purchase(value, host, transactionId)));
        }
        // The exception alone would not show that nothing was sent, so a valid purchase follows
        // and has to be the first thing the simulator sees.
        nextExchangeIsTheFirstConnection();
    }

    // Settlement takes neither amount nor id, which leaves the host as the one argument that can
    // be wrong.
    void blankHostFailsTheSettlementBeforeConnecting()
    {
        const auto terminal = terminalFor(*sim_);
        QVERIFY_THROWS_EXCEPTION(CardTerminalException, await(terminal.closeBatch(QStringLiteral("  "))));
        nextExchangeIsTheFirstConnection();
    }

    void transactionIdAsSent_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("sent");
        // The 36 characters are over the limit, so the dashes go first, leaving 32, and then the
        // last two, 0e, are cut to reach 30.
        QTest::newRow("uuid") << "0f8fad5b-d9cb-469f-a165-70867728950e" << "0f8fad5bd9cb469fa1657086772895";
        // Exactly 30 characters, so the id goes out untouched and keeps its dash: shortening
        // starts only above the limit.
        QTest::newRow("30 characters with a dash") << "0f8fad5b-d9cb469fa16570867728A"
                                                   << "0f8fad5b-d9cb469fa16570867728A";
    }

    void transactionIdAsSent()
    {
        QFETCH(QString, id);
        QFETCH(QString, sent);
        // With the element left out of the reply, the id in the evidence can only come from the
        // request. It must be the shortened form, since that is the one the terminal knows.
        sim_->enqueue(CardTerminalSimAnswer::approved().without(QStringLiteral("TransactionID")));
        const auto terminal = terminalFor(*sim_);
        const CardPaymentEvidence evidence = await(terminal.purchase(money("1"), loopback, id));
        QCOMPARE(sim_->requests()[0].transactionId, sent);
        QCOMPARE(evidence.transactionId, sent); // the reply named none: the id that was sent
    }

    // Follows one id through both directions: A&B must be escaped in the request, comes back
    // escaped in the reply, and must be plain again in the evidence. Comparing raw bytes on the
    // wire keeps an id that was never escaped from passing unnoticed.
    void ampersandInTheIdIsEscapedAndReadBack()
    {
        const auto terminal = terminalFor(*sim_);
        const CardPaymentEvidence evidence = await(terminal.purchase(money("1"), loopback, QStringLiteral("A&B")));
        QVERIFY(sim_->requests()[0].frame.contains("<TransactionID>A&amp;B</TransactionID>"));
        QVERIFY(sim_->replies()[0].contains("<TransactionID>A&amp;B</TransactionID>"));
        QCOMPARE(evidence.transactionId, QStringLiteral("A&B"));
    }

    void tolerantReading_data()
    {
        QTest::addColumn<CardTerminalSimAnswer>("answer");
        QTest::addColumn<QString>("displayText");
        QTest::addColumn<QString>("receiptNo");

        CardTerminalSimAnswer split;
        // The cuts at 60 and 61 lie next to each other, so one piece is a single byte. The client
        // has to gather pieces until the frame is complete, wherever they break.
        split.splitAt = {1, 17, 60, 61, 200, 300};
        QTest::newRow("reply split over several blocks") << split << "APPROVED" << "000001";

        CardTerminalSimAnswer noise;
        // The noise contains an ETX ahead of the real STX. A reader that looked for the first ETX
        // without having found an STX would end the frame too early.
        noise.leadingBytes = QByteArray("\r\n\x06\x03 keep-alive ");
        noise.splitAt = {5, 20};
        QTest::newRow("bytes before STX") << noise << "APPROVED" << "000001";

        CardTerminalSimAnswer lower;
        lower.lowerCaseTags = true;
        QTest::newRow("lower-case tags") << lower << "APPROVED" << "000001";

        CardTerminalSimAnswer attributes;
        attributes.tagAttributes = QStringLiteral(" encoding=\"ascii\"");
        QTest::newRow("attributes on tags") << attributes << "APPROVED" << "000001";

        QTest::newRow("missing element is empty")
            << CardTerminalSimAnswer::approved().without(QStringLiteral("RECEIPT_NO")) << "APPROVED" << "";

        // Both frames are built in advance, before any request exists, so they name the id S1P0
        // that the test is going to send. The first is approved with number 5, the second declined
        // with number 6; expecting approval and receipt 000005 proves that reading stops at the
        // first ETX.
        QTest::newRow("a second frame in the same block is not the reply")
            << CardTerminalSimAnswer::rawBytes(
                   CardTerminalSim::buildReply({1, {}, QStringLiteral("PURCHASE"), QStringLiteral("S1P0"), {}},
                                               CardTerminalSimAnswer::approved(), 5) +
                   CardTerminalSim::buildReply({1, {}, QStringLiteral("PURCHASE"), QStringLiteral("S1P0"), {}},
                                               CardTerminalSimAnswer::declined(), 6))
            << "APPROVED" << "000005";
    }

    void tolerantReading()
    {
        QFETCH(CardTerminalSimAnswer, answer);
        QFETCH(QString, displayText);
        QFETCH(QString, receiptNo);
        sim_->enqueue(answer);
        const auto terminal = terminalFor(*sim_);
        const CardPaymentEvidence evidence = await(terminal.purchase(money("5"), loopback, QStringLiteral("S1P0")));
        QVERIFY(evidence.approved());
        QCOMPARE(evidence.transactionId, QStringLiteral("S1P0"));
        QCOMPARE(evidence.displayText, displayText);
        QCOMPARE(evidence.receiptNo, receiptNo);
        // Checked on every row: the raw text starts at STX and ends at ETX, so bytes before the
        // frame must not end up in the stored evidence.
        QVERIFY(evidence.rawResponse.startsWith(QChar(u'\x02')));
        QVERIFY(evidence.rawResponse.endsWith(QChar(u'\x03')));
        // A single request shows that the odd reply was accepted as it stood, without a status
        // query to make up for it.
        QCOMPARE(sim_->requests().size(), 1);
    }

    void lateReplyIsAskedForByStatusOnTheSameConnection_data()
    {
        QTest::addColumn<bool>("refund");
        QTest::addColumn<CardTerminalSimAnswer>("statusAnswer");
        QTest::addColumn<bool>("approved");
        QTest::newRow("purchase, status approved") << false << CardTerminalSimAnswer::approved() << true;
        QTest::newRow("purchase, status declined") << false << CardTerminalSimAnswer::declined() << false;
        QTest::newRow("refund, status approved") << true << CardTerminalSimAnswer::approved() << true;
    }

    void lateReplyIsAskedForByStatusOnTheSameConnection()
    {
        QFETCH(bool, refund);
        QFETCH(CardTerminalSimAnswer, statusAnswer);
        QFETCH(bool, approved);
        // Answers are used in the order they are queued: silence for the payment itself, then the
        // status answer for the query that follows the time-out.
        sim_->enqueue(CardTerminalSimAnswer::silence());
        // The changed display text marks the second answer, so the evidence can be traced to the
        // status reply. On the declined row that reply also decides the outcome: approved() is
        // false and nothing is thrown.
        sim_->enqueue(statusAnswer.with(QStringLiteral("DISPLAY_TEXT"), QStringLiteral("FROM STATUS")));
        const auto terminal = terminalFor(*sim_, brief);
        const QString id = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
        const CardPaymentEvidence evidence = refund ? await(terminal.refund(money("3"), loopback, id))
                                                    : await(terminal.purchase(money("3"), loopback, id));

        QCOMPARE(sim_->requests().size(), 2);
        const CardTerminalSimRequest& status = sim_->requests()[1];
        QCOMPARE(status.transactionType, QStringLiteral("QUERY_STATUS"));
        // The query must name the shortened id that was sent with the payment. Asking with the
        // caller's 36-character id would name something the terminal never received.
        QCOMPARE(status.frame,
                 KavoXmlCodec::queryStatusRequest(QStringLiteral("0f8fad5bd9cb469fa1657086772895")).toUtf8());
        QCOMPARE(status.connection, sim_->requests()[0].connection);
        QCOMPARE(sim_->connectionsAccepted(), 1);
        QCOMPARE(evidence.displayText, QStringLiteral("FROM STATUS"));
        QCOMPARE(evidence.approved(), approved);
        QCOMPARE(evidence.transactionId, QStringLiteral("0f8fad5bd9cb469fa1657086772895"));
        QTRY_COMPARE(sim_->connectionsClosed(), 1);
    }

    // Silence as the default answer covers both requests, so the client sits out the short wait
    // for the payment and again for the query. Only then does it throw, and the outcome stays
    // unknown to the caller.
    void noReplyToTheStatusQueryEitherFails()
    {
        sim_->setDefaultAnswer(CardTerminalSimAnswer::silence());
        const auto terminal = terminalFor(*sim_, brief);
        QVERIFY_THROWS_EXCEPTION(CardTerminalException,
                                 await(terminal.purchase(money("3"), loopback, QStringLiteral("S1P0"))));
        QCOMPARE(sim_->requests().size(), 2);
        QCOMPARE(sim_->requests()[1].transactionType, QStringLiteral("QUERY_STATUS"));
        QTRY_COMPARE(sim_->connectionsClosed(), 1);
    }

    void frameThatIsNotUtf8AnswersNothing()
    {
        // The byte 0xff cannot occur in UTF-8. The frame is complete from STX to ETX, yet it must
        // count as no reply, so the client goes on to the status query, which the simulator's
        // default answer approves.
        sim_->enqueue(CardTerminalSimAnswer::rawBytes("\x02<Message><RESULT>\xff</RESULT></Message>\x03"));
        const auto terminal = terminalFor(*sim_, brief);
        const CardPaymentEvidence evidence = await(terminal.purchase(money("3"), loopback, QStringLiteral("S1P0")));
        QCOMPARE(sim_->requests().size(), 2);
        QCOMPARE(sim_->requests()[1].transactionType, QStringLiteral("QUERY_STATUS"));
        QVERIFY(evidence.approved());
    }

    // Both replies are readable text in a complete frame but do not hold a closed Message element.
    // Unlike a frame that is not UTF-8, they must end the operation with an exception.
    void malformedReplyFails_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::newRow("not a Message") << QByteArray("\x02<Reply><RESULT>APPROVED</RESULT></Reply>\x03");
        QTest::newRow("Message never closed") << QByteArray("\x02<Message><ISO_RESPONSE_CODE>00</ISO_RESPONSE_CODE>\x03");
    }

    void malformedReplyFails()
    {
        QFETCH(QByteArray, reply);
        sim_->enqueue(CardTerminalSimAnswer::rawBytes(reply));
        // With the hour-long wait, the test can pass only if the bad reply itself ends the
        // operation.
        const auto terminal = terminalFor(*sim_);
        QVERIFY_THROWS_EXCEPTION(CardTerminalException,
                                 await(terminal.purchase(money("3"), loopback, QStringLiteral("S1P0"))));
        QCOMPARE(sim_->requests().size(), 1); // a bad answer is an answer: no status query
        QTRY_COMPARE(sim_->connectionsClosed(), 1);
    }

    // Once the peer has hung up, the connection that a status query would use is gone, so only the
    // payment request may be counted. The hour-long wait shows that the closed connection is
    // noticed as it happens.
    void peerHangingUpAfterTheRequestFailsAtOnce()
    {
        sim_->enqueue(CardTerminalSimAnswer::hangUp());
        const auto terminal = terminalFor(*sim_);
        QVERIFY_THROWS_EXCEPTION(CardTerminalException,
                                 await(terminal.purchase(money("3"), loopback, QStringLiteral("S1P0"))));
        QCOMPARE(sim_->requests().size(), 1);
    }

    void replyFollowedByHangUpIsStillRead()
    {
        // The terminal answers and closes at once; the reply must not be lost to the hang-up.
        CardTerminalSimAnswer answer = CardTerminalSimAnswer::approved();
        answer.hangUpAfterReply = true;
        sim_->enqueue(answer);
        const auto terminal = terminalFor(*sim_);
        const CardPaymentEvidence evidence = await(terminal.purchase(money("3"), loopback, QStringLiteral("S1P0")));
        QVERIFY(evidence.approved());
    }

    void refusedConnectionFailsAtOnce()
    {
        // Both time-outs are an hour, so the refusal itself has to be reported, for a payment and
        // for a settlement alike.
        const KavoCardPaymentTerminal terminal(closedPort(), never, never);
        QVERIFY_THROWS_EXCEPTION(CardTerminalException,
                                 await(terminal.purchase(money("3"), loopback, QStringLiteral("S1P0"))));
        QVERIFY_THROWS_EXCEPTION(CardTerminalException, await(terminal.closeBatch(loopback)));
    }

    void connectionNotMadeInTimeFails()
    {
        // A listener that never accepts, with its kernel queue full, leaves the next handshake
        // unanswered: the connect time-out is the only way out.
        QTcpServer server;
        // The backlog size takes effect at listen(), so it has to be set before that call.
        server.setListenBacklogSize(0);
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        // Pausing keeps Qt from taking connections out of the kernel's queue, so each filler goes
        // on holding its place there.
        server.pauseAccepting();
        std::vector<std::unique_ptr<QTcpSocket>> fillers;
        // Adds connections until one is not completed within 300 ms, the sign that the queue is
        // full. If eight get through, the system cannot be stalled this way and the test is
        // skipped.
        for (;;) {
            if (fillers.size() == 8) QSKIP("This system completes every handshake; no way to stall a connect.");
            auto filler = std::make_unique<QTcpSocket>();
            filler->connectToHost(QHostAddress::LocalHost, server.serverPort());
            const bool connected = filler->waitForConnected(300);
            // Stored before the result is tested, so the stalled socket stays alive too.
            // Destroying a filler could free its place and let the client's connect succeed.
            fillers.push_back(std::move(filler));
            if (!connected) break;
        }
        // Only the connect time-out is short. If the connection were made after all, the client
        // would wait an hour for a reply and the test would hang, not pass.
        const KavoCardPaymentTerminal terminal(server.serverPort(), brief, never);
        QVERIFY_THROWS_EXCEPTION(CardTerminalException,
                                 await(terminal.purchase(money("3"), loopback, QStringLiteral("S1P0"))));
    }

    // A batch counts as closed when RESULT says success in any letter case and the ISO code is
    // either absent or 00. SUCCESS with 05, FAILED with 00 and a reply without RESULT all give
    // false, which is a result and not an exception.
    void settlement_data()
    {
        QTest::addColumn<CardTerminalSimAnswer>("answer");
        QTest::addColumn<bool>("closed");
        QTest::newRow("SUCCESS with 00") << CardTerminalSimAnswer::approved() << true;
        QTest::newRow("success in lower case without ISO code")
            << CardTerminalSimAnswer::approved()
                   .with(QStringLiteral("RESULT"), QStringLiteral("success"))
                   .without(QStringLiteral("ISO_RESPONSE_CODE"))
            << true;
        QTest::newRow("SUCCESS with 05")
            << CardTerminalSimAnswer::approved().with(QStringLiteral("ISO_RESPONSE_CODE"), QStringLiteral("05"))
            << false;
        QTest::newRow("FAILED with 00")
            << CardTerminalSimAnswer::approved().with(QStringLiteral("RESULT"), QStringLiteral("FAILED")) << false;
        QTest::newRow("no RESULT") << CardTerminalSimAnswer::approved().without(QStringLiteral("RESULT")) << false;
    }

    void settlement()
    {
        QFETCH(CardTerminalSimAnswer, answer);
        QFETCH(bool, closed);
        sim_->enqueue(answer);
        const auto terminal = terminalFor(*sim_);
        QCOMPARE(await(terminal.closeBatch(loopback)), closed);
        QCOMPARE(sim_->requests().size(), 1);
        QCOMPARE(sim_->requests()[0].frame, KavoXmlCodec::settlementRequest().toUtf8());
        QTRY_COMPARE(sim_->connectionsClosed(), 1);
    }

    // A payment that gets no reply is followed up by id, but closeBatch() takes no id to ask
    // about. The time-out must therefore surface directly, after one request.
    void settlementWithoutReplyFailsWithoutStatusQuery()
    {
        sim_->setDefaultAnswer(CardTerminalSimAnswer::silence());
        const auto terminal = terminalFor(*sim_, brief);
        QVERIFY_THROWS_EXCEPTION(CardTerminalException, await(terminal.closeBatch(loopback)));
        QCOMPARE(sim_->requests().size(), 1);
        QTRY_COMPARE(sim_->connectionsClosed(), 1);
    }

    // The status query asks about an id on a connection of its own, and the terminal answers from
    // its own journal, whoever asks: a till that restarted (a new client) included.
    void statusQueryAnswersFromTheTerminalsJournal_data()
    {
        QTest::addColumn<bool>("refund");
        QTest::addColumn<CardTerminalSimAnswer>("answer");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<bool>("approved");
        QTest::addColumn<QString>("result");
        QTest::newRow("approved purchase") << false << CardTerminalSimAnswer::approved() << true << true << "APPROVED";
        // The client never gets this answer, yet the terminal carried the refund out, so the later
        // query must report it as approved.
        QTest::newRow("approved refund, answer lost") << true << CardTerminalSimAnswer::approvedButLost() << true << true
                                                      << "APPROVED";
        QTest::newRow("declined purchase") << false << CardTerminalSimAnswer::declined() << true << false << "DECLINED";
        // The opposite loss: the terminal hangs up without carrying out the refund, so its journal
        // has no entry and the query must say NOT_FOUND. To the till, both cases look like a
        // failed refund; only the query tells them apart.
        CardTerminalSimAnswer neverTaken = CardTerminalSimAnswer::hangUp();
        neverTaken.processedWhenLost = false;
        QTest::newRow("refund never carried out") << true << neverTaken << true << false << "NOT_FOUND";
        QTest::newRow("id never sent") << false << CardTerminalSimAnswer::approved() << false << false << "NOT_FOUND";
    }

    void statusQueryAnswersFromTheTerminalsJournal()
    {
        QFETCH(bool, refund);
        QFETCH(CardTerminalSimAnswer, answer);
        QFETCH(bool, sent);
        QFETCH(bool, approved);
        QFETCH(QString, result);
        const QString id = QStringLiteral("R1C0");
        if (sent) {
            sim_->enqueue(answer);
            const auto till = terminalFor(*sim_, brief);
            try {
                if (refund) {
                    await(till.refund(money("42.5"), loopback, id));
                } else {
                    await(till.purchase(money("42.5"), loopback, id));
                }
            } catch (const CardTerminalException&) {
                // The answer was lost; what became of the operation is asked below.
            }
        }
        // Counted after the first exchange, because the row where nothing is sent starts from zero
        // connections. The query must add exactly one in either case.
        const int connectionsBefore = sim_->connectionsAccepted();
        // A separate client object stands for the restarted till, so nothing remembered by the
        // first client can supply the answer.
        const auto restarted = terminalFor(*sim_);
        const CardPaymentEvidence evidence = await(restarted.queryStatus(loopback, id));
        QCOMPARE(sim_->connectionsAccepted(), connectionsBefore + 1);
        QCOMPARE(sim_->requests().last().transactionType, QStringLiteral("QUERY_STATUS"));
        QCOMPARE(sim_->requests().last().transactionId, id);
        // An unknown id comes back as evidence with approved() false, the same as a decline. A
        // caller that needs to tell the two apart has to read the result, NOT_FOUND or DECLINED.
        QCOMPARE(evidence.approved(), approved);
        QCOMPARE(evidence.result, result);
        QCOMPARE(evidence.transactionId, id);
    }

    // An id the terminal carried out is never taken again; a declined id sent again is a new attempt,
    // in the terminal's journal beside the first, while the status query goes on answering the
    // first attempt.
    void anIdSentAgainIsANewAttemptOnlyAfterADecline_data()
    {
        QTest::addColumn<CardTerminalSimAnswer>("first");
        QTest::addColumn<CardTerminalSimAnswer>("second");
        QTest::addColumn<QList<bool>>("journal");
        QTest::addColumn<QString>("status");
        QTest::newRow("declined, then approved")
            << CardTerminalSimAnswer::declined() << CardTerminalSimAnswer::approved() << QList<bool>{false, true}
            << "DECLINED";
        // The second attempt's approval is in the journal, but the query still says DECLINED. A
        // status answer therefore does not prove that a resent id was not charged later.
        QTest::newRow("declined, then approved and its answer lost")
            << CardTerminalSimAnswer::declined() << CardTerminalSimAnswer::approvedButLost()
            << QList<bool>{false, true} << "DECLINED";
        QTest::newRow("declined twice") << CardTerminalSimAnswer::declined() << CardTerminalSimAnswer::declined()
                                        << QList<bool>{false, false} << "DECLINED";
        // The second purchase must leave the journal at one entry: an id that was already approved
        // is not charged twice.
        QTest::newRow("approved, then sent again") << CardTerminalSimAnswer::approved()
                                                   << CardTerminalSimAnswer::approved() << QList<bool>{true}
                                                   << "APPROVED";
    }

    void anIdSentAgainIsANewAttemptOnlyAfterADecline()
    {
        QFETCH(CardTerminalSimAnswer, first);
        QFETCH(CardTerminalSimAnswer, second);
        QFETCH(QList<bool>, journal);
        QFETCH(QString, status);
        const QString id = QStringLiteral("S1P1");
        const auto till = terminalFor(*sim_, brief);
        for (const CardTerminalSimAnswer& answer : {first, second}) {
            sim_->enqueue(answer);
            try {
                await(till.purchase(money("42.5"), loopback, id));
            } catch (const CardTerminalException&) {
                // The answer was lost; the terminal's journal says what became of it.
            }
        }
        // Journal entries are gathered in order, so the comparison checks both how many attempts
        // were recorded and which came first.
        QList<bool> kept;
        for (const CardTerminalSimLedgerEntry& entry : sim_->ledger()) {
            QCOMPARE(entry.transactionId, id);
            kept.append(entry.approved);
        }
        QCOMPARE(kept, journal);
        QCOMPARE(await(terminalFor(*sim_).queryStatus(loopback, id)).result, status);
    }

    // An explicit status query is not repeated: one request, then an exception. A refused
    // connection must throw as well, so a failure cannot be mistaken for a NOT_FOUND answer.
    void statusQueryWithoutAnswerFails()
    {
        sim_->setDefaultAnswer(CardTerminalSimAnswer::silence());
        const auto terminal = terminalFor(*sim_, brief);
        QVERIFY_THROWS_EXCEPTION(CardTerminalException, await(terminal.queryStatus(loopback, QStringLiteral("S1P0"))));
        QCOMPARE(sim_->requests().size(), 1);
        const KavoCardPaymentTerminal nobody(closedPort(), never, never);
        QVERIFY_THROWS_EXCEPTION(CardTerminalException, await(nobody.queryStatus(loopback, QStringLiteral("S1P0"))));
    }

    void operationsAtOnceUseSeparateConnections()
    {
        CardTerminalSimAnswer slow = CardTerminalSimAnswer::approved();
        // The delay holds the first exchange open long enough for the second to overlap it.
        slow.delay = 100ms;
        sim_->setDefaultAnswer(slow);
        const auto terminal = terminalFor(*sim_);
        // QCoro tasks start running when they are called, so both operations are under way before
        // the first await. They share one client object, which has to outlive both. The differing
        // ids show that neither operation received the other's reply.
        auto first = terminal.purchase(money("1"), loopback, QStringLiteral("S1P0"));
        auto second = terminal.refund(money("2"), loopback, QStringLiteral("S2P0"));
        const CardPaymentEvidence a = await(std::move(first));
        const CardPaymentEvidence b = await(std::move(second));
        QCOMPARE(a.transactionId, QStringLiteral("S1P0"));
        QCOMPARE(b.transactionId, QStringLiteral("S2P0"));
        QCOMPARE(sim_->connectionsAccepted(), 2);
        QTRY_COMPARE(sim_->connectionsClosed(), 2);
    }

private:
    // Nothing reached the terminal before a valid exchange that follows: a connection opened
    // earlier would have been accepted before that exchange's, which is then the first one.
    void nextExchangeIsTheFirstConnection()
    {
        // Call this last in a test: a failing QVERIFY or QCOMPARE here returns only from this
        // helper, and the calling test would carry on.
        const auto terminal = terminalFor(*sim_);
        QVERIFY(await(terminal.purchase(money("1"), loopback, QStringLiteral("NEXT"))).approved());
        QCOMPARE(sim_->connectionsAccepted(), 1);
        QCOMPARE(sim_->requests().size(), 1);
        QCOMPARE(sim_->requests()[0].connection, 1);
    }

    // Owned by the fixture and replaced for each run. Tests keep their clients as locals, so those
    // are gone before cleanup() destroys the simulator.
    std::unique_ptr<CardTerminalSim> sim_;
};

// Supplies a main() with a QCoreApplication, which the sockets and the waiting need for their
// event loop, but without a GUI. The moc output is included after it because the Q_OBJECT class is
// defined in this source file and must be complete by then.
QTEST_GUILESS_MAIN(TestKavoCardPaymentTerminal)
#include "tst_kavo_card_payment_terminal.moc"
