// The lay-by gateway against erp-sim over loopback TLS: the reading rules of reads and of money
// requests, the requests it sends, its own checks (nothing sent), and the lay-by routes of erp-sim
// behind it (the ledger, the payment rows, the voided lay-by).

#include "layby_fixture.h"

#include "erp-sim/erp_sim_kept_store.h"
#include "erp-sim/erp_sim_routes.h"
#include "features/transactions/data/http_layby_payment_gateway.h"
#include "support/erp_sim_connection.h"

#include <QJsonArray>
#include <QLoggingCategory>
#include <QtTest>

using namespace valtora;
using namespace valtora::erpsim;
using namespace valtora::test;
using namespace valtora::test::laybys;

namespace {

// The lay-by that init() seeds. The planted JSON answers spell this number out, so they must
// change with it.
const QString number = QStringLiteral("LB10-00001");

// Acknowledges an instalment of 100 on the seeded lay-by: 500 owing less 100 leaves 400. The rows
// of moneyAnswers_data() alter this text by replacement, so its spelling and spacing matter: a
// replacement that finds nothing leaves a good acknowledgement. The extra text lands before the
// closing brace and has to bring its own leading comma.
QByteArray ack(const QByteArray& extra = {})
{
    return R"({"success":true,"invoiceNo":"LB10-00001","paymentNo":"LB10-00001-P2","amountPaid":100,)"
           R"("remainingBalance":400,"fullyPaid":false,"confirmed":true)" +
           extra + "}";
}

} // namespace

// A test either lets erp-sim handle a request itself or plants an answer for one method and path
// with answerNext. Most then compare the outcome as the text outcomeOf makes of it: "ok",
// "unknown", "online", "format" with a message, or "rejected" with the HTTP status and a message,
// where a dash stands in for a missing status.
class TestHttpLaybyPaymentGateway : public QObject {
    Q_OBJECT

    std::unique_ptr<ErpSimConnection> conn_;
    std::unique_ptr<HttpLaybyPaymentGateway> gateway_;
    // Invoices, histories and instalments are asked for by this id; the final invoice is asked for
    // by number instead.
    qint64 id_ = 0;

