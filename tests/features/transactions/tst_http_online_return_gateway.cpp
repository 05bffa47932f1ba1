// The normal return gateway over the real shared ERP client against erp-sim on loopback TLS:
// finding the invoice, the supervisor check, the complete-sale body key by key as erp-sim logged
// it, how each answer is read, and the posted return read back.

#include "core/api/erp_http_client.h"
#include "features/transactions/data/http_online_return_gateway.h"
#include "features/transactions/domain/return_failures.h"
#include "money/data/http_credit_note_service.h"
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

// The expected body in refundIsPostedWithTheBodyKeyByKey repeats this UUID as literal text, so the
// two have to change together.
const QString uuid = QStringLiteral("5b8e2f1a-3c4d-4e5f-8a9b-0c1d2e3f4a5b");
// The hyphen sets this return's number apart from the original invoice INVJHB1Z000042. The canned
// sale answers vary it by one digit or by case.
const QString returnNo = QStringLiteral("INVJHB1Z-000042");

QJsonObject line(qint64 id, const char* detNo, double quantity, double at, double bt, double vat, bool inventory = true,
                 bool returned = false)
{
    return {{"id", id},          {"invoiceDetNo", detNo},     {"productId", 500 + id},    {"ean", "600901480056" + QString::number(id)},
            {"description", QStringLiteral("Line %1").arg(id)}, {"quantity", quantity}, {"lineTotalAfterTax", at},
            {"lineTotalBeforeTax", bt}, {"vatAmount", vat}, {"cost", 20.5}, {"vatId", 1}, {"rfidTagId", 0},
            {"inventory", inventory}, {"creditNoteRefUsed", returned}, {"price", 33.0}};
}

// ordered_json keeps the keys in the order of the parsed text, so a body whose keys are all
// present but in a different order fails the comparison.
QStringList keysOf(const json& object)
{
    QStringList keys;
    for (const auto& [key, value] : object.items()) keys.append(QString::fromStdString(key));
    return keys;
}

// The compact text keeps the JSON types visible: a number, a quoted string and null all read
// differently, which a converted value could hide.
QString dumped(const json& value)
{
    return QString::fromStdString(value.dump());
}

// Holds a fresh simulator connection for one test, with the gateway built over its client. Journal
// counts and queued faults therefore start from nothing each time.
struct Wire : test::ErpSimConnection {
    std::unique_ptr<HttpOnlineReturnGateway> gateway;

    // The timeouts go to the base before the client is used, so a test that needs a short receive
    // timeout must pass it here.
    explicit Wire(HttpTimeouts timeouts = {}) : ErpSimConnection(timeouts)
    {
        gateway = std::make_unique<HttpOnlineReturnGateway>(client);

        // The gateway sends the code followed by 5, as in 4826,5. Code 4826 is registered with 5
        // and passes; 1111 is registered with 2 and is refused with a 403.
        erp.returns().addSupervisor(QStringLiteral("4826"), ErpSimSupervisor{7, QStringLiteral("Pieter Botha"), {5}});
        erp.returns().addSupervisor(QStringLiteral("1111"), ErpSimSupervisor{8, QStringLiteral("Sam Cashier"), {2}});
        // This invoice exists in the ERP but has type DRS, so a lookup that comes back empty shows
        // the type filter at work rather than a missing number.
        ErpSimReturnableInvoice drs{4099, QStringLiteral("INVJHB1Z000041"), QStringLiteral("DRS"), {}, {}};
        erp.returns().addInvoice(drs);
        ErpSimReturnableInvoice invoice{4100, QStringLiteral("INVJHB1Z000042"), QStringLiteral("INV"),
                                        QJsonObject{{"status", "paid"}, {"customerId", 0}, {"employeeId", 12},
                                                    {"branchId", 1}, {"firstName", "Sipho"}, {"surname", "Khumalo"},
                                                    {"date", "2026-12-14T09:15:00"}},
                                        QJsonArray{line(11, "J1", 2, 100, 86.96, 13.04), line(12, "J2", 1, 50, 43.48, 6.52),
                                                   line(13, "J3", 1, 10, 8.7, 1.3, false),
                                                   line(14, "J4", 1, 10, 8.7, 1.3, true, true),
                                                   line(15, "J5", 0, 0, 0, 0)}};
        erp.returns().addInvoice(invoice);
    }

