// The sales repository with the ERP's customer hooks: search, selection, creation with its pending
// request ids, and the retry of a customer that has not reached the terminal yet. The hooks here
// stand in for the ERP and synchronisation; the gateways are tested against erp-sim elsewhere.

#include "../engine/sales_database.h"
#include "support/await.h"

#include "features/sales/data/sales_customer_row.h"
#include "features/sales/data/sqlite_local_sales_repository.h"
#include "features/sales/domain/local_sales_exception.h"

#include <QtTest>

using namespace valtora;
using test::await;
using test::SalesDatabase;

namespace {

// What the stand-in ERP saw and what synchronisation will bring down.
struct FakeErp {
    // Not owned. init() points it at the database of the current test, and the hooks write through
    // it, so it must be set before one of them runs.
    SalesDatabase* db = nullptr;
    // One entry for each creation that reached the ERP, in order of arrival. The tests compare
    // entries by index to tell a repeated request from a new one.
    QStringList requestIds;
    QList<qint64> selections;
    // Does not advance by itself: repeated creations answer 900 and "N900" until a test sets
    // another id.
    qint64 nextId = 900;
    // The customer number the terminal will receive, else the one the ERP answered.
    QString arrivingCustomerNo;
    // When false, afterCreation() throws, but afterSelection() returns normally and stores
    // nothing. The repository thus meets both a failed run and one that brought no row.
    bool synchronises = true;
    std::vector<sqlite::Row> searchRows;

    // Replaces the row with the same id, so a customer can arrive a second time, also under a
    // corrected number. The name is fixed and does not follow the draft.
    void storeCustomer(qint64 id, const QString& customerNo, const QString& guid)
    {
        db->execute("INSERT OR REPLACE INTO customer (id, customer_no, first_name, surname, guid_customer, "
                    "sync_status) VALUES (?, ?, 'Thandi', 'Mokoena', ?, 'SYNCED')",
                    {static_cast<long long>(id), customerNo.toStdString(), guid.toStdString()});
    }
};

// Ignores the draft, records the id and answers with it in lower case. The arguments are taken by
// value because a coroutine copies them into its frame, while a reference could dangle once it is
// suspended.
QCoro::Task<CreatedCustomerIdentity> create(FakeErp* erp, LocalCustomerDraft, QString requestId)
{
    erp->requestIds.append(requestId);
    co_return CreatedCustomerIdentity{erp->nextId, QStringLiteral("N%1").arg(erp->nextId), requestId.toLower()};
}

QCoro::Task<> afterCreation(FakeErp* erp, TerminalRegistration, CreatedCustomerIdentity identity)
{
    if (!erp->synchronises) throw std::runtime_error("The synchronisation run failed.");
    // With arrivingCustomerNo set, the row has the right id and guid but another number than the
    // ERP answered, and the repository must not pass it off as the created customer.
    erp->storeCustomer(identity.id, erp->arrivingCustomerNo.isEmpty() ? identity.customerNo : erp->arrivingCustomerNo,
                       identity.guidCustomer);
    co_return;
}

QCoro::Task<std::vector<sqlite::Row>> search(FakeErp* erp, QString)
{
    co_return std::vector<sqlite::Row>(erp->searchRows);
}

QCoro::Task<> afterSelection(FakeErp* erp, TerminalRegistration, qint64 customerId)
{
    erp->selections.append(customerId);
    // The number is built from the id, 42 giving "C42", so a test has to choose its customer under
    // the matching number.
    if (erp->synchronises) erp->storeCustomer(customerId, QStringLiteral("C%1").arg(customerId), QStringLiteral("g"));
    co_return;
}

// The blanks around the first name and the passport number are there to be trimmed. A different
// surname is enough to make it the draft of another customer.
LocalCustomerDraft draft(const QString& surname = QStringLiteral("Mokoena"))
{
    LocalCustomerDraft d;
    d.firstName = QStringLiteral(" Thandi ");
    d.surname = surname;
    d.email = QStringLiteral("thandi@example.com");
    d.receiptPassportNumber = QStringLiteral(" A123 ");
    return d;
}

// Not reset by init(), so no generated id repeats within the run of this program.
int uuidCounter = 0;

} // namespace

class TestSalesOnlineCustomers : public QObject {
    Q_OBJECT

