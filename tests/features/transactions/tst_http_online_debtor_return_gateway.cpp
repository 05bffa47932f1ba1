// The debtor return gateway over the real shared ERP client against erp-sim on loopback TLS: part
// of a line returned with proportional amounts, the checks that run before any request, how the
// complete-sale answer is read, and the posted return read back.

#include "core/api/erp_http_client.h"
#include "features/transactions/data/http_online_debtor_return_gateway.h"
#include "features/transactions/domain/return_failures.h"
#include "support/await.h"
#include "support/decimal.h"
#include "support/erp_sim_connection.h"

#include "erp-sim/erp_sim_routes.h"
#include "erp-sim/erp_simulator.h"
#include "erp-sim/transactions/returns_state.h"

#include <QJsonArray>
#include <QtTest>

#include <functional>
#include <memory>

using namespace valtora;
using valtora::test::dec;
using namespace valtora::erpsim;
using json = nlohmann::ordered_json;

namespace {

// The command and the hand-written posted return below both take the UUID from here, so the two
// agree without further care.
const QString uuid = QStringLiteral("7c6b5a49-3827-4160-9f8e-7d6c5b4a3928");
// The canned answers and expected outcomes of completeSaleAnswers_data spell this number out as
// literal text, so a change here has to be made there too.
const QString returnNo = QStringLiteral("INVJHB1Z-000043");

// Builds one invoice line as erp-sim serves it. Totals are for the whole line, while cost is per
// unit: returning 1.5 units at cost 30 is later expected to post a cost of 45. An rfid of 0 stands
// for a line without a tag.
QJsonObject line(qint64 id, const char* detNo, double quantity, double at, double bt, double vat, qint64 rfid = 0)
{
    return {{"id", id}, {"invoiceDetNo", detNo}, {"productId", 600 + id}, {"ean", "6009015909227"},
            {"description", "Gift set"}, {"quantity", quantity}, {"lineTotalAfterTax", at}, {"lineTotalBeforeTax", bt},
            {"vatAmount", vat}, {"cost", 30}, {"vatId", 1}, {"rfidTagId", rfid}, {"inventory", true}};
}

// The json alias is ordered_json, which keeps keys in the order they were parsed, so comparing
// this list checks the order of the keys as well as their presence.
QStringList keysOf(const json& object)
{
    QStringList keys;
    for (const auto& [key, value] : object.items()) keys.append(QString::fromStdString(key));
    return keys;
}

// Each test builds its own simulator connection, so invoices, queued faults and journal entries do
// not carry over from one row to the next. The base is constructed first, which is why client and
// erp can be used in the constructor body.
struct Wire : test::ErpSimConnection {
    std::unique_ptr<HttpOnlineDebtorReturnGateway> gateway;

    Wire()
    {
        gateway = std::make_unique<HttpOnlineDebtorReturnGateway>(client);
        erp.returns().addSupervisor(QStringLiteral("4826"), ErpSimSupervisor{7, QStringLiteral("Pieter Botha"), {5}});
        const QJsonObject header{{"customerId", 301}, {"employeeId", 12}, {"branchId", 1}, {"firstName", "Thabo"},
                                 {"surname", "Nkosi"}, {"phone", "0115550100"}};
        // K1 has two units and can be returned in part, K2 carries RFID tag 9001 for the
        // whole-unit rule, and K3 has a negative quantity, which the lookup leaves out.
        erp.returns().addInvoice({5100, QStringLiteral("INVJHB1Z000050"), QStringLiteral("DRS"), header,
                                  QJsonArray{line(21, "K1", 2, 100, 86.96, 13.04), line(22, "K2", 1, 40, 34.78, 5.22, 9001),
                                             line(23, "K3", -1, -40, -34.78, -5.22)}});
        QJsonObject walkIn = header;
        // Inserting an existing key replaces its value. The line on this invoice is an ordinary
        // positive one, so the missing customer is the reason for the refusal.
        walkIn.insert("customerId", 0);
        erp.returns().addInvoice({5101, QStringLiteral("INVJHB1Z000051"), QStringLiteral("DRS"), walkIn,
                                  QJsonArray{line(31, "M1", 1, 10, 8.7, 1.3)}});
        // The customer is valid here, but the single line is a credit line. Once it is left out no
        // line remains, and the lookup fails on the line count.
        erp.returns().addInvoice({5102, QStringLiteral("INVJHB1Z000052"), QStringLiteral("DRS"), header,
                                  QJsonArray{line(41, "N1", -1, -10, -8.7, -1.3)}});
    }

