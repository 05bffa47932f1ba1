// The debtor payment gateway over the real shared ERP client against erp-sim on loopback TLS: every
// read and how its answer is read, the supervisor check, the payment body key by key as erp-sim
// logged it, the checks before sending and of the receipt after, and what each failure becomes.

#include "core/support/clock.h"
#include "debtor_payment_wire.h"
#include "erp-sim/transactions/returns_state.h"
#include "features/reprints/data/http_reprints_gateway.h"
#include "features/transactions/domain/debtor_payment_failures.h"
#include "support/await.h"
#include "support/decimal.h"

#include "erp-sim/erp_sim_routes.h"
#include "erp-sim/payments/erp_sim_debtor_payments.h"

#include <QtTest>

#include <functional>

using namespace valtora;
using namespace valtora::erpsim;
using valtora::test::await;
using valtora::test::DebtorPaymentWire;
using valtora::test::dec;
using json = nlohmann::ordered_json;

namespace {

// Each test builds its own DebtorPaymentWire, so queued answers, balances and the request log
// start fresh. The simulator answers by its own rules unless a test queues a fault, a canned
// answer or a scripted receipt, which has to happen before the gateway is called. A test then
// looks at what came back, with a failure flattened to a short text by outcomeOf, and at what the
// simulator logged as sent. For payments it also asks how many were posted, because what the
// caller is told and what was booked can differ.
const QString payPath = QStringLiteral("/api/office/debtor-payments/pay");
const QString currencyPath = QStringLiteral("/api/office/debtor-payments/default-currency");
const QString searchPath = QStringLiteral("/api/office/debtor-payments/customers/search");
// The invoice number is not part of this path: it travels in the query, which the tests read
// separately with lastQuery.
const QString balancePath = QStringLiteral("/api/native-pos/invoice/by-number");
const QString authorisePath = QStringLiteral("/api/sales/validate-authorizer");

// Gives compact JSON, so comparing the text also checks key order and number form: a whole amount
// held as a real number would print as 40.0 and not match 40. Strings keep their quotes.
QString dumped(const json& value)
{
    return QString::fromStdString(value.dump());
}

// ordered_json keeps keys in the order they were parsed, so the list shows the order on the wire.
// With the default nlohmann::json it would come out alphabetical.
QStringList keysOf(const json& object)
{
    QStringList keys;
    for (const auto& [key, value] : object.items())
        keys.append(QString::fromStdString(key));
    return keys;
}

// Queues one answer for the next request with this method and path, given in place of the
// simulator's own handling, so a payment answered this way is not posted. It serves a single
// request: a test that calls the gateway twice has to queue it twice.
void answerNext(DebtorPaymentWire& wire, Method method, const QString& path, const QString& body, int status = 200)
{
    wire.erp.faults().push(method, path,
                           ErpSimFault::respond(ErpSimResponse{status, "application/json", body.toUtf8()}));
}

// What a call ended in: "ok", or the failure's type with its message and status.
template <typename T> QString outcomeOf(QCoro::Task<T> task)
{
    // The value of a successful call is dropped, so a test that also needs it calls the gateway
    // again. An exception of a type not listed here passes through to the test.
    try {
        // A QCoro task can be moved but not copied, hence the move into await.
        await(std::move(task));
        return QStringLiteral("ok");
    } catch (const InvalidDebtorPaymentException&) {
        return QStringLiteral("invalid");
    } catch (const DebtorPaymentRequiresOnlineException&) {
        return QStringLiteral("online needed");
    } catch (const DebtorPaymentOutcomeUnknownException&) {
        return QStringLiteral("unknown");
    } catch (const DebtorPaymentRejectedException& refusal) {
        // A refusal without an HTTP status shows a dash, as in "rejected - Not today.", while a
        // 422 gives "rejected 422 ..." and then its message. Both values go into a single arg
        // call, so a percent sign in the message is not taken for a placeholder.
        return QStringLiteral("rejected %1 %2")
            .arg(refusal.statusCode() ? QString::number(*refusal.statusCode()) : QStringLiteral("-"),
                 refusal.message());
    } catch (const DebtorPaymentFormatError& error) {
        return QStringLiteral("format %1").arg(QString::fromUtf8(error.what()));
    }
}

// A receipt of the command's payment as the ERP would answer it, for canned answers.
json postedReceipt(qint64 secondInvoice = 502)
{
    // Unknown balances and VAT are sent as null rather than left out, so reading this receipt also
    // covers nulls in those fields.
    const auto allocation = [](qint64 id, int amount) {
        return json{{"invoiceHeaderId", id},       {"invoiceNo", "INV"},         {"invoiceDate", "2026-11-20"},
                    {"invoiceTotal", 100},         {"balanceBefore", nullptr},   {"allocatedAmount", amount},
                    {"remainingBalance", nullptr}, {"currencyQuantity", amount}, {"vatAmount", nullptr}};
    };
    // The rate is 1, so amount and currencyQuantity carry the same number.
    const auto line = [](int payTypeId, const char* code, int amount, json allocations) {
        return json{{"payTypeId", payTypeId},
                    {"payType", code},
                    {"amount", amount},
                    {"reference", ""},
                    {"currCodeId", 1},
                    {"currencyCode", "ZAR"},
                    {"currencyQuantity", amount},
                    {"rate", 1},
                    {"settlementDiscount", false},
                    {"vatAmount", nullptr},
                    {"allocations", std::move(allocations)}};
    };
    // The sums have to agree with the wire's command for the receipt to be accepted: tenders 70 +
    // 30 = 100, invoice 501 gets 60 and invoice 502 gets 10 + 30 = 40. The secondInvoice argument
    // redirects only the card's 30, so 999 yields a receipt that names an invoice the command
    // never had. totalPaid is text while the amounts are numbers, and both forms have to be read.
    return json{{"paymentNumber", "DP-77"},
                {"postedAt", "2026-12-16T07:30:00Z"},
                {"terminalNo", 1},
                {"shiftNo", "7"},
                {"customerId", 12},
                {"totalPaid", "100"},
                {"payments", json::array({line(1, "CA", 70, json::array({allocation(501, 60), allocation(502, 10)})),
                                          line(2, "CC", 30, json::array({allocation(secondInvoice, 30)}))})}};
}

} // namespace