    std::unique_ptr<SalesDatabase> db;
    // Has no hooks and serves two ends: the hooked repository is derived from it, and the tests
    // use it to show what happens without an ERP.
    std::unique_ptr<SqliteLocalSalesRepository> plain;
    std::unique_ptr<SqliteLocalSalesRepository> repository;
    FakeErp erp;

private slots:
    void init()
    {
        db = std::make_unique<SalesDatabase>();
        // Clears the recorded calls by assignment, so the object keeps its address and the pointer
        // taken below stays good.
        erp = FakeErp{};
        erp.db = db.get();
        // Static, so that the clock outlives the repositories it is handed to.
        static const SystemClock clock;
        // Pads the counter to twelve digits: the first id ends in 000000000001. The fixed part
        // keeps the shape of a version 4 UUID.
        plain = std::make_unique<SqliteLocalSalesRepository>(db->database(), clock, [] {
            return QStringLiteral("00000000-0000-4000-8000-%1").arg(++uuidCounter, 12, 10, QLatin1Char('0'));
        });
        FakeErp* fake = &erp;
        // The hooks are given by position: create, after creation, search, after selection. The
        // lambdas are no coroutines themselves; they pass the pointer on as an argument, so a
        // suspended coroutine holds its own copy and does not depend on the lambda's captures.
        repository = plain->withOnlineCustomerCreation(OnlineCustomerHooks{
            [fake](LocalCustomerDraft d, QString id) { return create(fake, std::move(d), std::move(id)); },
            [fake](TerminalRegistration r, CreatedCustomerIdentity i) { return afterCreation(fake, r, i); },
            [fake](QString q) { return search(fake, std::move(q)); },
            [fake](TerminalRegistration r, qint64 id) { return afterSelection(fake, r, id); }});
    }

    void cleanup()
    {
        // Taken down in the reverse order of init(): the repositories go before the database they
        // work on.
        repository.reset();
        plain.reset();
        db.reset();
    }

    void searchAnswersTheErpsRowsMasked()
    {
        // Flags come as 0 or 1, the balance as a number and the credit limit as text, so the row
        // also tests the conversion of each form.
        erp.searchRows.push_back(sales_row::customerRowFromJson(nlohmann::ordered_json{{"id", 2},
                                                                                       {"customer_no", "D000001"},
                                                                                       {"first_name", "Andile"},
                                                                                       {"surname", "Nkosi"},
                                                                                       {"company", ""},
                                                                                       {"discount", 5},
                                                                                       {"type", "DEBTOR"},
                                                                                       {"balance", 3180.45},
                                                                                       {"credit_limit", "25000.00"},
                                                                                       {"without_vat", 0},
                                                                                       {"cash_only", 1}}));
        const auto found = await(repository->searchCustomers(QStringLiteral("  nkosi ")));
        QCOMPARE(found.size(), 1);
        // Only the first letter of each name is shown, Andile Nkosi becoming "A*** N***". The
        // number 3180.45 must still arrive as an exact decimal.
        QCOMPARE(found[0].displayName, QStringLiteral("A*** N***"));
        QCOMPARE(found[0].balance, *Decimal::parse("3180.45"));
        QCOMPARE(found[0].discountPercentage, *Decimal::parse("5"));
        QVERIFY(found[0].cashOnly);
        QVERIFY(found[0].isDebtor());
        // The plain repository has no search.
        QVERIFY_THROWS_EXCEPTION(CustomerLookupException, await(plain->searchCustomers(QStringLiteral("nkosi"))));
    }

