// The online reprint source against erp-sim over real TLS: the supervisor check, how failed
// requests become reprint failures, the checks of every payload, invoice job bundles, debtor
// receipts (the receipt number percent-encoded in the path) and the recent lists.

#include "reprints_fixture.h"
#include "reprints_wire.h"

#include "erp-sim/erp_sim_routes.h"
#include "erp-sim/reprints/erp_sim_reprints.h"
#include "erp-sim/shift/shift_state.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

using namespace valtora;
using namespace valtora::test;
using json = nlohmann::ordered_json;
using Method = erpsim::Method;
namespace routes = erpsim::routes;

namespace {

// 3 March 2027 at noon, local time.
const QDateTime now(QDate(2027, 3, 3), QTime(12, 0), Qt::LocalTime);
// The default supervisor of the helpers below. It holds both functions 7 and 8, so with the
// simulator's own answer the supervisor check passes for each kind tested here.
const QString code = QStringLiteral("4826");

QString path(QLatin1StringView route)
{
    return QString(route);
}

// Wraps the fields the way the gateway expects a slip payload: the number and the date sit in an
// object named header.
QJsonObject header(const QJsonObject& fields)
{
    return {{QStringLiteral("header"), fields}};
}

// Builds a stored invoice with two print jobs, the invoice and its gift note, which share the
// number and date. Which of them a reprint returns depends on the kind asked for.
erpsim::ErpSimReprintInvoice invoice(const QString& number, const QString& date)
{
    erpsim::ErpSimReprintInvoice invoice{number, date, QStringLiteral("Thandi"), 100.0, {}};
    invoice.jobs.append({QStringLiteral("/api/print-invoice"),
                         header({{QStringLiteral("invoiceNo"), number}, {QStringLiteral("date"), date}})});
    // Path and number key are cased differently here than in the invoiceAnswersRefused data;
    // invoiceBundles still gets the gift note, so the gateway matches both without regard to case.
    invoice.jobs.append({QStringLiteral("/API/Print-Gift-Note"),
                         header({{QStringLiteral("GiftNoteNo"), number}, {QStringLiteral("date"), date}})});
    return invoice;
}

} // namespace

// Drives the gateway through prepare() and list() and checks both the result and what was sent.
// Answers come from the simulator's stored documents, or from a canned answer queued for one
// route, which the next request to it receives.
class HttpReprintsGatewayTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ReprintsWire> wire;

    QString outcome(const ReprintRequest& request, const QString& supervisor = code)
    {
        return reprintOutcome(wire->gateway->prepare(request, supervisor));
    }

    QList<ReprintJob> jobs(const ReprintRequest& request)
    {
        return await(wire->gateway->prepare(request, code));
    }

