// The credit-note service and the customer creation client over the real shared ERP client,
// against erp-sim on loopback TLS: the answers the sale relies on, the ones it refuses, and the
// ERP refusing, failing, hanging up or answering too late.

#include "support/await.h"
#include "support/doubles/unavailable_credit_note_service.h"
#include "support/erp_sim_connection.h"

#include "erp-sim/erp_sim_routes.h"
#include "erp-sim/erp_simulator.h"
#include "erp-sim/sales/sales_state.h"
#include "erp-sim/sync/sync_state.h"
#include "features/sales/data/api/http_online_customer_creation.h"
#include "features/sales/domain/local_sales_exception.h"
#include "money/data/http_credit_note_service.h"

#include <QJsonObject>
#include <QtTest>

using namespace valtora;
using namespace std::chrono_literals;
using erpsim::Method;
using test::await;
using Json = nlohmann::ordered_json;

namespace {

// Faults are queued and journal entries looked up under this same constant, so a test cannot
// prepare one route and count requests on another.
const QString creditNotePath = erpsim::routes::creditNote;
const QString customersPath = erpsim::routes::nativePosCustomers;
// Kept in lower case because the tests compare the returned guid with it directly. One test sends
// it in capitals and still expects this form back.
const QString requestId = QStringLiteral("5b8e2f0c-1d3a-4c6e-9f71-2a4b6c8d0e1f");

// The three ways a credit note call can end here. The data tables hold it as int, so no metatype
// has to be declared for it, and -1 stays free to mean that none of the three was reached.
enum class Outcome { note, invalid, unavailable };

// Shortens only the receive time-out and leaves the other limits at their defaults. It has to stay
// well below the 4 s delay of the time-out case, or that answer would arrive in time and be read
// as a good note.
HttpTimeouts waitingOnce()
{
    HttpTimeouts timeouts;
    timeouts.receive = 1500ms; // the time-out case waits this long once
    return timeouts;
}

struct Wire : test::ErpSimConnection {
    Wire() : ErpSimConnection(waitingOnce()) {}
};

// The blanks around the first name and the e-mail are deliberate: the creation test expects both
// to reach the ERP trimmed. Fields not set here stay empty, which lets that test check that empty
// fields are sent too.
LocalCustomerDraft customerDraft()
{
    LocalCustomerDraft d;
    d.firstName = QStringLiteral("  Thandi ");
    d.surname = QStringLiteral("Mokoena");
    d.email = QStringLiteral("thandi@example.com ");
    d.cell = QStringLiteral("082 555 0101");
    d.withoutVat = true;
    return d;
}

} // namespace

// QtTest runs init() and cleanup() around each data row, so every row gets its own simulator
// connection. The checks that expect 0 requests or exactly 1 created customer depend on that fresh
// start.
class TestSalesErpGateways : public QObject {
    Q_OBJECT

    std::unique_ptr<Wire> wire;

    // Builds a new service over the current connection, so it may only be called between init()
    // and cleanup(). Used inside an await expression, the temporary service lives until the end of
    // that full expression and so outlasts the call it started.
    HttpCreditNoteService notes() { return HttpCreditNoteService(ErpApiClient(wire->client)); }
    // Each call gives a separate client. Two creations in one test therefore share nothing on this
    // side but the connection, and a repeated request must be recognised by its id.
    HttpOnlineCustomerCreation creation() { return HttpOnlineCustomerCreation(ErpApiClient(wire->client)); }

private slots:
    void init() { wire = std::make_unique<Wire>(); }
    void cleanup() { wire.reset(); }

    // ---- credit notes ----