// Qt Test runs a slot once for each row made by the slot of the same name ending in _data. The
// column names there have to match the QFETCH names, and the types as well, or the fetch fails at
// run time.
class TestHttpDebtorPaymentGateway : public QObject {
    Q_OBJECT

private slots:
    // Nothing is queued, so the simulator does the posting itself. The test follows one payment of
    // 100 through the request, the receipt, the simulator's books and the reads that come after.
    void postsThePaymentAndTheErpAppliesItOnce()
    {
        DebtorPaymentWire wire;
        const DebtorPaymentReceipt receipt = await(wire.gateway.postPayment(DebtorPaymentWire::command()));

        const ErpSimJournalEntry sent = wire.last(Method::Post, payPath);
        // The key is the payment's own transaction UUID and not a value made for each request, so
        // a repeat of the same payment can be recognised as one.
        QCOMPARE(sent.header("Idempotency-Key"), DebtorPaymentWire::transactionUuid.toUtf8());
        const json body = json::parse(sent.body.toStdString());
        // The keys are compared in order. The extra parentheses keep the commas inside the braces
        // from being taken as separators of macro arguments.
        QCOMPARE(keysOf(body),
                 (QStringList{"customerId", "invoiceHeaderIds", "authCode", "shiftNo", "paymentDate", "payments"}));
        QCOMPARE(dumped(body["customerId"]), QStringLiteral("12"));
        QCOMPARE(dumped(body["invoiceHeaderIds"]), QStringLiteral("[501,502]"));
        // The payment carries the bare supervisor code. The separate check in authorise is
        // different: it adds a function number after a comma.
        QCOMPARE(dumped(body["authCode"]), QStringLiteral("\"4826\""));
        QCOMPARE(dumped(body["shiftNo"]), QStringLiteral("\"7\""));
        // The date goes out with milliseconds and without a zone suffix.
        QCOMPARE(dumped(body["paymentDate"]), QStringLiteral("\"2026-12-16T09:30:00.000\""));
        // All eight keys are expected in each tender, also when the value is null, so a field
        // without content must not be dropped from the body.
        const QStringList tenderKeys{"payTypeId",        "payType",    "amount", "reference",
                                     "creditNoteNumber", "currCodeId", "rate",   "currQty"};
        QCOMPARE(keysOf(body["payments"][0]), tenderKeys);
        QCOMPARE(keysOf(body["payments"][1]), tenderKeys);
        // An empty reference becomes null, not an empty string, and whole amounts have no decimal
        // point.
        QCOMPARE(dumped(body["payments"][0]), QStringLiteral(R"({"payTypeId":1,"payType":"CA","amount":70,)"
                                                             R"("reference":null,"creditNoteNumber":null,)"
                                                             R"("currCodeId":1,"rate":1,"currQty":70})"));
        QCOMPARE(dumped(body["payments"][1]), QStringLiteral(R"({"payTypeId":2,"payType":"CC","amount":30,)"
                                                             R"("reference":"TXN77","creditNoteNumber":null,)"
                                                             R"("currCodeId":1,"rate":1,"currQty":30})"));

        // The receipt describes this payment; the ERP spread it over the two invoices.
        QCOMPARE(receipt.paymentNumber, std::optional<QString>(QStringLiteral("DPRB000010")));
        QCOMPARE(receipt.customerId, qint64(12));
        QCOMPARE(receipt.totalPaid, dec("100"));
        QCOMPARE(receipt.authoriser, QStringLiteral("Pieter Botha"));
        // The balance before is the sum of the two invoices, 60 + 40 = 100, and the payment of 100
        // brings it to 0.
        QCOMPARE(receipt.balanceBeforePayment, std::optional<Decimal>(dec("100")));
        QCOMPARE(receipt.remainingBalance, std::optional<Decimal>(dec("0")));
        QCOMPARE(wire.invoiceBalance(QStringLiteral("INVRB0000501")), 0.0);
        QCOMPARE(wire.invoiceBalance(QStringLiteral("INVRB0000502")), 0.0);
        QCOMPARE(wire.customerBalance(), 0.0);
        // A row reads payment number, pay type, amount, reference; the space at the end is there
        // because cash has no reference. Tenders are used up in order: cash 70 settles the 60 of
        // invoice 501 and leaves 10 for invoice 502, where the card's 30 covers the rest of the
        // 40.
        QCOMPARE(wire.paymentRows(QStringLiteral("INVRB0000501")), QStringList{"DPRB000010 CA 60 "});
        QCOMPARE(wire.paymentRows(QStringLiteral("INVRB0000502")),
                 (QStringList{"DPRB000010 CA 10 ", "DPRB000010 CC 30 TXN77"}));
        QCOMPARE(wire.erp.debtorPayments().postedCount(), 1);

        // The history, the receipt and the invoice balance read back what was posted.
        const auto history = await(wire.gateway.loadPaymentHistory(12));
        QCOMPARE(history.size(), 1);
        QCOMPARE(history.front().paymentNumber, QStringLiteral("DPRB000010"));
        QCOMPARE(history.front().totalPaid, dec("100"));
        QCOMPARE(history.front().payMethods, QStringLiteral("CA, CC"));
        QCOMPARE(wire.lastQuery(Method::Get, QStringLiteral("/api/office/debtor-payments/customers/12/payments")),
                 QStringLiteral("limit=100"));
        // The blanks around the number have to be trimmed before it goes into the path. The
        // comparison covers the whole receipt, so reading it later must give the same fields as
        // posting did.
        QCOMPARE(await(wire.gateway.loadReceipt(12, QStringLiteral(" DPRB000010 "))), receipt);
        // The number is trimmed but sent in the case it was typed in. The ERP answers in its own
        // spelling, so the gateway has to compare the two without regard to case.
        const DebtorInvoiceBalance balance = await(wire.gateway.readInvoiceBalance(QStringLiteral(" invrb0000502 ")));
        QCOMPARE(balance, (DebtorInvoiceBalance{QStringLiteral("INVRB0000502"), 3, 12, dec("0"), true}));
        QCOMPARE(wire.lastQuery(Method::Get, balancePath), QStringLiteral("invoiceNo=invrb0000502"));
        // A settled invoice leaves the unpaid list, so a debtor who owes nothing gives an empty
        // list and not an error.
        QVERIFY(await(wire.gateway.loadDebtorInvoices(12)).isEmpty());
    }