    // A canned answer of any content type for the next request to the path.
    void answerNext(Method method, QLatin1StringView path, int status, const QByteArray& body,
                    const QByteArray& type = "application/json")
    {
        // Answers are queued per method and path. A test that needs a working lookup first must
        // call this after the lookup or aim it at a different path.
        erp.faults().push(method, QString(path), ErpSimFault::respond(ErpSimResponse{status, type, body}));
    }
};

// Searches in lower case although the ERP holds the number in capitals, so each test using it also
// relies on the match ignoring case. The invoice must exist, as the result is dereferenced
// directly.
ReturnInvoice foundInvoice(Wire& wire)
{
    return *test::await(wire.gateway->findReturnInvoice(QStringLiteral("invjhb1z000042")));
}

ReturnCommand refund(const char* amount = "150")
{
    ReturnCommand command;
    command.originalInvoiceId = 4100;
    command.selectedLineIds = {11, 12};
    command.disposition = ReturnDisposition::refund;
    command.terminal = TerminalRegistration{.id = 10, .branchId = 1, .terminalNo = 1};
    command.shift.shiftNo = QStringLiteral("SHIFT-7");
    // The spaces and the extra part are deliberate: the supervisor request is expected to carry
    // 4826,5, so the code is trimmed and what follows the comma is not passed on.
    command.authorisationCode = QStringLiteral(" 4826 , 9");
    command.transactionUuid = uuid;
    command.returnInvoiceNo = returnNo;
    LocalSalePayment cash;
    cash.payType = LocalPayType{.id = 1, .code = QStringLiteral("CA"), .description = QStringLiteral("Cash"), .isCash = true};
    cash.amount = dec(amount);
    command.refundPayment = cash;
    return command;
}

// Replaces the cash of refund() with a card for the same 150. Without an ISO code the payment has
// no terminal evidence at all, which is how the manual rows use it.
ReturnCommand cardRefund(CardCaptureMode mode, const QString& reference, const QString& isoCode = QString())
{
    ReturnCommand command = refund();
    LocalSalePayment card;
    card.payType = LocalPayType{.id = 2, .code = QStringLiteral("CC"), .description = QStringLiteral("Credit card")};
    card.amount = dec("150");
    card.reference = reference;
    card.cardCaptureMode = mode;
    if (!isoCode.isEmpty()) {
        CardPaymentEvidence evidence;
        // The response code is the value the terminal row varies; the retrieval number and
        // transaction id are filled in so that the evidence is otherwise complete.
        evidence.isoResponseCode = isoCode;
        evidence.rrn = QStringLiteral("612345678901");
        evidence.transactionId = QStringLiteral("TXN77");
        card.cardEvidence = evidence;
    }
    command.refundPayment = card;
    return command;
}

// Returns a copy of the expected exception so that its status and path can be examined after the
// catch. An action that succeeds and one that throws something else both give nullopt, so callers
// must verify the result before reading it.
template <typename Failure>
std::optional<Failure> failureOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const Failure& failure) {
        return failure;
    } catch (...) {
        return std::nullopt;
    }
    return std::nullopt;
}

// Unlike failureOf, this keeps the text of a failure, for rows that compare the exact check.
// Success has a marker of its own and cannot be mistaken for an empty message.
QString checkOf(const std::function<void()>& action)
{
    try {
        action();
        return QStringLiteral("<accepted>");
    } catch (const OnlineReturnRejectedException& rejected) {
        // A rejection without invalid data was not caused by one of the gateway's own checks, so
        // it gets a fixed marker that no expected check text matches.
        return rejected.invalidData() ? rejected.invalidData()->text() : QStringLiteral("<refused by the ERP>");
    } catch (const std::exception& other) {
        return QString::fromUtf8(other.what());
    }
}

using Command = std::function<ReturnCommand()>;

} // namespace

// Needed before Command can be used as a data column, and placed at global scope because the macro
// specialises a Qt template.
Q_DECLARE_METATYPE(Command)