private slots:
    // Runs before each test and each data row, so simulator state, queued answers and the request
    // journal start anew. Payout PO1 belongs to shift 41 and is dated yesterday, inside the
    // window.
    void init()
    {
        wire = std::make_unique<ReprintsWire>(now);
        wire->erp.reprints().putPayout(erpsim::ErpSimReprintPayout{
            QStringLiteral("PO1"), QStringLiteral("41"), QStringLiteral("2027-03-02T10:00:00"), QStringLiteral("Milk"),
            12.5, header({{QStringLiteral("payOutNo"), QStringLiteral("PO1")},
                          {QStringLiteral("date"), QStringLiteral("2027-03-02T10:00:00")}})});
    }

    // In these rows a 400 or 403, and a 200 object whose success is not the JSON value true,
    // refuse the code. A body that is no object counts as an invalid payload, and 503 as an
    // unavailable service.
    void supervisorCheck_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("400") << 400 << QByteArray("{\"message\":\"bad\"}") << "unauthorised";
        QTest::newRow("403") << 403 << QByteArray("{\"success\":false}") << "unauthorised";
        QTest::newRow("success as text") << 200 << QByteArray("{\"success\":\"true\"}") << "unauthorised";
        QTest::newRow("success missing") << 200 << QByteArray("{\"status\":\"OK\"}") << "unauthorised";
        QTest::newRow("success false") << 200 << QByteArray("{\"success\":false}") << "unauthorised";
        QTest::newRow("not an object") << 200 << QByteArray("[true]") << "invalidPayload";
        QTest::newRow("503") << 503 << QByteArray("{}") << "unavailable";
        QTest::newRow("success true") << 200 << QByteArray("{\"success\":true}") << "ok";
    }

    void supervisorCheck()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        QFETCH(QString, outcome);
        // Queued for the supervisor check only; in the success row the document request that
        // follows is answered from the stored payout.
        wire->answerNext(Method::Post, path(routes::validateAuthorizer), answer, status);
        QCOMPARE(this->outcome(reprintRequest(ReprintKind::payout, QStringLiteral("PO1"))), outcome);
        // A refused code never reaches the document.
        QCOMPARE(wire->count(Method::Post, path(routes::reprintPayoutPayload)), outcome == QLatin1String("ok") ? 1 : 0);
    }

    // The code is sent with the number of the function the kind needs, as in 4826,7 for a payout,
    // and the simulator checks the supervisor's rights against it.
    void codeCarriesTheKindsFunction()
    {
        QCOMPARE(outcome(reprintRequest(ReprintKind::payout, QStringLiteral("PO1")), QStringLiteral("7000")),
                 QStringLiteral("unauthorised"));
        // A padded number and nine copies go in; the request checked below carries the trimmed
        // number and only 5 copies.
        jobs(reprintRequest(ReprintKind::payout, QStringLiteral(" PO1 "), 9));
        QCOMPARE(wire->lastBody(Method::Post, path(routes::validateAuthorizer))["authCode"], json("4826,7"));
        const json body = wire->lastBody(Method::Post, path(routes::reprintPayoutPayload));
        QCOMPARE(body["payOutNo"], json("PO1"));
        QCOMPARE(body["copies"], json(5));
        QCOMPARE(body["returnPayload"], json(true));
        // A comma or a blank code is refused before anything is sent.
        const int checks = wire->count(Method::Post, path(routes::validateAuthorizer));
        // The comma separates code and function in the request, so a code that holds one could be
        // read as naming its own function.
        QCOMPARE(outcome(reprintRequest(ReprintKind::payout, QStringLiteral("PO1")), QStringLiteral("4826,8")),
                 QStringLiteral("unauthorised"));
        QCOMPARE(outcome(reprintRequest(ReprintKind::payout, QStringLiteral("PO1")), QStringLiteral(" ")),
                 QStringLiteral("unauthorised"));
        QCOMPARE(outcome(reprintRequest(ReprintKind::payout, QStringLiteral(" "))), QStringLiteral("notFound"));
        // The count is unchanged after the three calls, so none of them reached the supervisor
        // check.
        QCOMPARE(wire->count(Method::Post, path(routes::validateAuthorizer)), checks);
    }

    // Here the supervisor check passes and the document request gets the answer. The same status
    // can mean something else than in supervisorCheck: 400 is now an invalid payload, and success
    // false means that the document was not found.
    void slipRequestFailures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("400") << 400 << QByteArray("{\"message\":\"bad\"}") << "invalidPayload";
        QTest::newRow("401") << 401 << QByteArray("{}") << "unauthorised";
        QTest::newRow("404") << 404 << QByteArray("{}") << "notFound";
        QTest::newRow("409") << 409 << QByteArray("{}") << "invalidPayload";
        QTest::newRow("503") << 503 << QByteArray("{}") << "unavailable";
        QTest::newRow("success false") << 200 << QByteArray("{\"success\":false}") << "notFound";
        QTest::newRow("no header") << 200 << QByteArray("{\"payload\":{\"lines\":[]}}") << "invalidPayload";
        // The number in the payload must be the one asked for: PO2 in answer to PO1 is refused.
        QTest::newRow("another number") << 200
                                        << QByteArray("{\"payload\":{\"header\":{\"payOutNo\":\"PO2\",\"date\":\"2027-03-02\"}}}")
                                        << "invalidPayload";
        // A credit note key is enough for a refusal, even with an empty value. The number and date
        // would pass.
        QTest::newRow("a credit note") << 200
                                       << QByteArray(
                                              "{\"header\":{\"payOutNo\":\"PO1\",\"date\":\"2027-03-02\",\"credNoteNumber\":\"\"}}")
                                       << "invalidPayload";
        // The window counts today: 1 February to 3 March 2027 is 31 calendar days with both ends
        // and is refused, while 2 February makes 30 and passes.
        QTest::newRow("31 days old") << 200 << QByteArray("{\"payload\":{\"header\":{\"PAYOUTNO\":\"PO1\",\"date\":\"2027-02-01\"}}}")
                                     << "outsideWindow";
        QTest::newRow("30 days old, answer itself") << 200
                                                    << QByteArray("{\"header\":{\"payOutNo\":\"PO1\",\"date\":\"2027-02-02\"}}")
                                                    << "ok";
    }

    void slipRequestFailures()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        QFETCH(QString, outcome);
        wire->answerNext(Method::Post, path(routes::reprintPayoutPayload), answer, status);
        QCOMPARE(this->outcome(reprintRequest(ReprintKind::payout, QStringLiteral("PO1"))), outcome);
    }

    // A connection closed without an answer ends like a 503, so callers see one failure for both.
    void noAnswerIsUnavailable()
    {
        wire->erp.faults().push(Method::Post, path(routes::reprintPayoutPayload),
                                erpsim::ErpSimFault::closeWithoutAnswer());
        QCOMPARE(outcome(reprintRequest(ReprintKind::payout, QStringLiteral("PO1"))), QStringLiteral("unavailable"));
    }

    void shiftClosePayloads()
    {
        // Shift 41 closed on 2 February, the first day of the 30-day window; shift 12 closed on 31
        // January, two days before it.
        wire->erp.shifts().keepClose(QStringLiteral("41"), QJsonObject{{QStringLiteral("sales"), 10.0}},
                                     QDateTime(QDate(2027, 2, 2), QTime(18, 0), Qt::UTC));
        wire->erp.shifts().keepClose(QStringLiteral("12"), QJsonObject{}, QDateTime(QDate(2027, 1, 31), QTime(9, 0), Qt::UTC));
        const auto found = jobs(reprintRequest(ReprintKind::shiftClose, QStringLiteral("41")));
        QCOMPARE(found.size(), 1);
        QCOMPARE(found[0].kind, ReprintKind::shiftClose);
        QVERIFY(found[0].isCopy);
        QCOMPARE(wire->lastBody(Method::Post, path(routes::shiftCloseSlip))["includePaymentBreakdown"], json(true));
        QCOMPARE(wire->lastBody(Method::Post, path(routes::validateAuthorizer))["authCode"], json("4826,7"));
        QCOMPARE(outcome(reprintRequest(ReprintKind::shiftClose, QStringLiteral("12"))), QStringLiteral("outsideWindow"));
        // An answer for shift 42 to a request for shift 41, with an end time inside the window, so
        // the number is what causes the refusal.
        wire->answerNext(Method::Post, path(routes::shiftCloseSlip),
                         QJsonObject{{QStringLiteral("payload"),
                                      header({{QStringLiteral("shiftNo"), QStringLiteral("42")},
                                              {QStringLiteral("endDateTime"), QStringLiteral("2027-03-03T10:00:00")}})}});
        QCOMPARE(outcome(reprintRequest(ReprintKind::shiftClose, QStringLiteral("41"))), QStringLiteral("invalidPayload"));
        // No close is stored for 99 and the canned answer is used up, so the simulator reports it
        // missing.
        QCOMPARE(outcome(reprintRequest(ReprintKind::shiftClose, QStringLiteral("99"))), QStringLiteral("notFound"));
    }

    // Each kind has its own window: a transfer from 2019 is still reprinted, while a lay-by
    // payment must be from today, so 23:59 yesterday is already too late.
    void transfersAndLaybyPayments()
    {
        wire->erp.reprints().putIbt(QStringLiteral("IBT1"), header({{QStringLiteral("ibtNo"), QStringLiteral("IBT1")},
                                                                    {QStringLiteral("date"), QStringLiteral("2019-01-01")}}));
        QCOMPARE(outcome(reprintRequest(ReprintKind::ibt, QStringLiteral("IBT1"))), QStringLiteral("ok"));
        wire->erp.reprints().putLaybyPayment(QStringLiteral("LP1"),
                                             header({{QStringLiteral("paymentNo"), QStringLiteral("LP1")},
                                                     {QStringLiteral("date"), QStringLiteral("2027-03-02T23:59:00")}}));
        QCOMPARE(outcome(reprintRequest(ReprintKind::laybyPayment, QStringLiteral("LP1"))), QStringLiteral("outsideWindow"));
        wire->erp.reprints().putLaybyPayment(QStringLiteral("LP2"),
                                             header({{QStringLiteral("paymentNo"), QStringLiteral("LP2")},
                                                     {QStringLiteral("date"), QStringLiteral("2027-03-03T08:00:00")}}));
        QCOMPARE(outcome(reprintRequest(ReprintKind::laybyPayment, QStringLiteral("LP2"))), QStringLiteral("ok"));
    }

    // An invoice's bundle can hold more jobs than the reprint needs: the gateway checks the others
    // too, but returns those of the kind asked for.
    void invoiceBundles()
    {
        auto bundle = invoice(QStringLiteral("INV1"), QStringLiteral("2027-03-01T10:00:00"));
        bundle.jobs.append({QStringLiteral("/api/print-layby-receipt"),
                            header({{QStringLiteral("invoiceNo"), QStringLiteral("INV1")},
                                    {QStringLiteral("paymentNo"), QStringLiteral("LP9")},
                                    {QStringLiteral("date"), QStringLiteral("2027-03-01")}})});
        wire->erp.reprints().putInvoice(bundle);

        const auto gift = jobs(reprintRequest(ReprintKind::giftInvoice, QStringLiteral("INV1"), 2));
        QCOMPARE(gift.size(), 1);
        QCOMPARE(gift[0].kind, ReprintKind::giftInvoice);
        QCOMPARE(gift[0].copies, 2);
        QCOMPARE(wire->lastBody(Method::Post, path(routes::reprintInvoiceJobs))["printGiftInvoice"], json(true));
        QCOMPARE(wire->lastBody(Method::Post, path(routes::reprintInvoiceJobs))["printDebtorReceipt"], json(false));
        // Gift invoices need function 8, where payouts and shift closes need 7.
        QCOMPARE(wire->lastBody(Method::Post, path(routes::validateAuthorizer))["authCode"], json("4826,8"));

        // The same bundle now gives the invoice alone; gift note and lay-by receipt are left out
        // without an error.
        const auto kept = jobs(reprintRequest(ReprintKind::invoice, QStringLiteral("INV1")));
        QCOMPARE(kept.size(), 1);
        QCOMPARE(kept[0].kind, ReprintKind::invoice);

        // An unreadable lay-by receipt fails the whole reprint, though it would not be printed.
        bundle.jobs.last().second = header({{QStringLiteral("invoiceNo"), QStringLiteral("INV1")},
                                            {QStringLiteral("date"), QStringLiteral("someday")}});
        // Has to replace the bundle stored under the same number, or the next reprint would still
        // read the good date.
        wire->erp.reprints().putInvoice(bundle);
        QCOMPARE(outcome(reprintRequest(ReprintKind::invoice, QStringLiteral("INV1"))), QStringLiteral("invalidPayload"));
    }

    // The route column picks which of the two invoice requests gets the row's answer: the lookup
    // by number or the job bundle. The other one is answered from the stored invoice.
    void invoiceAnswersRefused_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("outcome");
        const QString byNo = path(routes::reprintInvoiceByNo);
        const QString jobs = path(routes::reprintInvoiceJobs);
        QTest::newRow("item of another number") << byNo << QByteArray("{\"item\":{\"invoiceNo\":\"INV2\",\"date\":\"2027-03-03\"}}")
                                                << "invalidPayload";
        QTest::newRow("no item") << byNo << QByteArray("{\"success\":true}") << "invalidPayload";
        // 24 February to 3 March is eight calendar days with both ends; for a payout this would
        // still be inside the window, for an invoice it is not.
        QTest::newRow("eight days old") << byNo << QByteArray("{\"item\":{\"invoiceNo\":\"INV1\",\"date\":\"2027-02-24\"}}")
                                        << "outsideWindow";
        QTest::newRow("no jobs") << jobs << QByteArray("{\"jobs\":[]}") << "invalidPayload";
        QTest::newRow("unknown path") << jobs
                                      << QByteArray("{\"jobs\":[{\"path\":\"/api/print-quote\",\"payloadJson\":\"{}\"}]}")
                                      << "invalidPayload";
        // payloadJson is a JSON document inside a JSON text. The outer answer parses, but the
        // inner one is a lone opening brace.
        QTest::newRow("payload not JSON") << jobs
                                          << QByteArray("{\"jobs\":[{\"path\":\"/api/print-invoice\",\"payloadJson\":\"{\"}]}")
                                          << "invalidPayload";
        QTest::newRow("credit note key")
            << jobs
            << QByteArray("{\"jobs\":[{\"path\":\"/api/print-invoice\",\"payloadJson\":\"{\\\"header\\\":{\\\"invoiceNo\\\":\\\"INV1\\\",\\\"date\\\":\\\"2027-03-01\\\",\\\"creditNoteNumber\\\":\\\"CN1\\\"}}\"}]}")
            << "invalidPayload";
        // The job has a fitting number and date, but it leaves nothing to print when an invoice is
        // asked for, and that counts as an invalid payload.
        QTest::newRow("only a gift note for an invoice")
            << jobs
            << QByteArray("{\"jobs\":[{\"path\":\"/api/print-gift-note\",\"payloadJson\":\"{\\\"header\\\":{\\\"giftNoteNo\\\":\\\"INV1\\\",\\\"date\\\":\\\"2027-03-01\\\"}}\"}]}")
            << "invalidPayload";
    }

    void invoiceAnswersRefused()
    {
        QFETCH(QString, route);
        QFETCH(QByteArray, answer);
        QFETCH(QString, outcome);
        // Dated inside the window, so the request that is not replaced succeeds and the refusal
        // comes from the row's answer.
        wire->erp.reprints().putInvoice(invoice(QStringLiteral("INV1"), QStringLiteral("2027-03-01T10:00:00")));
        wire->answerNext(route == path(routes::reprintInvoiceByNo) ? Method::Get : Method::Post, route, answer, 200);
        QCOMPARE(this->outcome(reprintRequest(ReprintKind::invoice, QStringLiteral("INV1"))), outcome);
    }

    // A debtor receipt takes two requests: the account number is looked up to get the customer's
    // id, and the receipt is then fetched under that id.
    void debtorReceipts()
    {
        auto& reprints = wire->erp.reprints();
        reprints.putCustomer(2, QStringLiteral("C2"), QStringLiteral("Andile"));
        // The slash and the blank in the number test the encoding of the path. The posting date
        // from 2020 is no obstacle, so the 30-day window does not apply to these receipts.
        reprints.putReceipt(2, QJsonObject{{QStringLiteral("paymentNumber"), QStringLiteral("A/1 2")},
                                           {QStringLiteral("customerId"), 2},
                                           {QStringLiteral("customerNo"), QStringLiteral("C2")},
                                           {QStringLiteral("postedAt"), QStringLiteral("2020-01-01T10:00:00")}});
        const auto found =
            jobs(reprintRequest(ReprintKind::debtorPayment, QStringLiteral("A/1 2"), 1, ReprintFormat::a4, QStringLiteral(" C2 ")));
        QCOMPARE(found.size(), 1);
        QCOMPARE(found[0].format, ReprintFormat::a4);
        QCOMPARE(found[0].payload["paymentNumber"], json("A/1 2"));
        // The receipt's fields sit at the top of the payload, unlike the slips, which keep theirs
        // in a header.
        QVERIFY(!found[0].payload.contains("header"));
        QCOMPARE(wire->lastBody(Method::Post, path(routes::validateAuthorizer))["authCode"], json("4826,8"));
        const auto entries = wire->erp.journal().entries();
        QStringList paths;
        for (const auto& entry : entries) paths.append(entry.path);
        // An unencoded slash would split the number into two path segments, so it must arrive as
        // %2F, and the blank as %20.
        QVERIFY2(paths.contains(QStringLiteral("/api/office/debtor-payments/customers/2/payments/A%2F1%202/receipt")),
                 qPrintable(paths.join(QLatin1Char(' '))));
        // The receipt request comes last, so the entry before it is the customer lookup.
        QCOMPARE(QUrlQuery(entries.at(entries.size() - 2).query).queryItemValue(QStringLiteral("includeAllCustomers")),
                 QStringLiteral("true"));

        // Without an account there is no customer to look under, and the receipt counts as not
        // found. The unknown account C9 below ends the same way.
        QCOMPARE(outcome(reprintRequest(ReprintKind::debtorPayment, QStringLiteral("A/1 2"), 1, ReprintFormat::slip)),
                 QStringLiteral("notFound"));
        QCOMPARE(outcome(reprintRequest(ReprintKind::debtorPayment, QStringLiteral("A/1 2"), 1, ReprintFormat::slip,
                                        QStringLiteral("C9"))),
                 QStringLiteral("notFound"));
        // Two customers now share the number C2, so the account no longer names one of them, and
        // the gateway refuses instead of picking the first.
        reprints.putCustomer(7, QStringLiteral("C2"), QStringLiteral("Andile again"));
        QCOMPARE(outcome(reprintRequest(ReprintKind::debtorPayment, QStringLiteral("A/1 2"), 1, ReprintFormat::slip,
                                        QStringLiteral("C2"))),
                 QStringLiteral("invalidPayload"));
    }

    // The receipt is stored under customer 2 but names customer 3 in its own fields, and the
    // gateway refuses it although the lookup and the number fit.
    void receiptOfAnotherCustomer()
    {
        auto& reprints = wire->erp.reprints();
        reprints.putCustomer(2, QStringLiteral("C2"), QStringLiteral("Andile"));
        reprints.putReceipt(2, QJsonObject{{QStringLiteral("paymentNumber"), QStringLiteral("R1")},
                                           {QStringLiteral("customerId"), 3},
                                           {QStringLiteral("customerNo"), QStringLiteral("C3")},
                                           {QStringLiteral("postedAt"), QStringLiteral("2027-03-01T10:00:00")}});
        QCOMPARE(outcome(reprintRequest(ReprintKind::debtorPayment, QStringLiteral("R1"), 1, ReprintFormat::slip,
                                        QStringLiteral("C2"))),
                 QStringLiteral("invalidPayload"));
    }

    // Checks the simulator's demo data against the gateway's rules, so a change to either that
    // takes a demo document out of its window shows up here.
    void demoReprints()
    {
        erpsim::seedDemoReprints(wire->erp.reprints(), wire->erp.shifts(), now.toUTC());
        const auto ok = [this](ReprintKind kind, const char* number, std::optional<QString> account = std::nullopt) {
            return outcome(reprintRequest(kind, QString::fromLatin1(number), 1, ReprintFormat::slip, account));
        };
        QCOMPARE(ok(ReprintKind::invoice, "INVRB0000201"), QStringLiteral("ok"));
        QCOMPARE(ok(ReprintKind::giftInvoice, "INVRB0000201"), QStringLiteral("ok"));
        QCOMPARE(ok(ReprintKind::invoice, "INVRB0000202"), QStringLiteral("ok"));
        QCOMPARE(ok(ReprintKind::invoice, "INVRB0000203"), QStringLiteral("outsideWindow"));
        QCOMPARE(ok(ReprintKind::payout, "PORB000031"), QStringLiteral("ok"));
        QCOMPARE(ok(ReprintKind::shiftClose, "7"), QStringLiteral("ok"));
        QCOMPARE(ok(ReprintKind::ibt, "IBTRB000012"), QStringLiteral("ok"));
        QCOMPARE(ok(ReprintKind::laybyPayment, "LBPRB000005"), QStringLiteral("ok"));
        QCOMPARE(ok(ReprintKind::debtorPayment, "DPRB000009", QStringLiteral("D000001")), QStringLiteral("ok"));
        // Two invoices are listed, in line with the two demo numbers above that can be reprinted.
        QCOMPARE(await(wire->gateway->list(ReprintKind::invoice, QString())).size(), 2);
        QCOMPARE(await(wire->gateway->list(ReprintKind::payout, QStringLiteral("7"))).size(), 1);
        QCOMPARE(await(wire->gateway->list(ReprintKind::shiftClose, QString())).size(), 2);
    }

    void recentLists()
    {
        wire->erp.reprints().putInvoice(invoice(QStringLiteral("INV1"), QStringLiteral("2027-03-01T10:00:00")));
        wire->erp.reprints().putInvoice(invoice(QStringLiteral("OLD"), QStringLiteral("2027-02-24T10:00:00")));
        const auto invoices = await(wire->gateway->list(ReprintKind::invoice, QString()));
        QCOMPARE(invoices.size(), 1);
        QCOMPARE(invoices[0].number, QStringLiteral("INV1"));
        QCOMPARE(invoices[0].description, QStringLiteral("Thandi"));
        QCOMPARE(invoices[0].amount, std::optional<double>(100.0));

        const auto payouts = await(wire->gateway->list(ReprintKind::payout, QStringLiteral(" 41 ")));
        QCOMPARE(payouts.size(), 1);
        QCOMPARE(payouts[0].description, QStringLiteral("Milk"));
        QCOMPARE(payouts[0].amount, std::optional<double>(12.5));

        // Remembers how many requests were sent. A blank shift and the three kinds below must give
        // an empty list without sending another.
        const int sent = wire->erp.journal().size();
        QVERIFY(await(wire->gateway->list(ReprintKind::payout, QStringLiteral("  "))).isEmpty());
        for (ReprintKind kind : {ReprintKind::ibt, ReprintKind::debtorPayment, ReprintKind::laybyPayment})
            QVERIFY(await(wire->gateway->list(kind, QStringLiteral("41"))).isEmpty());
        QCOMPARE(wire->erp.journal().size(), sent);

        // Only shift 40 passes. 41 is not closed, 39 has isClosed as text, the fourth has no
        // number, and 38 ended on 31 January, before the window; such items are skipped.
        wire->answerNext(Method::Get, path(routes::reprintRecentShifts),
                         QByteArray("{\"items\":["
                                    "{\"shiftNo\":\"41\",\"endDate\":\"2027-03-01T18:00:00\",\"isClosed\":false},"
                                    "{\"shiftNo\":\"40\",\"endDate\":\"2027-02-28T18:00:00\",\"isClosed\":true},"
                                    "{\"shiftNo\":\"39\",\"endDate\":\"2027-02-27T18:00:00\",\"isClosed\":\"true\"},"
                                    "{\"shiftNo\":\"\",\"endDate\":\"2027-02-27T18:00:00\",\"isClosed\":true},"
                                    "{\"shiftNo\":\"38\",\"endDate\":\"2027-01-31T18:00:00\",\"isClosed\":true}]}"),
                         200);
        const auto shifts = await(wire->gateway->list(ReprintKind::shiftClose, QString()));
        QCOMPARE(shifts.size(), 1);
        QCOMPARE(shifts[0].number, QStringLiteral("40"));

        // An item that is no object makes the whole list invalid, while an object that does not
        // qualify is only skipped.
        wire->answerNext(Method::Get, path(routes::reprintRecentInvoices), QByteArray("{\"items\":[1]}"), 200);
        QCOMPARE(reprintOutcome(wire->gateway->list(ReprintKind::invoice, QString())), QStringLiteral("invalidPayload"));
        wire->answerNext(Method::Get, path(routes::reprintRecentShifts), QByteArray("{}"), 503);
        QCOMPARE(reprintOutcome(wire->gateway->list(ReprintKind::shiftClose, QString())), QStringLiteral("unavailable"));
    }
};

QTEST_GUILESS_MAIN(HttpReprintsGatewayTest)
#include "tst_http_reprints_gateway.moc"