    void selectionRefreshesThenReadsTheRow()
    {
        LocalCustomer chosen;
        chosen.id = 42;
        chosen.customerNo = QStringLiteral("C42");
        const LocalCustomer stored = await(repository->prepareCustomerForSale(chosen, SalesDatabase::registration()));
        // The table held no customer 42 before the call, so the answer below can only be the row
        // this hook stored. The hook must therefore run before the read.
        QCOMPARE(erp.selections, QList<qint64>{42});
        QCOMPARE(stored.firstName, QStringLiteral("T***"));
        erp.synchronises = false;
        // Another id is needed: 42 is already in the table and would be found even without
        // synchronisation.
        chosen.id = 43;
        chosen.customerNo = QStringLiteral("C43");
        try {
            await(repository->prepareCustomerForSale(chosen, SalesDatabase::registration()));
            QFAIL("an unsynchronised customer was answered");
        } catch (const CustomerLookupException& e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("The selected ERP customer was not synchronized."));
        }
    }

    void createdCustomerIsAnsweredAsStored()
    {
        const LocalCustomer created = await(repository->createCustomer(draft(), SalesDatabase::registration()));
        QCOMPARE(created.id, 900);
        QCOMPARE(created.customerNo, QStringLiteral("N900"));
        // storeCustomer() writes no passport number, so this value is carried over from the draft,
        // trimmed, and not read from the row.
        QCOMPARE(created.receiptPassportNumber, QStringLiteral("A123"));
        QCOMPARE(erp.requestIds.size(), 1);
    }

    void sameDraftSendsTheSameRequestIdUntilReadBack()
    {
        // The ERP answers the creation but the customer does not arrive, which leaves the request
        // id pending.
        erp.synchronises = false;
        QVERIFY_THROWS_EXCEPTION(CustomerCreationRefreshException,
                                 await(repository->createCustomer(draft(), SalesDatabase::registration())));
        LocalCustomerDraft typedAgain = draft();
        // Differs from the first draft only in the blanks around the name. Drafts are compared in
        // trimmed form, so this must count as the same one.
        typedAgain.firstName = QStringLiteral("Thandi");
        QVERIFY_THROWS_EXCEPTION(CustomerCreationRefreshException,
                                 await(repository->createCustomer(typedAgain, SalesDatabase::registration())));
        QCOMPARE(erp.requestIds.size(), 2);
        QCOMPARE(erp.requestIds[0], erp.requestIds[1]);
        // Another draft is another customer.
        QVERIFY_THROWS_EXCEPTION(
            CustomerCreationRefreshException,
            await(repository->createCustomer(draft(QStringLiteral("Dlamini")), SalesDatabase::registration())));
        QVERIFY(erp.requestIds[2] != erp.requestIds[0]);

        erp.synchronises = true;
        await(repository->createCustomer(draft(), SalesDatabase::registration()));
        // The other customer submitted in between did not displace the pending id of the first
        // draft. This call reads the customer back, which ends the pending state.
        QCOMPARE(erp.requestIds[3], erp.requestIds[0]);
        // Read back: a third submission of that draft is a new customer.
        erp.nextId = 901;
        await(repository->createCustomer(draft(), SalesDatabase::registration()));
        QVERIFY(erp.requestIds[4] != erp.requestIds[0]);
    }

    void retryWaitsAgainWithoutCreatingAgain()
    {
        // The row arrives as "OTHER" while the ERP answered "N900", so the read-back fails
        // although the synchronisation itself succeeded.
        erp.arrivingCustomerNo = QStringLiteral("OTHER");
        CustomerCreationRefreshException::Retry retry;
        try {
            await(repository->createCustomer(draft(), SalesDatabase::registration()));
            QFAIL("a customer with another number was answered");
        } catch (const CustomerCreationRefreshException& e) {
            retry = e.retry();
        }
        // The number is still wrong, so the retry fails as well. It must remain callable
        // afterwards, since the same object is used again below.
        QVERIFY_THROWS_EXCEPTION(CustomerCreationRefreshException, await(retry()));
        erp.arrivingCustomerNo.clear();
        const LocalCustomer created = await(retry());
        QCOMPARE(created.customerNo, QStringLiteral("N900"));
        // Three attempts, one request id: the retry repeats only the wait and the read, so it
        // cannot create the customer twice.
        QCOMPARE(erp.requestIds.size(), 1);
    }

    void invalidDraftOrMissingHooksAskNobody()
    {
        LocalCustomerDraft noName;
        QVERIFY_THROWS_EXCEPTION(InvalidCheckoutException,
                                 await(repository->createCustomer(noName, SalesDatabase::registration())));
        // The same draft without the company passes in the other tests, so the company with its
        // VAT number "41" is what gets refused.
        LocalCustomerDraft company = draft();
        company.company = QStringLiteral("Acme");
        company.vatNo = QStringLiteral("41");
        QVERIFY_THROWS_EXCEPTION(InvalidCheckoutException,
                                 await(repository->createCustomer(company, SalesDatabase::registration())));
        // Both refusals came before the create hook was called, so no request id was used up.
        QVERIFY(erp.requestIds.isEmpty());
        try {
            await(plain->createCustomer(draft(), SalesDatabase::registration()));
            QFAIL("the plain repository created a customer");
        } catch (const OnlineCustomerCreationException& e) {
            QCOMPARE(e.failure(), OnlineCustomerCreationFailure::unavailable);
        }
    }
};

QTEST_GUILESS_MAIN(TestSalesOnlineCustomers)
#include "tst_sales_online_customers.moc"