    // The ERP registers the receipt where the reprints read receipts: the reprints section prints
    // the very receipt the payment answered.
    void aPostedReceiptReprintsOnline()
    {
        DebtorPaymentWire wire;
        // The reprint is authorised with a code of its own, so this supervisor has to be
        // registered before prepare is called.
        wire.erp.returns().addSupervisor(QStringLiteral("8888"),
                                         ErpSimSupervisor{9, QStringLiteral("Reprint Clerk"), {8}});
        const DebtorPaymentReceipt receipt = await(wire.gateway.postPayment(DebtorPaymentWire::command()));
        const SystemClock clock;
        // Built on the same client as the payment gateway, so it asks the simulator that has just
        // posted the payment.
        HttpReprintsGateway reprints(ErpApiClient(wire.client), clock);
        const QList<ReprintJob> jobs =
            await(reprints.prepare(ReprintRequest{ReprintKind::debtorPayment, QStringLiteral("DPRB000010"), 1,
                                                  ReprintFormat::a4, QStringLiteral("D000012")},
                                   QStringLiteral("8888")));
        QCOMPARE(jobs.size(), 1);
        // The payload is parsed back and compared whole, so a field lost or changed between
        // posting and reprinting fails here.
        QCOMPARE(DebtorPaymentReceipt::fromJson(jobs.front().payload), receipt);
    }