    void creditNoteAnswers_data()
    {
        QTest::addColumn<QByteArray>("note"); // the stored "creditNote" object, or empty for none
        // readBalance and lookup judge the same stored note differently: a used or emptied note
        // can still have its balance read, but lookup refuses it because nothing can be spent from
        // it.
        QTest::addColumn<int>("balanceOutcome");
        QTest::addColumn<int>("lookupOutcome");
        // clang-format off
        QTest::newRow("spendable") << QByteArray(R"({"id":3,"credNoteNumber":"CN-1","amount":"100.00","balance":75.5,"invoiceNo":" INV7 "})")
                                   << int(Outcome::note) << int(Outcome::note);
        // Id, amount and balance may come as text or as numbers. The text "true" does not mark the
        // note as used, so lookup still answers it; compare the next row, where a JSON true does.
        QTest::newRow("id as text, used as text") << QByteArray(R"({"id":"3","credNoteNumber":"CN-1","amount":100,"balance":"50","used":"true"})")
                                                  << int(Outcome::note) << int(Outcome::note);
        QTest::newRow("used") << QByteArray(R"({"id":3,"credNoteNumber":"CN-1","amount":100,"balance":50,"used":true})")
                              << int(Outcome::note) << int(Outcome::invalid);
        // Zero is the boundary: a balance of 0 is a valid reading but leaves nothing to spend,
        // while the -1 of the next row is refused by both calls.
        QTest::newRow("balance 0") << QByteArray(R"({"id":3,"credNoteNumber":"CN-1","amount":100,"balance":0})")
                                   << int(Outcome::note) << int(Outcome::invalid);
        QTest::newRow("balance -1") << QByteArray(R"({"id":3,"credNoteNumber":"CN-1","amount":100,"balance":-1})")
                                    << int(Outcome::invalid) << int(Outcome::invalid);
        // "12,50" is no decimal number, so the answer as a whole is unreadable. That counts as the
        // service being unavailable, not as the cashier having entered an invalid note.
        QTest::newRow("amount with a comma") << QByteArray(R"({"id":3,"credNoteNumber":"CN-1","amount":"12,50","balance":5})")
                                             << int(Outcome::unavailable) << int(Outcome::unavailable);
        QTest::newRow("no id") << QByteArray(R"({"credNoteNumber":"CN-1","amount":1,"balance":1})")
                               << int(Outcome::unavailable) << int(Outcome::unavailable);
        // Nothing is stored for this row, so the simulator does not know the number, and both
        // calls report it as invalid.
        QTest::newRow("unknown number") << QByteArray() << int(Outcome::invalid) << int(Outcome::invalid);
        // clang-format on
    }

    void creditNoteAnswers()
    {
        QFETCH(QByteArray, note);
        QFETCH(int, balanceOutcome);
        QFETCH(int, lookupOutcome);
        // An empty byte array is the table's sign for no note. It must not be parsed and stored as
        // an empty object.
        if (!note.isEmpty()) wire->erp.sales().putCreditNote(QJsonDocument::fromJson(note).object());
        HttpCreditNoteService service = notes();
        // Turns the end of either call into one number for the table. An exception of another type
        // is not caught here and fails the test.
        const auto outcome = [&](bool lookup) {
            try {
                const ValidatedCreditNote read = await(lookup ? service.lookup(QStringLiteral(" cn-1 "))
                                                              : service.readBalance(QStringLiteral(" cn-1 ")));
                // A note under another number gives -1, which no row expects, so the comparison
                // below fails. QCOMPARE itself cannot stand here, since it returns without a value
                // and this lambda returns an int.
                if (read.number != QStringLiteral("CN-1")) return -1;
                return int(Outcome::note);
            } catch (const InvalidCreditNoteException&) {
                return int(Outcome::invalid);
            } catch (const CreditNoteUnavailableException&) {
                return int(Outcome::unavailable);
            }
        };
        QCOMPARE(outcome(false), balanceOutcome);
        QCOMPARE(outcome(true), lookupOutcome);
        // The lookup ran second, so the last journal entry is its request. The query holds "cn-1":
        // the blanks typed around the number are removed, but its case is sent as typed.
        const auto last = wire->erp.journal().entries(Method::Get, creditNotePath).last();
        QCOMPARE(QUrlQuery(last.query).queryItemValue(QStringLiteral("credNoteNumber")), QStringLiteral("cn-1"));
    }