    // Counts what the simulator logged for the method and path, so a zero means that no such
    // request arrived, not merely that the gateway reported none.
    int count(Method method, QLatin1StringView path) { return erp.journal().count(method, QString(path)); }
};

ReturnCommand debtorReturn(const char* quantity, std::set<qint64> lines = {21})
{
    ReturnCommand command;
    command.originalInvoiceId = 5100;
    command.selectedLineIds = std::move(lines);
    command.disposition = ReturnDisposition::debtorReturn;
    // Branch 1 matches the branch in the invoice header and in the hand-written posted return.
    command.terminal = TerminalRegistration{.id = 10, .branchId = 1, .terminalNo = 1};
    command.shift.shiftNo = QStringLiteral("SHIFT-7");
    command.authorisationCode = QStringLiteral("4826");
    command.transactionUuid = uuid;
    command.returnInvoiceNo = returnNo;
    if (quantity) command.returnQuantity = dec(quantity);
    return command;
}

// Turns whatever the action does into text, so that a data row can name its outcome in one column.
// An unforeseen std::exception comes back as its message and shows up in the failed comparison.
QString outcomeOf(const std::function<void()>& action)
{
    try {
        action();
        return QStringLiteral("<accepted>");
    } catch (const OnlineReturnRejectedException& rejected) {
        // A rejection with invalid data comes from a failed check and gives the check's text. One
        // without it is named by its HTTP status, with -1 when it has none.
        return rejected.invalidData() ? rejected.invalidData()->text()
                                      : QStringLiteral("refused %1").arg(rejected.statusCode().value_or(-1));
    } catch (const DebtorReturnOutcomeUnknownException& unknown) {
        return QStringLiteral("unknown ") + unknown.returnInvoiceNo();
    } catch (const std::exception& other) {
        return QString::fromUtf8(other.what());
    }
}

using Command = std::function<ReturnCommand()>;

} // namespace

// Qt Test stores column values through the meta-type system, so a custom column type must be
// declared to it. The macro specialises a Qt template and therefore has to stand outside the
// namespace.
Q_DECLARE_METATYPE(Command)