    // The tender column holds only the end of the expected JSON, from amount onwards, as the pay
    // type is the same in all rows. An empty creditNote means that no credit note is attached.
    void sendsTendersAsTheErpTakesThem_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("rate");
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("creditNote");
        QTest::addColumn<QString>("tender");
        QTest::newRow("whole amounts as integers")
            << "40"
            << "1"
            << ""
            << ""
            << R"("amount":40,"reference":null,"creditNoteNumber":null,"currCodeId":1,"rate":1,"currQty":40)";
        // The rate is rounded first and the product is taken from the rounded rate: 1.2345675
        // becomes 1.234568, and 10.5 x 1.234568 = 12.962964. Multiplying by the unrounded rate
        // would give 12.962959, so the order of the two steps shows in the last digits.
        QTest::newRow("rate to 6 places, product to 6")
            << "10.5"
            << "1.2345675"
            << ""
            << ""
            << R"("amount":10.5,"reference":null,"creditNoteNumber":null,"currCodeId":1,"rate":1.234568,"currQty":12.962964)";
        QTest::newRow("reference trimmed")
            << "12.25"
            << "1"
            << " R1 "
            << ""
            << R"("amount":12.25,"reference":"R1","creditNoteNumber":null,"currCodeId":1,"rate":1,"currQty":12.25)";
        // The credit note number is trimmed like the reference, and both fields are sent even
        // though they name the same note.
        QTest::newRow("credit note")
            << "20"
            << "1"
            << "CN-9"
            << " CN-9 "
            << R"("amount":20,"reference":"CN-9","creditNoteNumber":"CN-9","currCodeId":1,"rate":1,"currQty":20)";
    }

    void sendsTendersAsTheErpTakesThem()
    {
        QFETCH(QString, amount);
        QFETCH(QString, rate);
        QFETCH(QString, reference);
        QFETCH(QString, creditNote);
        QFETCH(QString, tender);
        DebtorPaymentWire wire;
        DebtorPaymentCommand command = DebtorPaymentWire::command();
        // The first tender of the wire's command is the cash one, which is why the expected text
        // below starts with pay type 1 and CA.
        LocalSalePayment payment = command.payments.front();
        payment.amount = dec(amount);
        payment.reference = reference;
        if (!creditNote.isEmpty())
            payment.creditNote = ValidatedCreditNote{creditNote, dec("50"), dec("50"), false, {}};
        // One tender is left, and its amounts in the rows stay below the 100 owed on the two
        // invoices. A larger amount would be refused before sending and there would be no body to
        // compare.
        command.payments = {payment};
        // The rate belongs to the command as a whole, yet it is sent inside the tender, as the
        // expected text shows.
        command.rate = dec(rate);
        outcomeOf(wire.gateway.postPayment(command)); // the ERP's verdict does not matter here
        QCOMPARE(dumped(wire.lastBody(Method::Post, payPath)["payments"][0]),
                 QStringLiteral(R"({"payTypeId":1,"payType":"CA",)") + tender + QLatin1Char('}'));
    }

    // Each change is applied to a command that would otherwise be valid, so a refusal can be put
    // down to that change. The rows with sent set to true mark the near side of a limit and show
    // that the check is not too strict.
    void refusesACommandBeforeSending_data()
    {
        QTest::addColumn<std::function<void(DebtorPaymentCommand&)>>("change");
        QTest::addColumn<bool>("sent");
        using Change = std::function<void(DebtorPaymentCommand&)>;
        // Keeps only the first tender and gives it this amount and code. The lambda stores plain
        // pointers, which is fine for string literals because they live as long as the program; a
        // temporary string would be gone when the row runs.
        const auto one = [](const char* amount, const char* code = "CA") {
            return Change([amount, code](DebtorPaymentCommand& c) {
                c.payments = {c.payments.front()};
                c.payments[0].amount = dec(amount);
                c.payments[0].payType.code = QString::fromLatin1(code);
            });
        };
        QTest::newRow("customer 0") << Change([](auto& c) { c.customerId = 0; }) << false;
        QTest::newRow("no invoice") << Change([](auto& c) { c.allocations.clear(); }) << false;
        QTest::newRow("no tender") << Change([](auto& c) { c.payments.clear(); }) << false;
        // The part before the comma is the supervisor's code, so here the code itself is empty.
        QTest::newRow("code starting with a comma")
            << Change([](auto& c) { c.authorisationCode = QStringLiteral(",4826"); }) << false;
        QTest::newRow("blank shift") << Change([](auto& c) { c.shift.shiftNo = QStringLiteral(" "); }) << false;
        QTest::newRow("no currency") << Change([](auto& c) { c.currencyId = 0; }) << false;
        // The rate is above zero as given, but at the 6 places that are sent 0.0000004 becomes 0.
        // The check therefore has to look at the rounded rate.
        QTest::newRow("rate rounding to 0") << Change([](auto& c) { c.rate = dec("0.0000004"); }) << false;
        QTest::newRow("invoice id 0") << Change([](auto& c) { c.allocations[0].invoiceHeaderId = 0; }) << false;
        QTest::newRow("invoice settled") << Change([](auto& c) { c.allocations[0].balance = dec("0"); }) << false;
        QTest::newRow("pay type id 0") << Change([](auto& c) { c.payments[0].payType.id = 0; }) << false;
        QTest::newRow("blank pay type code")
            << Change([](auto& c) { c.payments[0].payType.code = QStringLiteral(" "); }) << false;
        // An amount with a fraction of a cent is refused, not rounded, so the amount posted cannot
        // differ from the one entered.
        QTest::newRow("three decimal places") << one("10.005") << false;
        QTest::newRow("zero tender") << one("0") << false;
        // The command already has invoice 501 in first place, so this makes both allocations point
        // to it.
        QTest::newRow("invoice twice") << Change([](auto& c) { c.allocations[1].invoiceHeaderId = 501; }) << false;
        // A warrant may pay one invoice only. The code is in lower case here, and in the next row
        // it has a leading blank, so the comparison must ignore both.
        QTest::newRow("warrant against two invoices") << one("50", "war") << false;
        QTest::newRow("purchase voucher against two invoices") << one("50", " PCH") << false;
        // The same tender passes once a single invoice is left: 50 fits within its balance of 60.
        QTest::newRow("warrant against one invoice") << Change([one](auto& c) {
            one("50", "war")(c);
            c.allocations = {c.allocations.front()};
        }) << true;
        // The limit is the sum of the invoice balances, 60 + 40 = 100. Paying exactly that much is
        // allowed, and one cent more in the next row is not.
        QTest::newRow("100.00 against 60.00 and 40.00") << one("100") << true;
        QTest::newRow("100.01 against 60.00 and 40.00") << one("100.01") << false;
    }

    void refusesACommandBeforeSending()
    {
        QFETCH(std::function<void(DebtorPaymentCommand&)>, change);
        QFETCH(bool, sent);
        DebtorPaymentWire wire;
        DebtorPaymentCommand command = DebtorPaymentWire::command();
        change(command);
        const QString outcome = outcomeOf(wire.gateway.postPayment(command));
        // Counting requests proves where the refusal came from: "invalid" has to be decided before
        // anything is sent. For the rows that are sent, the ERP's verdict is not checked.
        QCOMPARE(wire.count(Method::Post, payPath), sent ? 1 : 0);
        if (!sent) QCOMPARE(outcome, QStringLiteral("invalid"));
    }

    // "Rejected" is kept for answers that clearly say no payment was made. Whatever leaves doubt
    // becomes "unknown", since the money may have been booked. The posted column holds what the
    // simulator really did, which the gateway cannot see.
    void tellsARefusalFromAnUnknownOutcome_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<int>("posted");
        QTest::newRow("422") << "422"
                             << "rejected 422 Scripted failure with status 422." << 0;
        QTest::newRow("refused supervisor") << "supervisor"
                                            << "rejected 403 The code does not authorise this function." << 0;
        // The HTTP status was 200, so it would say nothing about the refusal, and the failure
        // carries no status.
        QTest::newRow("success false") << "false"
                                       << "rejected - Not today." << 0;
        // This row and the next give the gateway the same 503, with 0 payments posted here and 1
        // there. As the answer does not tell them apart, neither may be reported as a refusal.
        QTest::newRow("503 before the commit") << "503"
                                               << "unknown" << 0;
        QTest::newRow("503 after the commit") << "commit 503"
                                              << "unknown" << 1;
        QTest::newRow("answer lost after the commit") << "drop"
                                                      << "unknown" << 1;
        QTest::newRow("no answer in time") << "slow"
                                           << "unknown" << 0;
        // The answer claims success but has no receipt to compare with the command, so it does not
        // prove that this payment was booked.
        QTest::newRow("duplicate answer without a receipt") << "duplicate"
                                                            << "unknown" << 0;
        // The payment is booked while the receipt disagrees about the amount. Calling it refused
        // would invite a second payment, and calling it done would pass on a wrong receipt.
        QTest::newRow("receipt of another amount") << "amount"
                                                   << "unknown" << 1;
        QTest::newRow("unreadable receipt") << "unreadable"
                                            << "unknown" << 1;
        QTest::newRow("answer not an object") << "text"
                                              << "unknown" << 0;
        QTest::newRow("allocation to an invoice not sent") << "stranger"
                                                           << "unknown" << 0;
        QTest::newRow("receipt of another shift") << "shift"
                                                  << "unknown" << 0;
        // A missing number is tolerated when posting, as long as the rest describes the payment.
        // loadReceipt is stricter and refuses a receipt without one.
        QTest::newRow("receipt without a payment number") << "no number"
                                                          << "ok" << 1;
    }

    void tellsARefusalFromAnUnknownOutcome()
    {
        QFETCH(QString, script);
        QFETCH(QString, outcome);
        QFETCH(int, posted);
        // The short receive limit is there for the slow row, where the answer comes after 3
        // seconds; with a longer limit than that the call would simply succeed or stall the test.
        DebtorPaymentWire wire(HttpTimeouts{.receive = std::chrono::milliseconds(500)});
        DebtorPaymentCommand command = DebtorPaymentWire::command();
        auto& faults = wire.erp.faults();
        auto& payments = wire.erp.debtorPayments();
        if (script == QLatin1String("422")) faults.push(Method::Post, payPath, ErpSimFault::respond(422));
        // No fault is queued here: the code is changed in the command and the simulator itself
        // refuses it.
        if (script == QLatin1String("supervisor")) command.authorisationCode = QStringLiteral("1111");
        if (script == QLatin1String("false"))
            answerNext(wire, Method::Post, payPath, R"({"success":false,"message":"Not today."})");
        if (script == QLatin1String("503")) faults.push(Method::Post, payPath, ErpSimFault::respond(503));
        if (script == QLatin1String("commit 503"))
            faults.push(Method::Post, payPath, ErpSimFault::commitThenRespond(503));
        if (script == QLatin1String("drop")) faults.push(Method::Post, payPath, ErpSimFault::commitThenDrop());
        if (script == QLatin1String("slow"))
            faults.push(Method::Post, payPath, ErpSimFault::delayThenRespond(std::chrono::seconds(3), 200));
        if (script == QLatin1String("duplicate")) faults.push(Method::Post, payPath, ErpSimFault::duplicateSuccess());
        // The scripted quirks alter only the receipt. The payment is still posted, which is why
        // these rows expect a count of 1.
        if (script == QLatin1String("amount")) payments.scriptNextReceipt(ErpSimReceiptQuirk::differentAmount);
        if (script == QLatin1String("unreadable")) payments.scriptNextReceipt(ErpSimReceiptQuirk::unreadable);
        if (script == QLatin1String("no number")) payments.scriptNextReceipt(ErpSimReceiptQuirk::withoutPaymentNumber);
        // The raw string includes the quotes, so the body is valid JSON, but a string where an
        // object is expected.
        if (script == QLatin1String("text")) answerNext(wire, Method::Post, payPath, R"("Posted.")");
        if (script == QLatin1String("stranger"))
            answerNext(wire, Method::Post, payPath, dumped(json{{"success", true}, {"receipt", postedReceipt(999)}}));
        // The command was made in shift 7, so a receipt from shift 8 describes some other payment.
        if (script == QLatin1String("shift")) {
            json receipt = postedReceipt();
            receipt["shiftNo"] = "8";
            answerNext(wire, Method::Post, payPath, dumped(json{{"success", true}, {"receipt", receipt}}));
        }
        QCOMPARE(outcomeOf(wire.gateway.postPayment(command)), outcome);
        QCOMPARE(wire.erp.debtorPayments().postedCount(), posted);
        // One request, whatever the outcome: the gateway does not resend a payment on its own, not
        // even after a lost answer or a time-out.
        QCOMPARE(wire.count(Method::Post, payPath), 1);
    }

    // The counterpart of the "stranger" and "shift" rows above: the same canned receipt is
    // accepted when nothing in it is changed, so those rows fail because of the one field they
    // alter.
    void acceptsACannedReceiptOfThePayment()
    {
        DebtorPaymentWire wire;
        answerNext(wire, Method::Post, payPath, dumped(json{{"success", true}, {"receipt", postedReceipt()}}));
        const DebtorPaymentReceipt receipt = await(wire.gateway.postPayment(DebtorPaymentWire::command()));
        QCOMPARE(receipt.number(), QStringLiteral("DP-77"));
    }

    // An empty answer column means that nothing is queued and the simulator gives its own
    // currency.
    void readsTheDefaultCurrency_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("the ERP's") << QString() << "ok";
        // Identifier and rate may come as text, and the blanks around the code are trimmed.
        QTest::newRow("rate as text") << R"({"currency":{"id":"2","code":" USD ","forexRate":"18.25"}})"
                                      << "ok";
        // A rate of 0 can be read as a number and is refused afterwards as a currency. A missing
        // rate, two rows down, already fails while the amount is read, hence the different
        // message.
        QTest::newRow("rate 0") << R"({"currency":{"id":1,"code":"ZAR","forexRate":0}})"
                                << "format Invalid default currency.";
        QTest::newRow("code empty") << R"({"currency":{"id":1,"code":" ","forexRate":1}})"
                                    << "format Invalid default currency.";
        QTest::newRow("rate missing") << R"({"currency":{"id":1,"code":"ZAR"}})"
                                      << "format Invalid amount.";
        QTest::newRow("id 0") << R"({"currency":{"id":0,"code":"ZAR","forexRate":1}})"
                              << "format Invalid identifier.";
        QTest::newRow("no currency") << R"({"success":true})"
                                     << "format Expected an object.";
    }

    void readsTheDefaultCurrency()
    {
        QFETCH(QString, answer);
        QFETCH(QString, outcome);
        DebtorPaymentWire wire;
        if (!answer.isEmpty()) answerNext(wire, Method::Get, currencyPath, answer);
        QCOMPARE(outcomeOf(wire.gateway.loadDefaultCurrency()), outcome);
        // outcomeOf has thrown the value away, so the currency is read a second time to compare
        // its fields.
        if (answer.isEmpty()) {
            QCOMPARE(await(wire.gateway.loadDefaultCurrency()),
                     (DebtorPaymentCurrency{1, QStringLiteral("ZAR"), dec("1")}));
        }
        if (answer.contains(QLatin1String("USD"))) {
            // The first canned answer was used up by the call above; without a second one the
            // simulator would answer with its own currency.
            answerNext(wire, Method::Get, currencyPath, answer);
            QCOMPARE(await(wire.gateway.loadDefaultCurrency()),
                     (DebtorPaymentCurrency{2, QStringLiteral("USD"), dec("18.25")}));
        }
    }

    // A read changes nothing at the ERP, so there is no "unknown" here. An answer that says no is
    // a rejection, even a 503, which for a payment would be in doubt; when no usable answer
    // arrives, the caller is told that it needs to be online.
    void readFailures_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("503") << "503"
                             << "rejected 503 Scripted failure with status 503.";
        // The title is null, so the message has to come from the detail.
        QTest::newRow("404 with a detail") << "404"
                                           << "rejected 404 Gone.";
        // A 408 is an answer with a status, yet it counts as a time-out and not as a refusal.
        QTest::newRow("408") << "408"
                             << "online needed";
        QTest::newRow("no answer") << "drop"
                                   << "online needed";
        QTest::newRow("time-out") << "slow"
                                  << "online needed";
        QTest::newRow("success false") << "false"
                                       << "rejected - Closed for the day.";
    }

    void readFailures()
    {
        QFETCH(QString, script);
        QFETCH(QString, outcome);
        // As with the payments, the limit is set well below the 3 seconds of the slow row.
        DebtorPaymentWire wire(HttpTimeouts{.receive = std::chrono::milliseconds(500)});
        auto& faults = wire.erp.faults();
        if (script == QLatin1String("503")) faults.push(Method::Get, currencyPath, ErpSimFault::respond(503));
        if (script == QLatin1String("404"))
            answerNext(wire, Method::Get, currencyPath, R"({"title":null,"detail":"Gone."})", 404);
        if (script == QLatin1String("408")) faults.push(Method::Get, currencyPath, ErpSimFault::respond(408));
        if (script == QLatin1String("drop")) {
            // The network stack resends a GET after a hang-up (three times in Qt 6.4): every attempt
            // hangs up.
            for (int i = 0; i < 10; ++i)
                wire.dropNext(Method::Get, currencyPath);
        }
        if (script == QLatin1String("slow"))
            faults.push(Method::Get, currencyPath, ErpSimFault::delayThenRespond(std::chrono::seconds(3), 200));
        if (script == QLatin1String("false"))
            answerNext(wire, Method::Get, currencyPath, R"({"success":false,"message":"Closed for the day."})");
        QCOMPARE(outcomeOf(wire.gateway.loadDefaultCurrency()), outcome);
    }

    void searchesDebtorsByText()
    {
        DebtorPaymentWire wire;
        const QList<LocalCustomer> found = await(wire.gateway.searchDebtors(QStringLiteral("  nkosi ")));
        // The text is trimmed before it is put into the query.
        QCOMPARE(wire.lastQuery(Method::Get, searchPath), QStringLiteral("q=nkosi&pageSize=100"));
        QCOMPARE(found.size(), 1); // the cash customer Nkosinathi is no debtor
        const LocalCustomer& debtor = found.front();
        QCOMPARE(debtor.id, qint64(12));
        QCOMPARE(debtor.customerNo, QStringLiteral("D000012"));
        // Each name is cut to its first letter and three stars, so the full name does not reach
        // the list on the screen.
        QCOMPARE(debtor.displayName, QStringLiteral("A*** N***"));
        QCOMPARE(debtor.type, QStringLiteral("DEBTOR"));
        QCOMPARE(debtor.balance, dec("100"));
        QCOMPARE(debtor.creditLimit, dec("5000"));
        QCOMPARE(debtor.phone, QStringLiteral("+27 11 555 0302"));

        // Text of blanks only gives an empty list without asking the ERP, so the count below stays
        // at the 1 request made above.
        QVERIFY(await(wire.gateway.searchDebtors(QStringLiteral("   "))).isEmpty());
        QCOMPARE(wire.count(Method::Get, searchPath), 1);
    }

    // The item column holds the JSON fields that follow id and customerNo. The names column is
    // first name, surname, company and flags joined by bars, so "M***|||" is a first name with the
    // other three empty.
    void masksTheNamesOfDebtorsFound_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("names");
        QTest::newRow("first name") << R"("firstName":"maria")"
                                    << "M***"
                                    << "M***|||";
        // A plain company name is shown unmasked and goes before the person's name in the display.
        // The surname is still masked in its own field.
        QTest::newRow("company shown as it is") << R"("company":"Karoo","surname":"nkosi")"
                                                << "Karoo"
                                                << "|N***|Karoo|";
        // When the value has three parts between bars, the letter comes from the middle part, in
        // upper case: x gives X***.
        QTest::newRow("masked through the middle part") << R"("surname":"H1|x|rest")"
                                                        << "X***"
                                                        << "|X***||";
        // With only two parts there is no middle part that is closed off, so not even a first
        // letter is shown.
        QTest::newRow("two parts reveal nothing") << R"("surname":"H1|x")"
                                                  << "***"
                                                  << "|***||";
        QTest::newRow("masked company") << R"("company":"H1|acme|z")"
                                        << "A***"
                                        << "||A***|";
        // The middle name has no place in the fields compared here and shows up only in the
        // display name.
        QTest::newRow("middle name only in the display") << R"("firstName":"ann","middleName":"bea","surname":"cole")"
                                                         << "A*** B*** C***"
                                                         << "A***|C***||";
        // Empty and blank names count as missing, and the customer number takes their place, so a
        // row in the list is not left without a label.
        QTest::newRow("nothing but the number") << R"("company":"","firstName":" ")"
                                                << "D9"
                                                << "|||";
        // The number 1 is not accepted for true: withoutVat stays off while cashOnly is set.
        QTest::newRow("flags only as true") << R"("withoutVat":1,"cashOnly":true)"
                                            << "D9"
                                            << "|||cash only";
    }

    void masksTheNamesOfDebtorsFound()
    {
        QFETCH(QString, item);
        QFETCH(QString, display);
        QFETCH(QString, names);
        DebtorPaymentWire wire;
        answerNext(wire, Method::Get, searchPath,
                   QStringLiteral(R"({"items":[{"id":"9","customerNo":"D9",%1}]})").arg(item));
        const QList<LocalCustomer> found = await(wire.gateway.searchDebtors(QStringLiteral("x")));
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.front().displayName, display);
        const QString flags = QString(found.front().withoutVat ? QStringLiteral("without VAT") : QString()) +
                              (found.front().cashOnly ? QStringLiteral("cash only") : QString());
        QCOMPARE(QStringList({found.front().firstName, found.front().surname, found.front().company, flags})
                     .join(QLatin1Char('|')),
                 names);
        // None of the canned items has a balance, and a missing one reads as 0 instead of failing
        // the search.
        QCOMPARE(found.front().balance, dec("0"));
    }

    void listsUnpaidInvoices()
    {
        DebtorPaymentWire wire;
        const QList<DebtorInvoiceSummary> invoices = await(wire.gateway.loadDebtorInvoices(12));
        QCOMPARE(invoices.size(), 2);
        QCOMPARE(invoices[0].invoiceHeaderId, qint64(501));
        QCOMPARE(invoices[0].invoiceNo, QStringLiteral("INVRB0000501"));
        QCOMPARE(invoices[0].balance, dec("60"));
        QCOMPARE(invoices[0].branchId, std::optional<qint64>(3));
        QCOMPARE(invoices[0].invoiceDate, QDateTime(QDate(2026, 11, 20), QTime(10, 15)));
        QCOMPARE(invoices[1].invoiceNo, QStringLiteral("INVRB0000502"));

        const QString path = QStringLiteral("/api/office/debtor-payments/customers/12/unpaid-invoices");
        answerNext(
            wire, Method::Get, path,
            R"({"items":[{"invoiceHeaderId":5,"invoiceNo":"I","invoiceDate":"2026-11-20T08:00:00Z","balance":"1","totalAt":"2","branchId":"x"}]})");
        // A branch that cannot be read is left empty and the invoice is kept, whereas an
        // unreadable total, checked next, fails the whole list.
        QCOMPARE(await(wire.gateway.loadDebtorInvoices(12)).front().branchId, std::optional<qint64>());
        answerNext(
            wire, Method::Get, path,
            R"({"items":[{"invoiceHeaderId":5,"invoiceNo":"I","invoiceDate":"2026-11-20","balance":"1","totalAt":"n/a"}]})");
        QCOMPARE(outcomeOf(wire.gateway.loadDebtorInvoices(12)), QStringLiteral("format Invalid amount."));
        // One entry that is not an object fails the call; it is not skipped, as that would hide a
        // debt from the list.
        answerNext(wire, Method::Get, path, R"({"items":[1]})");
        QCOMPARE(outcomeOf(wire.gateway.loadDebtorInvoices(12)), QStringLiteral("format Expected an object."));
        answerNext(wire, Method::Get, path, R"({"items":{}})");
        QCOMPARE(outcomeOf(wire.gateway.loadDebtorInvoices(12)), QStringLiteral("format Expected a list."));

        // From here on the arguments themselves are unusable. The request count is taken first,
        // and it must not have moved after the four calls.
        const int asked = wire.requests();
        QCOMPARE(outcomeOf(wire.gateway.loadDebtorInvoices(0)), QStringLiteral("invalid"));
        QCOMPARE(outcomeOf(wire.gateway.loadPaymentHistory(0)), QStringLiteral("invalid"));
        QCOMPARE(outcomeOf(wire.gateway.loadReceipt(12, QStringLiteral("  "))), QStringLiteral("invalid"));
        QCOMPARE(outcomeOf(wire.gateway.readInvoiceBalance(QStringLiteral(" "))), QStringLiteral("invalid"));
        QCOMPARE(wire.requests(), asked);
    }

    // The change is a JSON merge patch on the canned receipt, so an empty object leaves it as it
    // is.
    void loadsOnlyTheReceiptAskedFor_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("the one asked for") << R"({})"
                                           << "ok";
        QTest::newRow("another customer") << R"({"customerId":13})"
                                          << "rejected - Receipt identity mismatch.";
        QTest::newRow("another number") << R"({"paymentNumber":"DP-78"})"
                                        << "rejected - Receipt identity mismatch.";
        // In a merge patch null removes the key, so the receipt arrives with no paymentNumber at
        // all.
        QTest::newRow("no number") << R"({"paymentNumber":null})"
                                   << "rejected - Receipt identity mismatch.";
        // 12.0 equals the customer asked for, but an identifier has to be a JSON integer. It
        // therefore fails while being read, before the identities are compared.
        QTest::newRow("customer as a real number") << R"({"customerId":12.0})"
                                                   << "format Expected positive identifier.";
    }

    void loadsOnlyTheReceiptAskedFor()
    {
        QFETCH(QString, change);
        QFETCH(QString, outcome);
        DebtorPaymentWire wire;
        json receipt = postedReceipt();
        receipt.merge_patch(json::parse(change.toStdString()));
        // The path has the number without blanks while the call below passes it with them, so the
        // canned answer is only met if the gateway trims it.
        const QString path = QStringLiteral("/api/office/debtor-payments/customers/12/payments/DP-77/receipt");
        answerNext(wire, Method::Get, path, dumped(json{{"receipt", receipt}}));
        QCOMPARE(outcomeOf(wire.gateway.loadReceipt(12, QStringLiteral(" DP-77 "))), outcome);
        QCOMPARE(wire.count(Method::Get, path), 1);
    }

    // An empty answer column leaves the verdict to the simulator, and an empty sent column means
    // that no request may go out.
    void checksTheSupervisor_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("outcome");
        // What follows the comma is replaced by the function number for debtor payments, so a
        // caller cannot have the code checked for another function: "4826,7" goes out as
        // "4826,39".
        QTest::newRow("function replaced") << "4826,7" << QString() << "4826,39"
                                           << "ok";
        QTest::newRow("trimmed") << " 4826 " << QString() << "4826,39"
                                 << "ok";
        QTest::newRow("not for payments") << "1111" << QString() << "1111,39"
                                          << "rejected 403 The code does not authorise this function.";
        QTest::newRow("starting with a comma") << ",4826" << QString() << QString() << "invalid";
        // Here the refusal keeps the status 200, unlike a payment or a read answered with success
        // false, which carries none.
        QTest::newRow("success false") << "4826"
                                       << R"({"success":false,"message":"No."})"
                                       << "4826,39"
                                       << "rejected 200 No.";
        // Only a real true counts as success. As this answer has no message, its whole body
        // becomes the text of the refusal.
        QTest::newRow("success as 1") << "4826"
                                      << R"({"success":1})"
                                      << "4826,39"
                                      << R"(rejected 200 {"success":1})";
        QTest::newRow("not an object") << "4826"
                                       << R"("OK")"
                                       << "4826,39"
                                       << "format Expected an object.";
    }

    void checksTheSupervisor()
    {
        QFETCH(QString, code);
        QFETCH(QString, answer);
        QFETCH(QString, sent);
        QFETCH(QString, outcome);
        DebtorPaymentWire wire;
        if (!answer.isEmpty()) answerNext(wire, Method::Post, authorisePath, answer);
        QCOMPARE(outcomeOf(wire.gateway.authorise(code)), outcome);
        if (sent.isEmpty()) {
            QCOMPARE(wire.count(Method::Post, authorisePath), 0);
        } else {
            // The whole body is compared, so the request may carry nothing besides the code.
            QCOMPARE(dumped(wire.lastBody(Method::Post, authorisePath)),
                     QStringLiteral(R"({"authCode":"%1"})").arg(sent));
        }
    }

    void readsAnInvoiceBalance_data()
    {
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("outcome");
        const QString invalid = QStringLiteral("rejected - Invalid invoice balance snapshot.");
        // Key names are matched without regard to case or underscores, numbers may come as text,
        // and inv-1 counts as the INV-1 asked for.
        QTest::newRow("loose keys")
            << R"({"ID":5,"invoice_no":"inv-1","BALANCE":"12.5","Paid":false,"branch_id":3,"customerId":"12"})"
            << "ok";
        // The paid flag has to be a real boolean: a 1 makes the snapshot invalid even though the
        // balance of 0 would fit it.
        QTest::newRow("paid as 1")
            << R"({"id":5,"invoiceNo":"INV-1","balance":0,"paid":1,"branchId":3,"customerId":12})" << invalid;
        QTest::newRow("another invoice")
            << R"({"id":5,"invoiceNo":"INV-2","balance":0,"paid":true,"branchId":3,"customerId":12})" << invalid;
        QTest::newRow("negative balance")
            << R"({"id":5,"invoiceNo":"INV-1","balance":-1,"paid":false,"branchId":3,"customerId":12})" << invalid;
        // A missing field is reported as a format error, while values that are readable but make
        // no sense give the "invalid snapshot" refusal.
        QTest::newRow("no branch") << R"({"id":5,"invoiceNo":"INV-1","balance":0,"paid":true,"customerId":12})"
                                   << "format Invalid identifier.";
        // Branch and customer are missing here too, yet the error names the amount, so the balance
        // is read before them.
        QTest::newRow("unreadable balance") << R"({"id":5,"invoiceNo":"INV-1","balance":"-","paid":true})"
                                            << "format Invalid amount.";
    }

    void readsAnInvoiceBalance()
    {
        QFETCH(QString, header);
        QFETCH(QString, outcome);
        DebtorPaymentWire wire;
        answerNext(wire, Method::Get, balancePath, QStringLiteral(R"({"success":true,"header":%1})").arg(header));
        QCOMPARE(outcomeOf(wire.gateway.readInvoiceBalance(QStringLiteral("INV-1"))), outcome);
        if (outcome == QLatin1String("ok")) {
            // Queued again because the call above has used up the first answer.
            answerNext(wire, Method::Get, balancePath, QStringLiteral(R"({"success":true,"header":%1})").arg(header));
            // The result keeps the invoice number as the ERP spelled it, not as it was asked for.
            QCOMPARE(await(wire.gateway.readInvoiceBalance(QStringLiteral("INV-1"))),
                     (DebtorInvoiceBalance{QStringLiteral("inv-1"), 3, 12, dec("12.5"), false}));
        }
    }
};

// The gateway needs an event loop for its network calls but no windows, so a core application is
// enough and the test runs without a display.
QTEST_GUILESS_MAIN(TestHttpDebtorPaymentGateway)
#include "tst_http_debtor_payment_gateway.moc"