    void creditNoteIsReadExactly()
    {
        // Mixes the forms a value can take: the amount as text, the balance as a JSON number, and
        // blanks around both the note number and the invoice number.
        wire->erp.sales().putCreditNote(
            QJsonDocument::fromJson(
                R"({"id":3,"credNoteNumber":" CN-1 ","amount":"100.10","balance":0.3,"used":"true","invoiceNo":" INV7 "})")
                .object());
        const ValidatedCreditNote note = await(notes().lookup(QStringLiteral("CN-1")));
        // The balance must equal the decimal 0.3 exactly, with no trace of a binary fraction, and
        // "100.10" must equal 100.1. The outer parentheses keep the macro from splitting the
        // braced list at its commas.
        QCOMPARE(note, (ValidatedCreditNote{QStringLiteral("CN-1"), *Decimal::parse("100.1"), *Decimal::parse("0.3"),
                                            false, QStringLiteral("INV7")}));
    }

    void blankNumberAsksNobody()
    {
        QVERIFY_THROWS_EXCEPTION(InvalidCreditNoteException, await(notes().lookup(QStringLiteral("   "))));
        // The exception alone would not show where the refusal happened. The empty journal proves
        // that a number of blanks only is stopped before a request goes out.
        QCOMPARE(wire->erp.journal().count(Method::Get, creditNotePath), 0);
    }

    void creditNoteFailures_data()
    {
        QTest::addColumn<int>("fault"); // 0 status 400, 1 status 404, 2 status 500, 3 success false,
                                        // 4 hang-up, 5 too late, 6 not JSON
        QTest::addColumn<int>("expected");
        // The rows draw the line between the two failures: 400, 404 and a success flag of false
        // speak about the note itself, while a 500, a lost connection, a late answer or unreadable
        // text say nothing about it.
        QTest::newRow("400") << 0 << int(Outcome::invalid);
        QTest::newRow("404") << 1 << int(Outcome::invalid);
        QTest::newRow("500") << 2 << int(Outcome::unavailable);
        QTest::newRow("success false") << 3 << int(Outcome::invalid);
        QTest::newRow("hang-up") << 4 << int(Outcome::unavailable);
        QTest::newRow("time-out") << 5 << int(Outcome::unavailable);
        QTest::newRow("not JSON") << 6 << int(Outcome::unavailable);
    }

    void creditNoteFailures()
    {
        QFETCH(int, fault);
        QFETCH(int, expected);
        // A spendable note is stored first, so without the fault the lookup would succeed and any
        // other outcome comes from the fault.
        wire->erp.sales().putCreditNote(
            QJsonObject{{"id", 1}, {"credNoteNumber", "CN-1"}, {"amount", 10}, {"balance", 10}});
        auto& faults = wire->erp.faults();
        switch (fault) {
        case 0:
            faults.push(Method::Get, creditNotePath, erpsim::ErpSimFault::respond(400));
            break;
        case 1:
            faults.push(Method::Get, creditNotePath, erpsim::ErpSimFault::respond(404));
            break;
        case 2:
            faults.push(Method::Get, creditNotePath, erpsim::ErpSimFault::respond(500));
            break;
        case 3:
            // The answer still carries a creditNote object, so the false flag has to decide before
            // the object is read.
            wire->answerNext(Method::Get, creditNotePath, R"({"success":false,"creditNote":{"id":1}})");
            break;
        case 4:
            // The network stack resends an idempotent GET after a hang-up (three times in Qt 6.4): every
            // attempt hangs up.
            for (int i = 0; i < 10; ++i)
                faults.push(Method::Get, creditNotePath, erpsim::ErpSimFault::closeWithoutAnswer());
            break;
        case 5:
            // The 4 s delay outlasts the 1500 ms receive time-out set in waitingOnce().
            faults.push(Method::Get, creditNotePath, erpsim::ErpSimFault::delayBy(4s));
            break;
        case 6:
            wire->answerNext(Method::Get, creditNotePath, "<html>gateway</html>");
            break;
        }
        // Matches no expected value, so a path that sets no outcome cannot pass by accident.
        int outcome = -1;
        try {
            await(notes().lookup(QStringLiteral("CN-1")));
            outcome = int(Outcome::note);
        } catch (const InvalidCreditNoteException&) {
            outcome = int(Outcome::invalid);
        } catch (const CreditNoteUnavailableException&) {
            outcome = int(Outcome::unavailable);
        }
        QCOMPARE(outcome, expected);
    }