class TestHttpOnlineReturnGateway : public QObject {
    Q_OBJECT

private slots:
    // Follows the lookup through its two requests: a search with the text as typed, then a fetch
    // by the number as the ERP spells it.
    void findsTheInvoiceOfTypeInv()
    {
        Wire wire;
        const ReturnInvoice invoice = foundInvoice(wire);
        QCOMPARE(invoice.invoiceId, 4100);
        QCOMPARE(invoice.originalInvoiceNo, QStringLiteral("INVJHB1Z000042"));
        QCOMPARE(invoice.invoiceType, QStringLiteral("INV"));
        // The ERP sent the status as paid in lower case, so the capitals come from the gateway.
        QCOMPARE(invoice.invoiceStatus, QStringLiteral("PAID"));
        QCOMPARE(invoice.customerName, QStringLiteral("Sipho Khumalo"));
        QCOMPARE(invoice.employeeId, 12);
        QList<qint64> ids;
        for (const auto& line : invoice.lines) ids.append(line.lineId);
        // 13 and 14 are gone, while 15 stays in spite of its quantity of 0.
        QCOMPARE(ids, (QList<qint64>{11, 12, 15}));
        QCOMPARE(invoice.lines.at(0).unitPrice, dec("50"));
        QCOMPARE(invoice.lines.at(2).unitPrice, dec("33"));
        // The second request has the number in capitals, taken from the search result, and asks
        // for returnable lines.
        const QUrlQuery byNumber(wire.last(Method::Get, routes::invoiceByNumber).query);
        QCOMPARE(byNumber.queryItemValue(QStringLiteral("invoiceNo")), QStringLiteral("INVJHB1Z000042"));
        QCOMPARE(byNumber.queryItemValue(QStringLiteral("returnableOnly")), QStringLiteral("true"));
        // The search still has the lower-case text that foundInvoice passed in, so the gateway
        // does not change the case before asking.
        QCOMPARE(QUrlQuery(wire.last(Method::Get, routes::invoiceSearch).query).queryItemValue(QStringLiteral("q")),
                 QStringLiteral("invjhb1z000042"));
    }

    // Three ways to find nothing, each giving an empty result instead of an exception: an invoice
    // of a different type, a blank number, and a 404 on the second request.
    void lookupsThatFindNothing()
    {
        Wire wire;
        QVERIFY(!test::await(wire.gateway->findReturnInvoice(QStringLiteral("INVJHB1Z000041"))));
        QVERIFY(!test::await(wire.gateway->findReturnInvoice(QStringLiteral("   "))));
        // Two lookups have run by now but one search was logged, so the blank number was turned
        // away without asking the ERP. The count has to be read before the third lookup adds its
        // own search.
        QCOMPARE(wire.count(Method::Get, routes::invoiceSearch), 1);
        // The search still finds the invoice; it then vanishes between the two requests, which is
        // treated like an invoice that was never there.
        wire.answerNext(Method::Get, routes::invoiceByNumber, 404, R"({"success":false})");
        QVERIFY(!test::await(wire.gateway->findReturnInvoice(QStringLiteral("INVJHB1Z000042"))));
    }