    // Tells outcomes apart that the text cannot: 0 means a check refused before sending, 1 that
    // the request went out and was not repeated.
    int posts(const QString& path) { return conn_->count(Method::Post, path); }

private slots:
    // Refused and broken answers are provoked throughout, so the warnings of the API category are
    // silenced for the whole run.
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("valtora_pos.api.warning=false")); }

    // Qt Test calls this before each data row as well, so no row sees the payments, planted
    // answers or request counts of the row before it.
    void init()
    {
        conn_ = std::make_unique<ErpSimConnection>();
        gateway_ = std::make_unique<HttpLaybyPaymentGateway>(conn_->client);
        // Refunds and expiries are checked against this authoriser; without it erp-sim would have
        // nobody to match the code with.
        addSupervisor(conn_->erp);
        // 1 000.00 with a deposit of 500.00: 500.00 owing.
        id_ = seedLayby(conn_->erp, number, 1000, {500});
        // A failure here keeps Qt Test from running the test function, so no test works with an id
        // that was not booked.
        QVERIFY(id_ > 0);
    }

    // Runs after a failed row too. The gateway goes first because it was built on the client of
    // the connection.
    void cleanup()
    {
        gateway_.reset();
        conn_.reset();
    }

    // What the answer to a money request makes of it: a refusal only when the ERP says no (its
    // success false, or a 4xx other than 408); everything else may have been applied.
    void moneyAnswers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        QTest::newRow("accepted") << 200 << ack() << "ok";
        // Keys are matched whatever their case. Values are not: see the row with the number in
        // other case.
        QTest::newRow("Success in capitals") << 200 << ack().replace("success", "Success") << "ok";
        // A 200 counts as accepted only with success as the JSON boolean true. Missing, as text or
        // as 1 it proves neither acceptance nor refusal, so the instalment may have been booked.
        QTest::newRow("no success") << 200 << ack().replace(R"("success":true,)", "") << "unknown";
        QTest::newRow("success as text") << 200 << ack().replace(R"("success":true)", R"("success":"true")")
                                         << "unknown";
        QTest::newRow("success as 1") << 200 << ack().replace(R"("success":true)", R"("success":1)") << "unknown";
        QTest::newRow("success false") << 200 << QByteArray(R"({"success":false,"message":"Closed."})")
                                       << "rejected 200 Closed.";
        QTest::newRow("409") << 409 << QByteArray(R"({"message":"Busy."})") << "rejected 409 Busy.";
        // A null message gives way to the detail.
        QTest::newRow("422 with detail") << 422 << QByteArray(R"({"message":null,"detail":"Too much."})")
                                         << "rejected 422 Too much.";
        QTest::newRow("408") << 408 << QByteArray(R"({"message":"Slow."})") << "unknown";
        QTest::newRow("500") << 500 << QByteArray(R"({"message":"Broken."})") << "unknown";
        QTest::newRow("503") << 503 << QByteArray("{}") << "unknown";
        // Valid JSON that is not an object acknowledges nothing, even with status 200.
        QTest::newRow("a list") << 200 << QByteArray("[]") << "unknown";
        // This answer contradicts itself: nothing remains to be paid, yet fullyPaid is still
        // false.
        QTest::newRow("paid off but not said")
            << 200 << ack().replace(R"("remainingBalance":400)", R"("remainingBalance":0)") << "unknown";
        QTest::newRow("fullyPaid as text")
            << 200 << ack().replace(R"("fullyPaid":false)", R"("fullyPaid":"true")") << "unknown";
        // The invoice number must come back exactly as it is, case included.
        QTest::newRow("number in other case")
            << 200 << ack().replace(R"("LB10-00001")", R"("lb10-00001")") << "unknown";
        // The amount must echo the 100 that was sent; one cent of difference is enough to leave
        // the outcome open.
        QTest::newRow("other amount") << 200 << ack().replace(R"("amountPaid":100)", R"("amountPaid":100.01)")
                                      << "unknown";
        // The comma is not taken for a decimal point or a thousands separator; an unreadable
        // balance leaves the outcome open.
        QTest::newRow("balance with a comma")
            << 200 << ack().replace(R"("remainingBalance":400)", R"("remainingBalance":"400,00")") << "unknown";
    }

    void moneyAnswers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        // Must come before the call: it replaces erp-sim's own handling of the next POST to this
        // route.
        conn_->answerNext(Method::Post, routes::laybyPayment, body, status);
        QCOMPARE(outcomeOf(gateway_->postPayment(instalment(id_, "100"))), expected);
        // Holds for the unknown outcomes as well: a repeated request could book the same
        // instalment twice.
        QCOMPARE(posts(routes::laybyPayment), 1);
    }

    // The request went out and only its answer is missing, so the ERP may have booked it. Where no
    // connection can be made at all, the outcome is "online" instead: see
    // aReadWithoutAnswerNeedsTheErpOnline().
    void aLostAnswerIsAnUnknownOutcome()
    {
        conn_->dropNext(Method::Post, routes::laybyPayment);
        QCOMPARE(outcomeOf(gateway_->postPayment(instalment(id_, "100"))), QStringLiteral("unknown"));
    }

    // Reads: a 500 is a refusal with the ERP's message, no answer or a 408 means offline.
    void readAnswers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        QTest::newRow("500") << 500 << QByteArray(R"({"message":"Broken."})") << "rejected 500 Broken.";
        QTest::newRow("408") << 408 << QByteArray("{}") << "online";
        QTest::newRow("success false") << 200 << QByteArray(R"({"success":false,"message":"No."})")
                                       << "rejected 200 No.";
        // A read does without the success flag that a money request insists on. The placeholder %1
        // becomes the id of the seeded lay-by, so the identity check passes.
        QTest::newRow("no success") << 200
                                    << QByteArray(R"({"invoice":{"id":%1,"invoiceNo":"X","totalAt":1,"balance":1}})")
                                    << "ok";
        // The answer is well formed, but its id 999 is not the one asked for; showing it would put
        // another customer's lay-by on the screen.
        QTest::newRow("another lay-by") << 200
                                        << QByteArray(
                                               R"({"invoice":{"id":999,"invoiceNo":"X","totalAt":1,"balance":1}})")
                                        << "rejected - The ERP returned a different layby.";
        // Data that cannot be read is an outcome of its own, apart from a refusal by the ERP.
        QTest::newRow("not an object") << 200 << QByteArray(R"({"invoice":[]})") << "format Expected an object.";
        QTest::newRow("no number") << 200 << QByteArray(R"({"invoice":{"id":%1,"totalAt":1,"balance":1}})")
                                   << "format Required value is missing.";
        // A fraction is refused, not cut down to 1.
        QTest::newRow("id as a fraction")
            << 200 << QByteArray(R"({"invoice":{"id":1.5,"invoiceNo":"X","totalAt":1,"balance":1}})")
            << "format Invalid identifier.";
    }

    void readAnswers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        // Qt Test runs the data function before init() has seeded the lay-by, so the rows cannot
        // know its id and carry %1 in its place. Bodies without %1 stay as they are.
        body.replace("%1", QByteArray::number(id_));
        conn_->answerNext(Method::Get, QStringLiteral("/api/layby-payment/invoice/%1").arg(id_), body, status);
        QCOMPARE(outcomeOf(gateway_->loadInvoice(id_)), expected);
    }

    void aReadWithoutAnswerNeedsTheErpOnline()
    {
        // Nothing listens at port 1 of the loopback address.
        ErpSimConnection nowhere({}, QUrl(QStringLiteral("https://127.0.0.1:1")));
        HttpLaybyPaymentGateway unreachable(nowhere.client);
        QCOMPARE(outcomeOf(unreachable.loadInvoice(id_)), QStringLiteral("online"));
        // Even a money request ends as "online" here, not as "unknown": without a connection
        // nothing was sent, so nothing can have been applied.
        QCOMPARE(outcomeOf(unreachable.postPayment(instalment(id_, "100"))), QStringLiteral("online"));
    }

    // The status is read without regard to blanks and case. Either flag, void or voided, overrules
    // a status of E, but only as the boolean true; the number 1 does not count.
    void voidAndActive_data()
    {
        QTest::addColumn<QByteArray>("flags");
        QTest::addColumn<bool>("active");
        QTest::newRow("status e between blanks") << QByteArray(R"("status":" e ")") << true;
        QTest::newRow("status v") << QByteArray(R"("status":"v")") << false;
        QTest::newRow("void true") << QByteArray(R"("status":"E","void":true)") << false;
        QTest::newRow("voided true") << QByteArray(R"("status":"E","voided":true)") << false;
        QTest::newRow("void as 1") << QByteArray(R"("status":"E","void":1)") << true;
        // Both keys match when case is ignored. The first one in the body wins, so E holds and the
        // later V is passed over.
        QTest::newRow("first of two keys") << QByteArray(R"("Status":"E","STATUS":"V")") << true;
    }

    void voidAndActive()
    {
        QFETCH(QByteArray, flags);
        QFETCH(bool, active);
        // The flags are pasted in as raw JSON text, which lets a row give two keys that differ
        // only in case, in a fixed order. The total comes as text and the balance as a number, and
        // both forms must be readable.
        conn_->answerNext(Method::Get, QStringLiteral("/api/layby-payment/invoice/%1").arg(id_),
                          R"({"invoice":{"id":)" + QByteArray::number(id_) +
                              R"(,"invoiceNo":"X","totalAt":"10.00","balance":5,)" + flags + "}}");
        QCOMPARE(await(gateway_->loadInvoice(id_)).isActive(), active);
    }

    // The terminal's own checks refuse before anything is sent.
    void localRefusals_data()
    {
        // Selects the one alteration that localRefusals() makes to a good instalment.
        QTest::addColumn<int>("change");
        QTest::addColumn<QString>("expected");
        QTest::newRow("closed shift") << 1 << "rejected - An open terminal shift is required.";
        QTest::newRow("shift of another terminal") << 2 << "rejected - An open terminal shift is required.";
        QTest::newRow("two tenders") << 3 << "rejected - Use one tender per layby payment.";
        QTest::newRow("three decimals") << 4 << "rejected - Invalid layby payment.";
        QTest::newRow("manual card of three") << 5 << "rejected - Manual card reference must have four characters.";
        QTest::newRow("card declined") << 6 << "rejected - The card payment was not approved.";
        QTest::newRow("a cent above the balance") << 7 << "rejected - Payment exceeds the current layby balance.";
    }

    void localRefusals()
    {
        QFETCH(int, change);
        QFETCH(QString, expected);
        // Acceptable as it stands, so each case below breaks a single rule and the message can
        // only come from that rule.
        LaybyPaymentCommand command = instalment(id_, "100");
        switch (change) {
        case 1:
            // An end time is what makes the shift closed.
            command.shift.endTime = QDateTime::currentDateTime();
            break;
        case 2:
            // The command is sent from terminal 2, so a shift of terminal 3 is not its own.
            command.shift.terminalNo = 3;
            break;
        case 3:
            // The instalment already has its one tender. Together they make 101, well below the
            // 500 owing, so the number of tenders is the reason for the refusal and not the sum.
            command.tenders.append(tender("1"));
            break;
        case 4:
            // Half a cent cannot be paid; the amount is refused, not rounded.
            command.tenders = {tender("1.005")};
            break;
        case 5:
            // The last argument is the card reference, here one character short.
            command.tenders = {tender("10", card(), QStringLiteral("123"))};
            break;
        case 6: {
            LocalSalePayment declined = tender("10", card());
            // Response code 05 makes this a declined card; the approved one in
            // anInstalmentOfTheBalanceIsPostedAndBooked() carries 00.
            declined.cardEvidence =
                CardPaymentEvidence{.transactionId = QStringLiteral("T1"), .isoResponseCode = QStringLiteral("05")};
            command.tenders = {declined};
            break;
        }
        case 7:
            // One cent above the 500 owing. Exactly 500 is accepted, as the test of the whole
            // balance shows.
            command.tenders = {tender("500.01")};
            break;
        }
        QCOMPARE(outcomeOf(gateway_->postPayment(command)), expected);
        // The message alone would not prove that the request stayed at the terminal.
        QCOMPARE(posts(routes::laybyPayment), 0);
    }

    // An instalment of the whole balance is sent, with its keys in order, and erp-sim books it:
    // the ledger, the payment row the invoice history hands out, a lay-by paid off.
    void anInstalmentOfTheBalanceIsPostedAndBooked()
    {
        LaybyPaymentCommand command = instalment(id_, "500");
        LocalSalePayment approved = tender("500", card());
        // The blanks around T9 must be gone from the reference in the request, which ends in
        // TXN:T9.
        approved.cardEvidence = CardPaymentEvidence{.transactionId = QStringLiteral(" T9 "),
                                                    .isoResponseCode = QStringLiteral("00"),
                                                    .authorizationCode = QStringLiteral("A1"),
                                                    .rrn = QStringLiteral("R7")};
        command.tenders = {approved};
        const LaybyPaymentResult result = await(gateway_->postPayment(command));
        QCOMPARE(result.invoiceNo, number);
        QCOMPARE(result.remainingBalance, dec("0"));
        // The deposit of 500 and this instalment of 500.
        QCOMPARE(result.totalPaid, dec("1000"));
        QVERIFY(result.fullyPaid);
        QCOMPARE(result.customerName, QStringLiteral("Naledi Khumalo"));
        const auto body = conn_->lastBody(Method::Post, routes::laybyPayment);
        // Comparing the whole text also catches an added, missing or moved key, and an amount sent
        // as text.
        QCOMPARE(QString::fromStdString(body.dump()),
                 QStringLiteral(R"({"invoiceHeaderId":%1,"amount":500,"payTypeId":2,"payType":"CC",)"
                                R"("reference":"RRN:R7 AUTH:A1 TXN:T9","authoriser":"thandi.n","branchId":10,)"
                                R"("terminalNo":2,"shiftNo":"S10-2-0007","currCodeId":1,"currQty":500,"rate":1})")
                     .arg(id_));
        const auto ledger = conn_->erp.laybys().ledger();
        // The ledger holds the instalment alone, as the deposit was seeded and not posted; the
        // invoice further down counts both as payments.
        QCOMPARE(ledger.size(), 1);
        QCOMPARE(ledger.front().amount, 500.0);
        // The tables are read under the store's mutex. The lock lasts to the end of the test, so a
        // gateway call added below would run while it is held.
        QMutexLocker lock(&conn_->erp.store().mutex);
        const auto invoice = findInvoice(conn_->erp.store().tables, number);
        QCOMPARE(invoice->payments.size(), 2);
        // The deposit comes first, so the last row is the instalment.
        const QJsonObject paid = invoice->payments.back().payload;
        QCOMPARE(paid.value(QStringLiteral("lbpayment")).toInt(), 1);
        QCOMPARE(paid.value(QStringLiteral("shift_no")).toString(), QStringLiteral("S10-2-0007"));
        QCOMPARE(paid.value(QStringLiteral("pay_type")).toString(), QStringLiteral("CC"));
        QCOMPARE(invoice->header.payload.value(QStringLiteral("balance")).toDouble(), 0.0);
    }

    void theHistoryAndTheSearch()
    {
        await(gateway_->postPayment(instalment(id_, "120.50")));
        const auto history = await(gateway_->loadHistory(id_));
        // The deposit and the instalment just posted.
        QCOMPARE(history.size(), 2);
        QCOMPARE(history.back().amount, dec("120.5"));
        // The surname is given in small letters and between blanks, and must still find the
        // customer.
        const auto found = await(gateway_->searchLaybys(QStringLiteral("  khumalo ")));
        QCOMPARE(found.size(), 1);
        // 500 owing less 120.50.
        QCOMPARE(found.front().balance, dec("379.5"));
        QCOMPARE(found.front().customerNo, QString());
        // The blanks are stripped before sending, and only lay-bys with something left to pay are
        // asked for.
        QCOMPARE(conn_->lastQuery(Method::Get, routes::laybySearch), QStringLiteral("q=khumalo&unpaidOnly=true"));
    }

    void theDemoLaybyOfKhumalo()
    {
        seedDemoLaybys(conn_->erp.store());
        // The lay-by from init() is in the store as well, so a single hit shows that the term
        // really narrows the search.
        const auto found = await(gateway_->searchLaybys(QStringLiteral("LBRB")));
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.front().customerName, QStringLiteral("Naledi Khumalo"));
        QCOMPARE(found.front().total, dec("1200"));
        // 1200 less 650 means 550 paid, which the history below spreads over three payments.
        QCOMPARE(found.front().balance, dec("650"));
        QVERIFY(found.front().isActive());
        QCOMPARE(await(gateway_->loadHistory(found.front().invoiceHeaderId)).size(), 3);
    }

    // An instalment whose answer the till lost is read back after the ERP restarted over its kept
    // store: the lay-by answers its history under the id the till kept, the demo's seeded lay-by
    // as one the ERP posted from an upload.
    void anInstalmentIsReadBackAfterTheErpRestarts_data()
    {
        QTest::addColumn<bool>("demo");
        QTest::newRow("uploaded lay-by") << false;
        QTest::newRow("demo lay-by") << true;
    }

    // The id is handed out by the first simulator and asked of the second, so it must survive the
    // restart along with the payment.
    void anInstalmentIsReadBackAfterTheErpRestarts()
    {
        QFETCH(bool, demo);
        qint64 id = id_;
        if (demo) {
            seedDemoLaybys(conn_->erp.store());
            // Relies on the search finding the demo lay-by, which the test before this one checks.
            id = await(gateway_->searchLaybys(QStringLiteral("LBRB"))).front().invoiceHeaderId;
        }
        LaybyPaymentCommand command = instalment(id, "100");
        const LaybyPaymentResult paid = await(gateway_->postPayment(command));
        // Has to be taken after the payment and before the connection goes: this JSON is all that
        // the second simulator gets from the first.
        const QByteArray kept = keptStoreJson(conn_->erp);
        gateway_.reset();
        conn_.reset();

        // Nothing is seeded this time, so whatever the gateway reads below can only come from the
        // kept store.
        conn_ = std::make_unique<ErpSimConnection>();
        restoreKeptStore(conn_->erp, kept);
        gateway_ = std::make_unique<HttpLaybyPaymentGateway>(conn_->client);
        // Comparing the outcome first puts the text of a refusal into the failure message.
        QCOMPARE(outcomeOf(gateway_->loadHistory(id)), QStringLiteral("ok"));
        const QList<PaymentHistoryEntry> history = await(gateway_->loadHistory(id));
        // The payment number the first simulator acknowledged must be the last in the restored
        // history; an equal amount alone could belong to another payment.
        QVERIFY2(!history.isEmpty() && history.back().paymentNo == paid.paymentNo,
                 qPrintable(QStringLiteral("payment %1 is not in the restarted ERP's history of lay-by %2")
                                .arg(paid.paymentNo)
                                .arg(id)));
        QCOMPARE(history.back().amount, dec("100"));
        QCOMPARE(await(gateway_->loadInvoice(id)).invoiceHeaderId, id);
    }

    // The text "1,50" is read neither as 1.50 nor as 150, and the one bad row fails the whole
    // history. In a read this is a format error; in the answer to a money request a comma leaves
    // the outcome unknown, because money may have moved.
    void aHistoryAmountWithACommaIsUnreadable()
    {
        conn_->answerNext(Method::Get, QStringLiteral("/api/layby-payment/history/%1").arg(id_),
                          R"({"payments":[{"paymentNo":"P1","amount":"1,50"}]})");
        QVERIFY(outcomeOf(gateway_->loadHistory(id_)).startsWith(QStringLiteral("format ")));
    }

    // A cash refund without a reference names the supervisor and no amount; erp-sim refunds what
    // was paid and voids the lay-by.
    void aCashRefundNamesItsAuthoriser()
    {
        // Asking for the refundable amount changes nothing: the refund on the next line still
        // finds the whole deposit of 500.
        QCOMPARE(await(gateway_->prepareRefund(action(id_, cash()))), dec("500"));
        const LaybyActionResult result = await(gateway_->refund(action(id_, cash())));
        QCOMPARE(result.refundedAmount, std::optional(dec("500")));
        const auto body = conn_->lastBody(Method::Post, routes::laybyRefund);
        QCOMPARE(QString::fromStdString(body.dump()),
                 QStringLiteral(R"({"invoiceNo":"LB10-00001","payTypeId":1,"payType":"CA","branchId":10,)"
                                R"("terminalNo":2,"shiftNo":"S10-2-0007","reference":"REFUND AUTH:Pieter Botha"})"));
        // The code goes to the ERP in a request of its own, and the name that comes back is what
        // the refund's reference carries.
        QCOMPARE(QString::fromStdString(conn_->lastBody(Method::Post, routes::validateAuthorizer).dump()),
                 QStringLiteral(R"({"authCode":"4826,10"})"));
        QVERIFY(!await(gateway_->loadInvoice(id_)).isActive());
        // The lay-by is void by now, so a second refund is turned down instead of paying out
        // again.
        QCOMPARE(outcomeOf(gateway_->refund(action(id_, cash()))),
                 QStringLiteral("rejected - Layby is unavailable for refund."));
        // One entry for the refund that went through; the refused one booked nothing.
        QCOMPARE(conn_->erp.laybys().ledger().size(), 1);
    }

    // An employee without names is still an employee, so the refund goes ahead; an answer with no
    // employee at all is refused in theSupervisorCheck().
    void anAuthoriserWithoutNamesLeavesTheReferenceBare()
    {
        conn_->answerNext(Method::Post, routes::validateAuthorizer, R"({"success":true,"employee":{}})");
        await(gateway_->refund(action(id_, cash())));
        // A single value is dumped as JSON, hence the quotes inside the expected text.
        QCOMPARE(QString::fromStdString(conn_->lastBody(Method::Post, routes::laybyRefund)["reference"].dump()),
                 QStringLiteral(R"("REFUND AUTH:")"));
    }

    void theSupervisorCheck_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("expected");
        // The text is not empty, but there is only a blank before its comma, and that does not
        // pass for a code.
        QTest::newRow("empty") << " , 12" << QByteArray() << "rejected - An authoriser code is required.";
        // A success that is not the boolean true is a plain refusal here, not an unknown outcome:
        // the check moves no money, so nothing can have been applied.
        QTest::newRow("success 1") << "4826" << QByteArray(R"({"success":1,"message":"Not quite."})")
                                   << "rejected - Not quite.";
        QTest::newRow("no employee") << "4826" << QByteArray(R"({"success":true})")
                                     << "rejected - Authoriser identity is missing.";
        // No answer is planted for this row: erp-sim itself refuses the code with 403.
        QTest::newRow("unknown code") << "1111" << QByteArray()
                                      << "rejected 403 The code does not authorise this function.";
    }

    void theSupervisorCheck()
    {
        QFETCH(QString, code);
        QFETCH(QByteArray, answer);
        QFETCH(QString, expected);
        if (!answer.isEmpty()) conn_->answerNext(Method::Post, routes::validateAuthorizer, answer);
        LaybyActionCommand command = action(id_);
        command.authorisationCode = code;
        QCOMPARE(outcomeOf(gateway_->expire(command)), expected);
        // The expiry is posted only after the supervisor check has passed; in none of these rows
        // may it reach the ERP.
        QCOMPARE(posts(routes::laybyExpire), 0);
    }

    void anExpiryVoidsTheLayby()
    {
        const LaybyActionResult result = await(gateway_->expire(action(id_)));
        QCOMPARE(result.invoiceNo, number);
        // An expiry pays nothing back, so it has no amount, unlike a refund.
        QVERIFY(!result.refundedAmount);
        QVERIFY(!await(gateway_->loadInvoice(id_)).isActive());
    }

    // A refund or an expiry whose acknowledgement does not echo what was asked may have been applied
    // all the same: each mismatch ends as an unknown outcome, never as a result.
    void actionAcknowledgements_data()
    {
        QTest::addColumn<QString>("operation"); // "cash refund", "card refund" or "expiry"
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        const QByteArray refunded =
            R"({"success":true,"invoiceNo":"LB10-00001","refundPaymentNo":"LB10-00001-R3","refundedAmount":500})";
        const QByteArray expired = R"({"success":true,"invoiceNo":"LB10-00001"})";
        QTest::newRow("cash refund echoed") << "cash refund" << refunded << "ok";
        // The replacement works in place, so each row alters a copy. The quotes in the search text
        // keep it from touching refundPaymentNo, which begins with the same number.
        QTest::newRow("refund acknowledgement of another lay-by")
            << "cash refund" << QByteArray(refunded).replace("\"LB10-00001\"", "\"LB10-00002\"") << "unknown";
        QTest::newRow("refund acknowledgement in other case")
            << "cash refund" << QByteArray(refunded).replace("\"LB10-00001\"", "\"lb10-00001\"") << "unknown";
        QTest::newRow("card refund echoed") << "card refund" << refunded << "ok";
        // The colon and the brace pin the replacement to the amount at the end. One cent less than
        // the 500 of the tender leaves the refund open.
        QTest::newRow("card refund amount that does not match")
            << "card refund" << QByteArray(refunded).replace(":500}", ":499.99}") << "unknown";
        QTest::newRow("expiry echoed") << "expiry" << expired << "ok";
        QTest::newRow("expiry acknowledgement of another lay-by")
            << "expiry" << QByteArray(expired).replace("LB10-00001", "LB10-00002") << "unknown";
    }

    void actionAcknowledgements()
    {
        QFETCH(QString, operation);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        const bool expiry = operation == QLatin1String("expiry");
        const QLatin1StringView route = expiry ? routes::laybyExpire : routes::laybyRefund;
        // Only the answer of the final request is planted; the supervisor check before it is
        // handled by erp-sim.
        conn_->answerNext(Method::Post, route, body);
        LaybyActionCommand command = expiry ? action(id_) : action(id_, cash());
        if (operation == QLatin1String("card refund")) {
            command.payType = card();
            // The tender covers the whole 500 paid; another amount would be refused before
            // sending, as refundChecks() shows.
            command.cardRefund = tender("500", card(), QStringLiteral("1234"));
        }
        QCOMPARE(outcomeOf(expiry ? gateway_->expire(command) : gateway_->refund(command)), expected);
        // As with instalments, an unknown outcome must not lead to a second request.
        QCOMPARE(posts(route), 1);
    }

    void refundChecks_data()
    {
        QTest::addColumn<int>("change");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no pay type") << 1 << "rejected - Select a valid cash or card refund.";
        QTest::newRow("account pay type") << 2 << "rejected - Select a valid cash or card refund.";
        QTest::newRow("card without four digits") << 3 << "rejected - Select a valid cash or card refund.";
        QTest::newRow("terminal card without evidence") << 4 << "rejected - The card refund was not approved.";
        QTest::newRow("card refund of another amount")
            << 5 << "rejected - The refundable layby payment balance has changed.";
    }

    void refundChecks()
    {
        QFETCH(int, change);
        QFETCH(QString, expected);
        // A good cash refund, which each case below spoils in one respect.
        LaybyActionCommand command = action(id_, cash());
        switch (change) {
        case 1:
            command.payType.reset();
            break;
        case 2:
            // An account is neither cash nor card, so nothing can be handed back through it.
            command.payType = LocalPayType{.id = 4, .code = QStringLiteral("ACC")};
            break;
        case 3:
            command.payType = card();
            // Four characters are not enough: the letter makes it something other than four
            // digits.
            command.reference = QStringLiteral("12a4");
            break;
        case 4:
            command.payType = card();
            command.cardRefund = tender("500", card(), QStringLiteral("1234"));
            // The same tender passes in actionAcknowledgements() as a card refund. Captured by a
            // terminal, it must also bring the evidence of an approval, and the four digits no
            // longer do.
            command.cardRefund->cardCaptureMode = CardCaptureMode::terminal;
            break;
        case 5:
            command.payType = card();
            // The whole refundable amount has to go back at once: 400 does not match the 500 paid.
            command.cardRefund = tender("400", card(), QStringLiteral("1234"));
            break;
        }
        QCOMPARE(outcomeOf(gateway_->refund(command)), expected);
        QCOMPARE(posts(routes::laybyRefund), 0);
    }

    void aLaybyWithNothingPaidCannotBeRefunded()
    {
        // Seeded without a deposit, so all 300 is still owing and there is nothing to give back.
        const qint64 empty = seedLayby(conn_->erp, QStringLiteral("LB10-00002"), 300, {});
        QCOMPARE(outcomeOf(gateway_->prepareRefund(action(empty, cash()))),
                 QStringLiteral("rejected - This layby has no valid refundable payment balance."));
    }

    void theReceiptOfAnInstalment()
    {
        const LaybyPaymentCommand command = instalment(id_, "100");
        const LaybyPaymentResult result = await(gateway_->postPayment(command));
        const auto jobs = await(gateway_->prepareReceipt(command, result));
        QCOMPARE(jobs.size(), 1);
        QCOMPARE(jobs.front().kind, ReprintKind::laybyPayment);
        QCOMPARE(jobs.front().copies, 1);
        QVERIFY(!jobs.front().isCopy);
        LaybyPaymentResult other = result;
        // The planted receipt names the right lay-by but payment P2, so the payment number is the
        // only thing that can fail the identity check.
        other.paymentNo = QStringLiteral("LB10-00001-P9");
        conn_->answerNext(Method::Post, routes::laybyPaymentReceipt,
                          R"({"payload":{"header":{"invoiceNo":"LB10-00001","paymentNo":"LB10-00001-P2"}}})");
        QCOMPARE(outcomeOf(gateway_->prepareReceipt(command, other)),
                 QStringLiteral("rejected - Receipt identity does not match."));
    }

    // The number of copies is held between 1 and 5: 9 is cut to 5, and 0 or -2 is raised to 1. A
    // number given as text counts, while a missing or unreadable one prints a single copy.
    void finalInvoiceCopies_data()
    {
        QTest::addColumn<QJsonValue>("copies");
        QTest::addColumn<int>("printed");
        QTest::newRow("9") << QJsonValue(9) << 5;
        QTest::newRow("0") << QJsonValue(0) << 1;
        QTest::newRow("-2") << QJsonValue(-2) << 1;
        QTest::newRow("3 as text") << QJsonValue(QStringLiteral("3")) << 3;
        QTest::newRow("not a number") << QJsonValue(QStringLiteral("two")) << 1;
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << 1;
    }

    void finalInvoiceCopies()
    {
        QFETCH(QJsonValue, copies);
        QFETCH(int, printed);
        // An undefined value stands for a setting that is absent, which is not the same as one
        // that is present but unreadable.
        conn_->erp.laybys().setFinalInvoiceCopies(copies.isUndefined() ? std::nullopt : std::optional(copies));
        // The blanks around the number must not keep the invoice from being found.
        const auto jobs = await(gateway_->prepareFinalInvoice(QStringLiteral(" LB10-00001 ")));
        QCOMPARE(jobs.size(), 1);
        QCOMPARE(jobs.front().copies, printed);
        QCOMPARE(jobs.front().kind, ReprintKind::invoice);
    }

    void finalInvoiceJobsAreChecked_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no jobs") << QByteArray(R"({"jobs":[]})") << "rejected - No final invoice print job returned.";
        QTest::newRow("gift note") << QByteArray(R"({"jobs":[{"path":"/api/print-gift-note","payloadJson":"{}"}]})")
                                   << "rejected - Unexpected final invoice print job.";
        // The key in capitals and the path with blanks and capitals are still taken for an invoice
        // print job; otherwise the message would be that of the gift note. So the refusal comes
        // from the invoice number LB9.
        QTest::newRow("other invoice") << QByteArray("{\"jobs\":[{\"PATH\":\" /API/Print-Invoice \",\"payloadJson\":"
                                                     "\"{\\\"header\\\":{\\\"invoiceNo\\\":\\\"LB9\\\"}}\"}]}")
                                       << "rejected - Final invoice identity does not match.";
        // The payload is JSON inside a text and is parsed by itself: a list there is a format
        // error, although the answer around it is sound.
        QTest::newRow("payload a list") << QByteArray(R"({"jobs":[{"path":"/api/print-invoice","payloadJson":"[]"}]})")
                                        << "format Expected an object.";
    }

    void finalInvoiceJobsAreChecked()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, expected);
        conn_->answerNext(Method::Post, routes::reprintInvoiceJobs, answer);
        QCOMPARE(outcomeOf(gateway_->prepareFinalInvoice(number)), expected);
    }
};

// Gives the tests a QCoreApplication for the event loop their network calls need, without asking
// for a display.
QTEST_GUILESS_MAIN(TestHttpLaybyPaymentGateway)
#include "tst_http_layby_payment_gateway.moc"