    void unavailableServiceAlwaysFails()
    {
        UnavailableCreditNoteService service;
        QVERIFY_THROWS_EXCEPTION(CreditNoteUnavailableException, await(service.lookup(QStringLiteral("CN-1"))));
    }

    // ---- customer creation ----

    void creationReachesTheErpOnceAndSynchronisesDown()
    {
        // The id goes out in capitals and must come back in lower case, the form in which it is
        // stored and compared.
        const CreatedCustomerIdentity first = await(creation().create(customerDraft(), requestId.toUpper()));
        QCOMPARE(first.guidCustomer, requestId);
        QVERIFY(first.id > 0);
        QVERIFY(!first.customerNo.isEmpty());
        // ordered_json keeps the keys in the order they were sent, which the comparison of the key
        // list below relies on.
        const auto body =
            Json::parse(wire->erp.journal().entries(Method::Post, customersPath).last().body.toStdString());
        QStringList keys;
        for (const auto& item : body.items())
            keys.append(QString::fromStdString(item.key()));
        // Checks names, order and completeness at once: all 15 keys are sent, although the draft
        // fills only five of the fields.
        QCOMPARE(keys, (QStringList{"requestId", "firstName", "surname", "company", "email", "cell", "address", "city",
                                    "state", "country", "postalCode", "phone", "vatNo", "crn", "withoutVat"}));
        QCOMPARE(body["firstName"], Json("Thandi"));
        QCOMPARE(body["email"], Json("thandi@example.com"));
        QCOMPARE(body["withoutVat"], Json(true));

        // The same request id again is the same customer: the ERP creates nothing new.
        const CreatedCustomerIdentity again = await(creation().create(customerDraft(), requestId));
        // The id was in capitals the first time and is in lower case now, so the two requests
        // match only if case plays no part.
        QCOMPARE(again, first);
        QCOMPARE(wire->erp.sales().createdCustomers(), 1);
        // The new customer must also appear among the rows that synchronisation hands out, filed
        // under its guid, since that is how it comes down to a terminal.
        const auto row = wire->erp.sync().row(QStringLiteral("customer"), requestId);
        QVERIFY(row);
        QCOMPARE(row->payload.value(QStringLiteral("surname")).toString(), QStringLiteral("Mokoena"));
    }