    // Takes one refund through its whole life: supervisor check, sale, read-back, and the same
    // sale sent a second time.
    void refundIsPostedWithTheBodyKeyByKey()
    {
        Wire wire;
        const ReturnInvoice invoice = foundInvoice(wire);
        const ReturnResult result = test::await(wire.gateway->processReturn(refund(), invoice));
        QCOMPARE(result.invoiceNo, returnNo);
        // The caller gets a positive 150, while the totals in the body are negative.
        QCOMPARE(result.totalAt, dec("150"));
        QCOMPARE(result.authoriserName, std::optional<QString>(QStringLiteral("Pieter Botha")));

        QCOMPARE(wire.last(Method::Post, routes::validateAuthorizer).body, QByteArray(R"({"authCode":"4826,5"})"));
        const json body = json::parse(wire.last(Method::Post, routes::invoiceCompleteSale).body.toStdString());
        // There is no authCode key here, unlike the debtor return's body: this gateway has the
        // supervisor confirmed in a separate request first.
        QCOMPARE(keysOf(body),
                 QStringList({"transactionUuid", "invoiceNo", "pos", "originalInvoiceNo", "branchId", "employeeId",
                              "customerId", "customerFirstName", "customerSurname", "customerVatNo", "phone",
                              "customerName", "type", "shiftNo", "void", "eCommerce", "paymentMethod", "reference",
                              "remarks", "discountAmount", "discountPercentage", "discountAuthoriserId", "authoriser",
                              "totalAt", "totalBt", "totalVat", "totalProfit", "totalCost", "lineItems", "payments"}));
        // Before tax is 86.96 + 43.48 = 130.44 and VAT 13.04 + 6.52 = 19.56. Cost is 3 units x
        // 20.5 = 61.5, so profit is 130.44 - 61.5 = 68.94. The invoice's customer id of 0 is sent
        // as null, and the authoriser's id and name come from the supervisor answer.
        json expectedHead = json::parse(R"({"transactionUuid":"5b8e2f1a-3c4d-4e5f-8a9b-0c1d2e3f4a5b",
            "invoiceNo":"INVJHB1Z-000042","pos":true,"originalInvoiceNo":"INVJHB1Z000042","branchId":1,"employeeId":12,
            "customerId":null,"customerFirstName":"Sipho","customerSurname":"Khumalo","customerVatNo":"","phone":"",
            "customerName":"Sipho Khumalo","type":"RFD","shiftNo":"SHIFT-7","void":false,"eCommerce":false,
            "paymentMethod":"CA","reference":"Cash","remarks":"Refund for invoice INVJHB1Z000042","discountAmount":0,
            "discountPercentage":null,"discountAuthoriserId":7,"authoriser":"Pieter Botha","totalAt":-150,
            "totalBt":-130.44,"totalVat":-19.56,"totalProfit":-68.94,"totalCost":-61.5})");
        // Comparing key by key lets a failure name the field and show both values. Numbers compare
        // by value here, so -150 and -150.0 would count as equal; the text comparisons below are
        // stricter.
        for (const auto& [key, value] : expectedHead.items()) {
            QVERIFY2(body.at(key) == value, qPrintable(QStringLiteral("%1: %2 sent, %3 expected")
                                                           .arg(QString::fromStdString(key), dumped(body.at(key)),
                                                                dumped(value))));
        }
        const json& first = body.at("lineItems").at(0);
        QCOMPARE(keysOf(first), QStringList({"productId", "ean", "description", "quantity", "unitPrice", "cost", "lineCost",
                                             "vatPercentage", "vatId", "rfidTagId", "lineAt", "lineBt", "lineVat",
                                             "lineProfit", "discountValue", "discountPercentage",
                                             "originalInvoiceDetNo", "kitItems"}));
        // The VAT share is 13.04 / 86.96 = 0.149954, a fraction rounded to six places and not a
        // percentage. Line cost is 2 x 20.5 = 41 and line profit 86.96 - 41 = 45.96. The tag id of
        // 0 is sent as null.
        QCOMPARE(dumped(first),
                 QStringLiteral(R"({"productId":511,"ean":"60090148005611","description":"Line 11","quantity":-2,)"
                                R"("unitPrice":50,"cost":20.5,"lineCost":-41,"vatPercentage":0.149954,"vatId":1,)"
                                R"("rfidTagId":null,"lineAt":-100,"lineBt":-86.96,"lineVat":-13.04,"lineProfit":-45.96,)"
                                R"("discountValue":0,"discountPercentage":0,"originalInvoiceDetNo":"J1","kitItems":[]})"));
        // The tender is negative like the totals, both as amount and as currency quantity at rate
        // 1. Keys without a value, such as cardCaptureMode for cash, are sent as null and not left
        // out.
        QCOMPARE(dumped(body.at("payments")),
                 QStringLiteral(R"([{"paymentMethod":"CA","amount":-150,"customerId":null,"reference":"Cash",)"
                                R"("isCreditNote":false,"creditNoteNumber":null,"payTypeId":1,"payType":"CA",)"
                                R"("authoriser":"Pieter Botha","currCodeId":1,"currQty":-150,"rate":1,)"
                                R"("lbPayment":false,"debtorPayment":false,"cardCaptureMode":null}])"));

        const ReturnResult loaded = test::await(wire.gateway->loadPostedReturn(refund(), result));
        QVERIFY(loaded.postedSnapshot);
        QCOMPARE(keysOf(*loaded.postedSnapshot), QStringList({"header", "details", "payments", "creditNote"}));
        QCOMPARE(loaded.postedSnapshot->at("details").size(), std::size_t{2});
        // Checks the simulator's own state, so the return is known to have marked the original
        // line and not just to have been answered.
        QVERIFY(wire.erp.returns().lineReturned(QStringLiteral("INVJHB1Z000042"), QStringLiteral("J1")));