class TestHttpOnlineDebtorReturnGateway : public QObject {
    Q_OBJECT

private slots:
    void lookups_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("debtor invoice, credit line left out") << "INVJHB1Z000050" << "lines 21,22";
        QTest::newRow("no customer") << "INVJHB1Z000051" << "lookup.customerId: expected=> 0; actual=0";
        QTest::newRow("only credit lines") << "INVJHB1Z000052" << "lookup.lines.count: expected=> 0; actual=0";
    }

    // A found invoice is reduced to its line ids and a refused one to its check text, so both
    // kinds of row end in the same comparison.
    void lookups()
    {
        QFETCH(QString, number);
        Wire wire;
        QString outcome;
        try {
            const auto invoice = test::await(wire.gateway->findReturnInvoice(number));
            QStringList ids;
            for (const auto& line : invoice->lines) ids.append(QString::number(line.lineId));
            outcome = QStringLiteral("lines ") + ids.join(QLatin1Char(','));
        } catch (const OnlineReturnRejectedException& rejected) {
            outcome = rejected.invalidData()->text();
        }
        QTEST(outcome, "outcome");
        // This runs for the refused rows too: their refusal is decided from the ERP's answer, so a
        // search of type DRS has been logged in each case.
        QCOMPARE(QUrlQuery(wire.erp.journal().entries(Method::Get, QString(routes::invoiceSearch)).last().query)
                     .queryItemValue(QStringLiteral("type")),
                 QStringLiteral("DRS"));
    }

    // Returns 1.5 of the 2 units on K1, a factor of 0.75: 100 becomes 75, 86.96 becomes 65.22 and
    // 13.04 becomes 9.78.
    void partOfALineIsReturnedInProportion()
    {
        Wire wire;
        const ReturnInvoice invoice = *test::await(wire.gateway->findReturnInvoice(QStringLiteral("INVJHB1Z000050")));
        const ReturnResult result = test::await(wire.gateway->processReturn(debtorReturn("1.5"), invoice));
        // The result states the total as a positive amount, while the body sent to the ERP carries
        // the same total as -75.
        QCOMPARE(result.totalAt, dec("75"));
        const json body =
            json::parse(wire.erp.journal().entries(Method::Post, QString(routes::invoiceCompleteSale)).last().body.toStdString());
        QCOMPARE(keysOf(body),
                 QStringList({"authCode", "transactionUuid", "invoiceNo", "pos", "originalInvoiceNo", "branchId",
                              "employeeId", "customerId", "customerFirstName", "customerSurname", "customerVatNo",
                              "phone", "customerName", "type", "shiftNo", "void", "eCommerce", "paymentMethod",
                              "reference", "remarks", "discountAmount", "discountPercentage", "discountAuthoriserId",
                              "authoriser", "totalAt", "totalBt", "totalVat", "totalProfit", "totalCost", "lineItems",
                              "payments"}));
        // dump() keeps the quotes of a string, so this also proves that the code is sent as text
        // and not as a number.
        QCOMPARE(QString::fromStdString(body.at("authCode").dump()), QStringLiteral(R"("4826")"));
        // A debtor return moves no money: the reference is null and the payments are an empty
        // array, both present as keys rather than left out.
        QCOMPARE(QString::fromStdString(body.at("customerId").dump() + body.at("paymentMethod").dump() +
                                        body.at("reference").dump() + body.at("payments").dump()),
                 QStringLiteral(R"(301"DEBTOR"null[])"));
        // Cost is 1.5 x 30 = 45 and profit is 65.22 - 45 = 20.22, all with the sign turned.
        // Before-tax and VAT still add up to the total: 65.22 + 9.78 = 75.
        QCOMPARE(QString::fromStdString(body.at("totalAt").dump() + " " + body.at("totalBt").dump() + " " +
                                        body.at("totalVat").dump() + " " + body.at("totalCost").dump() + " " +
                                        body.at("totalProfit").dump()),
                 QStringLiteral("-75 -65.22 -9.78 -45 -20.22"));
        const json& item = body.at("lineItems").at(0);
        // The unit price stays positive at 75 / 1.5 = 50; the minus sign sits on the quantity and
        // on the line amounts.
        QCOMPARE(QString::fromStdString(item.at("quantity").dump() + " " + item.at("unitPrice").dump() + " " +
                                        item.at("lineAt").dump() + " " + item.at("lineBt").dump() + " " +
                                        item.at("lineVat").dump() + " " + item.at("lineCost").dump()),
                 QStringLiteral("-1.5 50 -75 -65.22 -9.78 -45"));

        // The read-back gets a command with the same quantity of 1.5, since the return it
        // describes is the partial one posted above.
        const ReturnResult loaded = test::await(wire.gateway->loadPostedReturn(debtorReturn("1.5"), result));
        QCOMPARE(keysOf(*loaded.postedSnapshot), QStringList({"header", "details", "payments", "creditNote"}));
        // The snapshot has a creditNote key even here, so the key's presence alone does not mean
        // that a note was issued.
        QVERIFY(!loaded.creditNoteNo);
    }

    // Each row holds a function that builds its command, so the row can adjust a fresh
    // debtorReturn before the test calls it.
    void checksBeforeAnyRequest_data()
    {
        QTest::addColumn<Command>("command");
        QTest::addColumn<QString>("failure");
        // 0.125 lies between 0 and 2, so it fails on its third decimal place and not on the range.
        QTest::newRow("0.125 of a line")
            << Command([] { return debtorReturn("0.125"); })
            << "line.K1.quantity: expected=> 0, <= 2, with at most two decimal places; actual=0.125";
        // The reverse case: a whole number without decimals, but more than the 2 units on K1.
        QTest::newRow("3 of a line of 2")
            << Command([] { return debtorReturn("3"); })
            << "line.K1.quantity: expected=> 0, <= 2, with at most two decimal places; actual=3";
        // 0.5 would pass the range and decimal rules; it fails because K2 has a tag, and a tagged
        // line can be returned only as exactly 1.
        QTest::newRow("half an RFID line") << Command([] { return debtorReturn("0.5", {22}); })
                                          << "line.K2.rfid_quantity: expected=1; actual=0.5";
        // The tender is otherwise ordinary cash. Its pay type code ends up in the check text as
        // the actual value.
        QTest::newRow("a refund tender")
            << Command([] {
                   ReturnCommand command = debtorReturn(nullptr);
                   LocalSalePayment cash;
                   cash.payType = LocalPayType{.id = 1, .code = QStringLiteral("CA"), .description = QStringLiteral("Cash")};
                   command.refundPayment = cash;
                   return command;
               })
            << "debtor_return.payments: expected=none; actual=CA";
        // A left-over credit-note number fails under the same check name as a tender, with the
        // number itself as the actual value.
        QTest::newRow("a credit-note number")
            << Command([] {
                   ReturnCommand command = debtorReturn(nullptr);
                   command.creditNoteNumber = QStringLiteral("CN-LEFT-OVER");
                   return command;
               })
            << "debtor_return.payments: expected=none; actual=CN-LEFT-OVER";
        QTest::newRow("not a debtor return")
            << Command([] {
                   ReturnCommand command = debtorReturn(nullptr);
                   command.disposition = ReturnDisposition::refund;
                   return command;
               })
            << "return.disposition: expected=ReturnDisposition.debtorReturn; actual=ReturnDisposition.refund";
    }

    // The lookup beforehand is a GET, so the two zero counts speak for processReturn alone:
    // neither the supervisor check nor the sale was posted.
    void checksBeforeAnyRequest()
    {
        QFETCH(Command, command);
        Wire wire;
        const ReturnInvoice invoice = *test::await(wire.gateway->findReturnInvoice(QStringLiteral("INVJHB1Z000050")));
        QTEST(outcomeOf([&] { test::await(wire.gateway->processReturn(command(), invoice)); }), "failure");
        QCOMPARE(wire.count(Method::Post, routes::validateAuthorizer), 0);
        QCOMPARE(wire.count(Method::Post, routes::invoiceCompleteSale), 0);
    }

    void completeSaleAnswers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("outcome");
        // The normal return gateway reads a 408 as an unknown outcome, so the two gateways must
        // not share this rule unnoticed.
        QTest::newRow("408 is a refusal") << 408 << QByteArray(R"({"success":false})") << "refused 408";
        QTest::newRow("499 is a refusal") << 499 << QByteArray(R"({"success":false})") << "refused 499";
        QTest::newRow("502 is unknown") << 502 << QByteArray(R"({"success":false})") << "unknown INVJHB1Z-000043";
        // The number and the success flag are both right, but a debtor return issues no credit
        // note, so the answer does not describe the return that was asked for.
        QTest::newRow("accepted with a credit note is unknown")
            << 200 << QByteArray(R"({"success":true,"invoiceNo":"INVJHB1Z-000043","creditNoteNo":"CN1"})")
            << "unknown INVJHB1Z-000043";
        // Text is not taken as a yes, and it is not a clear no either, so the outcome stays open.
        // The number 0 in the row below does count as a no.
        QTest::newRow("success as the text true is unknown")
            << 200 << QByteArray(R"({"success":"true","invoiceNo":"INVJHB1Z-000043"})") << "unknown INVJHB1Z-000043";
        QTest::newRow("success 0 is a refusal") << 200 << QByteArray(R"({"success":0})") << "refused 200";
        QTest::newRow("accepted") << 200 << QByteArray(R"({"success":true,"invoiceNo":"INVJHB1Z-000043"})") << "<accepted>";
    }

    void completeSaleAnswers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        Wire wire;
        const ReturnInvoice invoice = *test::await(wire.gateway->findReturnInvoice(QStringLiteral("INVJHB1Z000050")));
        // The fault is queued for this method and path, so the lookup above is answered normally
        // and the canned answer meets the sale.
        wire.erp.faults().push(Method::Post, QString(routes::invoiceCompleteSale),
                               ErpSimFault::respond(ErpSimResponse{status, "application/json", body}));
        QTEST(outcomeOf([&] { test::await(wire.gateway->processReturn(debtorReturn(nullptr), invoice)); }), "outcome");
    }

    // Nothing is posted in the simulator here; the result and the ERP's answer are both written by
    // hand to reach one check of the read-back.
    void postedReturnWithAPaymentIsRefused()
    {
        Wire wire;
        ReturnResult result;
        result.invoiceNo = returnNo;
        result.totalAt = dec("100");
        // Number, UUID, type, branch, customer and the -100 total fit the command and the result,
        // which leaves the payment as the odd one out. The explicit json::array calls matter: a
        // bare brace list of key and value pairs would be turned into an object.
        const json posted = {{"success", true},
                             {"header", {{"invoice_no", returnNo.toStdString()}, {"transaction_uuid", uuid.toStdString()},
                                         {"type", "DRS"}, {"branch_id", 1}, {"customer_id", 301}, {"total_at", -100}}},
                             {"details", json::array({{{"invoice_no", returnNo.toStdString()}, {"quantity", -2},
                                                       {"total_at", -100}, {"original_invoice_detail_no", "K1"}}})},
                             {"payments", json::array({{{"invoice_no", returnNo.toStdString()}}})},
                             {"creditNote", nullptr}};
        wire.erp.faults().push(Method::Get, QString(routes::invoicePostedByNumber),
                               ErpSimFault::respond(ErpSimResponse{200, "application/json", QByteArray::fromStdString(posted.dump())}));
        QCOMPARE(outcomeOf([&] { test::await(wire.gateway->loadPostedReturn(debtorReturn(nullptr), result)); }),
                 QStringLiteral("snapshot.payments.count: expected=0; actual=1"));
    }
};

// Starts a QCoreApplication, which gives the network code an event loop without needing a display.
QTEST_GUILESS_MAIN(TestHttpOnlineDebtorReturnGateway)
#include "tst_http_online_debtor_return_gateway.moc"