    void creationAnswers_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("failure"); // -1 accepted, else OnlineCustomerCreationFailure
        const int invalid = int(OnlineCustomerCreationFailure::invalidResponse);
        const int rejected = int(OnlineCustomerCreationFailure::rejected);
        // clang-format off
        QTest::newRow("guid in capitals") << QByteArray(R"({"Success":true,"ID":77,"CustomerNo":" N77 ","GuidCustomer":"5B8E2F0C-1D3A-4C6E-9F71-2A4B6C8D0E1F"})") << 200 << -1;
        // Differs from the requested id in the last digit only (0e10 against 0e1f). An otherwise
        // good answer about another customer must not be taken.
        QTest::newRow("another guid") << QByteArray(R"({"success":true,"id":77,"customerno":"N77","guidcustomer":"5b8e2f0c-1d3a-4c6e-9f71-2a4b6c8d0e10"})") << 200 << invalid;
        QTest::newRow("id 0") << QByteArray(R"({"success":true,"id":0,"customerno":"N77","guidcustomer":"5b8e2f0c-1d3a-4c6e-9f71-2a4b6c8d0e1f"})") << 200 << invalid;
        // A fraction is refused and not cut down to 12, which would name a different customer.
        QTest::newRow("id 12.5") << QByteArray(R"({"success":true,"id":12.5,"customerno":"N77","guidcustomer":"5b8e2f0c-1d3a-4c6e-9f71-2a4b6c8d0e1f"})") << 200 << invalid;
        // Stricter than the credit note, whose id may come as text: here the id has to be a JSON
        // number.
        QTest::newRow("id as text") << QByteArray(R"({"success":true,"id":"77","customerno":"N77","guidcustomer":"5b8e2f0c-1d3a-4c6e-9f71-2a4b6c8d0e1f"})") << 200 << invalid;
        QTest::newRow("blank customer number") << QByteArray(R"({"success":true,"id":77,"customerno":"  ","guidcustomer":"5b8e2f0c-1d3a-4c6e-9f71-2a4b6c8d0e1f"})") << 200 << invalid;
        // The success flag outranks the keys. The ERP has refused, so this is a rejection and not
        // a malformed answer.
        QTest::newRow("success false, keys good") << QByteArray(R"({"success":false,"id":77,"customerno":"N77","guidcustomer":"5b8e2f0c-1d3a-4c6e-9f71-2a4b6c8d0e1f"})") << 200 << rejected;
        QTest::newRow("not an object") << QByteArray(R"([1])") << 200 << invalid;
        QTest::newRow("refused") << QByteArray(R"({"success":false,"message":"Duplicate e-mail."})") << 422 << rejected;
        // clang-format on
    }

    void creationAnswers()
    {
        QFETCH(QByteArray, answer);
        QFETCH(int, status);
        QFETCH(int, failure);
        wire->answerNext(Method::Post, customersPath, answer, status);
        try {
            const CreatedCustomerIdentity identity = await(creation().create(customerDraft(), requestId));
            // Reached only when no exception came, so it fails each row that expected a failure.
            QCOMPARE(failure, -1);
            // For the row with the capitals, " N77 " must arrive trimmed and the guid in lower
            // case, equal to the id that was asked for.
            QCOMPARE(identity, (CreatedCustomerIdentity{77, QStringLiteral("N77"), requestId}));
        } catch (const OnlineCustomerCreationException& e) {
            QCOMPARE(int(e.failure()), failure);
        }
    }

    void noAnswerIsUnavailable()
    {
        // A single hang-up is pushed, where the credit note case pushes ten: that one covers the
        // resending of an idempotent GET, and this request is a POST.
        wire->erp.faults().push(Method::Post, customersPath, erpsim::ErpSimFault::closeWithoutAnswer());
        try {
            await(creation().create(customerDraft(), requestId));
            QFAIL("created without an answer");
        } catch (const OnlineCustomerCreationException& e) {
            QCOMPARE(e.failure(), OnlineCustomerCreationFailure::unavailable);
        }
    }

    void badInputIsRefusedBeforeSending_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("email");
        // An empty e-mail column means that the draft keeps its good address, so only the id can
        // be the cause of the refusal. The nil id is well formed and is refused all the same.
        QTest::newRow("nil id") << QStringLiteral("00000000-0000-0000-0000-000000000000") << QString();
        // The 32 hex digits are right but the hyphens are missing, so only the hyphenated form is
        // accepted.
        QTest::newRow("not a uuid") << QStringLiteral("5b8e2f0c1d3a4c6e9f712a4b6c8d0e1f") << QString();
        QTest::newRow("e-mail without point") << requestId << QStringLiteral("thandi@example");
    }

    void badInputIsRefusedBeforeSending()
    {
        QFETCH(QString, id);
        QFETCH(QString, email);
        LocalCustomerDraft d = customerDraft();
        if (!email.isEmpty()) d.email = email;
        QVERIFY_THROWS_EXCEPTION(InvalidCheckoutException, await(creation().create(d, id)));
        // No POST may have been recorded: a refusal after sending could leave a customer in the
        // ERP that the terminal knows nothing of.
        QCOMPARE(wire->erp.journal().count(Method::Post, customersPath), 0);
    }
};

QTEST_GUILESS_MAIN(TestSalesErpGateways)
#include "tst_sales_erp_gateways.moc"