        // Sent again with the same transaction, the ERP answers the same return and posts nothing.
        const ReturnResult again = test::await(wire.gateway->processReturn(refund(), invoice));
        QCOMPARE(again.invoiceId, result.invoiceId);
        QCOMPARE(wire.erp.returns().postedCount(), 1);
        // Two posts were received under one UUID but a single return is held. This is what makes
        // it harmless to send a return again with its UUID unchanged.
        QCOMPARE(wire.erp.returns().posted(uuid)->posts, 2);
    }

    // Follows a credit note from the posted body to the lookup that a later tender uses.
    void creditNoteIsIssued()
    {
        Wire wire;
        ReturnCommand command = refund();
        command.disposition = ReturnDisposition::creditNote;
        // A credit note pays nothing out, so the cash that refund() sets has to be removed; the
        // payments in the body are then expected to be empty.
        command.refundPayment.reset();
        // The stray spaces test the trimming: the customer name in the body is expected to be the
        // two names joined by one space.
        command.customerDetails = ReturnCustomerDetails{QStringLiteral(" Lerato "), QStringLiteral("Mokoena"), QStringLiteral("0825550123 ")};
        command.creditNoteNumber = QStringLiteral("9a8b7c6d-5e4f-4a3b-8c2d-1e0f9a8b7c6d");
        const ReturnResult result = test::await(wire.gateway->processReturn(command, foundInvoice(wire)));
        const json body = json::parse(wire.last(Method::Post, routes::invoiceCompleteSale).body.toStdString());
        // The credit-note number sits between the original invoice number and the branch. A
        // refund's body has no such key at all, so its position is checked here.
        QCOMPARE(keysOf(body).mid(3, 3), QStringList({"originalInvoiceNo", "creditNoteNumber", "branchId"}));
        QCOMPARE(dumped(body.at("customerName")), QStringLiteral(R"("Lerato Mokoena")"));
        QCOMPARE(dumped(body.at("payments")), QStringLiteral("[]"));
        QCOMPARE(dumped(body.at("paymentMethod")), QStringLiteral(R"("CREDIT_NOTE")"));
        const ReturnResult loaded = test::await(wire.gateway->loadPostedReturn(command, result));
        QVERIFY(loaded.issuedCreditNote);
        QCOMPARE(loaded.issuedCreditNote->balance, dec("150"));
        // The number to hand to the customer is read from the posted note and is not assumed to be
        // the one in the command.
        QCOMPARE(loaded.creditNoteNo, std::optional<QString>(loaded.issuedCreditNote->number));

        // The note the return issued can be tendered at once: the ERP's credit-note lookup, which
        // a sale's or an account payment's tender asks, knows it with its whole balance.
        HttpCreditNoteService creditNotes{ErpApiClient(wire.client)};
        // The lookup uses the number from the read-back, so this fails if the gateway reports a
        // note that the ERP does not know.
        const ValidatedCreditNote tendered = test::await(creditNotes.lookup(*loaded.creditNoteNo));
        QCOMPARE(tendered.number, *loaded.creditNoteNo);
        QCOMPARE(tendered.amount, dec("150"));
        QCOMPARE(tendered.balance, dec("150"));
        QVERIFY(!tendered.used);
    }

    // The last column counts supervisor requests. A failed check expects 0, which shows that it
    // stopped the return before the first POST; an accepted return expects 1.
    void checksBeforeAnyPost_data()
    {
        QTest::addColumn<Command>("command");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<int>("authorisations");
        QTest::newRow("150 against 150.00") << Command([] { return refund("150"); }) << "<accepted>" << 1;
        // One cent short is enough to refuse. The refund has to equal the selected lines' total,
        // with no tolerance for rounding.
        QTest::newRow("149.99 against 150.00") << Command([] { return refund("149.99"); })
                                               << "refund.amount: expected=150; actual=149.99" << 0;
        // The leading zeros matter: the reference is judged as text, where 0042 has four digits.
        QTest::newRow("manual card, four digits")
            << Command([] { return cardRefund(CardCaptureMode::manual, QStringLiteral("0042")); }) << "<accepted>" << 1;
        // One digit more than the row above, which pins the upper end of the manual reference's
        // length.
        QTest::newRow("manual card, five digits")
            << Command([] { return cardRefund(CardCaptureMode::manual, QStringLiteral("00421")); })
            << "refund.manual_card_reference.valid: expected=true; actual=false" << 0;
        // The evidence is present and has its retrieval number, so the response code is what makes
        // the payment count as not approved.
        QTest::newRow("terminal card declined with ISO 05")
            << Command([] { return cardRefund(CardCaptureMode::terminal, QString(), QStringLiteral("05")); })
            << "refund.card_terminal.approved: expected=true; actual=false" << 0;
        // The phone is a single space, not an empty text, so the check has to look at the trimmed
        // value.
        QTest::newRow("credit note recipient without phone")
            << Command([] {
                   ReturnCommand command = refund();
                   command.disposition = ReturnDisposition::creditNote;
                   command.customerDetails = ReturnCustomerDetails{QStringLiteral("Lerato"), QStringLiteral("Mokoena"), QStringLiteral(" ")};
                   return command;
               })
            << "credit_note.customer_details.complete: expected=true; actual=false" << 0;
        QTest::newRow("a line the invoice does not offer")
            << Command([] {
                   ReturnCommand command = refund();
                   command.selectedLineIds.insert(13);
                   return command;
               })
            << "selected_lines.count: expected=3; actual=2" << 0;
    }

    // The command is built inside the guarded action, so the row's function runs after the invoice
    // has been found.
    void checksBeforeAnyPost()
    {
        QFETCH(Command, command);
        Wire wire;
        const ReturnInvoice invoice = foundInvoice(wire);
        QTEST(checkOf([&] { test::await(wire.gateway->processReturn(command(), invoice)); }), "failure");
        QTEST(wire.count(Method::Post, routes::validateAuthorizer), "authorisations");
    }

    // Needs no simulator, as the reference is worked out from the payment alone. The payment has
    // no reference of its own, and the spaces around the retrieval number are expected to be
    // trimmed.
    void terminalCardReferenceFromTheEvidence()
    {
        LocalSalePayment card;
        card.payType = LocalPayType{.id = 2, .code = QStringLiteral("CC"), .description = QStringLiteral("Card")};
        CardPaymentEvidence evidence;
        evidence.rrn = QStringLiteral(" 612345678901 ");
        evidence.transactionId = QStringLiteral("TXN77");
        card.cardEvidence = evidence;
        QCOMPARE(HttpOnlineReturnGateway::paymentReference(card), QStringLiteral("RRN:612345678901 TXN:TXN77"));
    }

    // The outcome column separates three readings: accepted, refused with status and text, and
    // unknown. Unknown is for answers that leave open whether the ERP posted the return.
    void completeSaleAnswers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<QString>("outcome");
        // The text true is not accepted as success, although the number matches. The number 1
        // further down is, so the type of the value decides.
        QTest::newRow("success as the text true")
            << 200 << QByteArray(R"({"success":"true","invoiceNo":"INVJHB1Z-000042"})") << QByteArray("application/json")
            << "unknown";
        QTest::newRow("another number")
            << 200 << QByteArray(R"({"success":true,"invoiceNo":"INVJHB1Z-000041"})") << QByteArray("application/json")
            << "unknown under INVJHB1Z-000041";
        // A difference in case is enough to keep the answer from being accepted, but the exception
        // still carries the number that was sent, which is why no second number is named.
        QTest::newRow("number differing in case")
            << 200 << QByteArray(R"({"success":true,"invoiceNo":"invjhb1z-000042"})") << QByteArray("application/json")
            << "unknown";
        QTest::newRow("success as 1") << 200 << QByteArray(R"({"success":1,"invoiceNo":"INVJHB1Z-000042","invoiceId":5})")
                                      << QByteArray("application/json") << "accepted";
        QTest::newRow("503") << 503 << QByteArray(R"({"success":false})") << QByteArray("application/json") << "unknown";
        // A request timeout does not tell whether the work was done, so it is grouped with the 5xx
        // answers and not with the other 4xx refusals.
        QTest::newRow("408") << 408 << QByteArray(R"({"success":false})") << QByteArray("application/json") << "unknown";
        // The message comes first, then one line for each errors key with its entries joined by
        // semicolons.
        QTest::newRow("422 refused with the ERP's text")
            << 422 << QByteArray(R"({"success":false,"message":"Line J1 was already returned.","errors":{"lines":["J1","J2"]}})")
            << QByteArray("application/json") << "refused 422: Line J1 was already returned.\nlines: J1; J2";
        // The status still makes this a refusal, but the page's markup is not passed on as a
        // message, so nothing follows the colon.
        QTest::newRow("HTML error page") << 400 << QByteArray("<html><body>Bad gateway</body></html>")
                                         << QByteArray("text/html") << "refused 400: ";
        // Here the text false does count as a refusal, even though the text true does not count as
        // success. With no message in the answer, the title supplies the text.
        QTest::newRow("success false in a 200") << 200 << QByteArray(R"({"success":"false","title":"Closed period"})")
                                                << QByteArray("application/json") << "refused 200: Closed period";
    }

    void completeSaleAnswers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, type);
        Wire wire;
        const ReturnInvoice invoice = foundInvoice(wire);
        // Queued after the lookup, so the invoice is found normally and the supervisor check still
        // gets the simulator's own answer.
        wire.answerNext(Method::Post, routes::invoiceCompleteSale, status, body, type);
        QString outcome;
        try {
            test::await(wire.gateway->processReturn(refund(), invoice));
            outcome = QStringLiteral("accepted");
        } catch (const OnlineReturnOutcomeUnknownException& unknown) {
            // Another number is the one the ERP holds the return's UUID under: it is read back by it.
            outcome = unknown.returnInvoiceNo() == returnNo ? QStringLiteral("unknown")
                                                            : QStringLiteral("unknown under ") + unknown.returnInvoiceNo();
        } catch (const OnlineReturnRejectedException& refused) {
            // The message is filled in last, so a percent sign in the ERP's text cannot be taken
            // for a placeholder.
            outcome = QStringLiteral("refused %1: %2").arg(refused.statusCode().value_or(-1)).arg(refused.message());
        }
        QTEST(outcome, "outcome");
    }

    // The simulator posts the return and then drops the connection, so the client has nothing to
    // tell this apart from a return that was never posted.
    void noAnswerAfterThePostIsUnknown()
    {
        Wire wire;
        const ReturnInvoice invoice = foundInvoice(wire);
        wire.erp.faults().push(Method::Post, QString(routes::invoiceCompleteSale), ErpSimFault::commitThenDrop());
        const auto unknown = failureOf<OnlineReturnOutcomeUnknownException>(
            [&] { test::await(wire.gateway->processReturn(refund(), invoice)); });
        QVERIFY(unknown);
        // Confirms the set-up: without a committed return the test would still pass its first
        // check but would not cover the lost answer.
        QVERIFY2(wire.erp.returns().posted(uuid), "the dropped answer's post was not committed");
    }

    // The ERP's faults after the post has started: whether the work was done or not, the outcome
    // is unknown, and the ERP holds the return at most once.
    void faultsAfterThePostStarted_data()
    {
        // The number is an index into the faults array in faultsAfterThePostStarted, so rows and
        // array entries must be kept in the same order.
        QTest::addColumn<int>("fault");
        QTest::addColumn<bool>("posted");
        QTest::newRow("answer lost after commit") << 0 << true;
        QTest::newRow("5xx before commit") << 1 << false;
        QTest::newRow("5xx after commit") << 2 << true;
        QTest::newRow("slower than the client, work done") << 3 << true;
        QTest::newRow("slower than the client, nothing done") << 4 << false;
    }

    // The client sees an unknown outcome in each row; what differs is whether the simulator holds
    // the return afterwards.
    void faultsAfterThePostStarted()
    {
        QFETCH(int, fault);
        // Short enough for the slow answers below to outlast it, long enough that a loaded machine's
        // prompt answers do not.
        HttpTimeouts timeouts;
        // The slow faults wait 3000 ms, three times this limit, so the client has given up well
        // before they answer.
        timeouts.receive = std::chrono::milliseconds(1000);
        Wire wire(timeouts);
        const ReturnInvoice invoice = foundInvoice(wire);
        const ErpSimFault faults[] = {ErpSimFault::commitThenDrop(), ErpSimFault::respond(503),
                                      ErpSimFault::commitThenRespond(500),
                                      ErpSimFault::delayBy(std::chrono::milliseconds(3000)),
                                      ErpSimFault::delayThenRespond(std::chrono::milliseconds(3000), 200)};
        wire.erp.faults().push(Method::Post, QString(routes::invoiceCompleteSale), faults[fault]);
        QVERIFY(failureOf<OnlineReturnOutcomeUnknownException>(
            [&] { test::await(wire.gateway->processReturn(refund(), invoice)); }));
        // With the slow faults the client gives up while the simulator is still working. Waiting
        // until the journal entry is no longer pending keeps the next check from reading the state
        // too early.
        QTRY_VERIFY(wire.erp.journal().entries(Method::Post, QString(routes::invoiceCompleteSale)).last().outcome !=
                    ErpSimJournalEntry::Outcome::pending);
        QTEST(wire.erp.returns().posted(uuid).has_value(), "posted");
        // One post means that the gateway did not try again by itself after losing the answer.
        QCOMPARE(wire.count(Method::Post, routes::invoiceCompleteSale), 1);
    }

    // The two failures have different types: an ERP that says no is a rejection with a status, and
    // an ERP that gives no answer is unavailable.
    void supervisorRefusedOrUnreachable()
    {
        Wire wire;
        const auto refused = failureOf<OnlineReturnRejectedException>(
            [&] { test::await(wire.gateway->authoriseReturn(QStringLiteral("1111"))); });
        QVERIFY(refused);
        QCOMPARE(refused->statusCode(), std::optional<int>(403));
        QCOMPARE(refused->path(), QStringLiteral("/api/sales/validate-authorizer"));

        // The connection closes during the supervisor check, before any sale is sent. Nothing can
        // have been posted, so the failure is unavailable and not an unknown outcome.
        wire.erp.faults().push(Method::Post, QString(routes::validateAuthorizer), ErpSimFault::closeWithoutAnswer());
        const auto offline = failureOf<OnlineReturnUnavailableException>(
            [&] { test::await(wire.gateway->authoriseReturn(QStringLiteral("4826"))); });
        QVERIFY(offline);
        QCOMPARE(offline->path(), QStringLiteral("/api/sales/validate-authorizer"));
    }

    // A number the ERP has not posted is refused with its 404, so a caller can tell a return that
    // is missing from one that was read back wrongly.
    void postedReturnIsNotFoundUntilPosted()
    {
        Wire wire;
        ReturnResult provisional;
        provisional.invoiceNo = returnNo;
        const auto refused = failureOf<OnlineReturnRejectedException>(
            [&] { test::await(wire.gateway->loadPostedReturn(refund(), provisional)); });
        QVERIFY(refused);
        QCOMPARE(refused->statusCode(), std::optional<int>(404));
    }

    // Covers recovery after an unknown outcome: the return is looked for by its number until the
    // ERP has it, and is not posted again.
    void postedLaterIsFoundOnceTheErpHasPosted()
    {
        Wire wire;
        const ReturnInvoice invoice = foundInvoice(wire);
        // With 2 given here, the first read-back below still finds nothing and the second one
        // succeeds.
        wire.erp.returns().postNextLater(2);
        QVERIFY(failureOf<OnlineReturnOutcomeUnknownException>(
            [&] { test::await(wire.gateway->processReturn(refund(), invoice)); }));
        ReturnResult provisional;
        // After an unknown outcome there is no result to pass on, so the read-back gets just the
        // return number that was chosen before posting.
        provisional.invoiceNo = returnNo;
        QVERIFY(failureOf<OnlineReturnRejectedException>(
            [&] { test::await(wire.gateway->loadPostedReturn(refund(), provisional)); }));
        const ReturnResult loaded = test::await(wire.gateway->loadPostedReturn(refund(), provisional));
        // The UUID in the header ties the posted return to this command, which the number alone
        // would not prove.
        QCOMPARE(loaded.postedSnapshot->at("header").at("transaction_uuid").get<std::string>(), uuid.toStdString());
        QCOMPARE(wire.count(Method::Post, routes::invoiceCompleteSale), 1);
    }

    // The return is posted as a refund and then read back with the disposition changed, so the
    // ERP's answer is sound but does not fit the command.
    void postedReturnOfAnotherTypeIsRefused()
    {
        Wire wire;
        ReturnCommand command = refund();
        const ReturnResult result = test::await(wire.gateway->processReturn(command, foundInvoice(wire)));
        command.disposition = ReturnDisposition::creditNote;
        // A credit note expects type CNT and a refund was posted as RFD. The mismatch is raised as
        // a check failure instead of returning the wrong kind of return.
        QCOMPARE(checkOf([&] { test::await(wire.gateway->loadPostedReturn(command, result)); }),
                 QStringLiteral("snapshot.header.type: expected=CNT; actual=RFD"));
    }
};

// Runs the tests under a QCoreApplication, so they work on a machine without a display.
QTEST_GUILESS_MAIN(TestHttpOnlineReturnGateway)
#include "tst_http_online_return_gateway.moc"
