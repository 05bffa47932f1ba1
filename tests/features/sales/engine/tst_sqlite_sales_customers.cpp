/*
 * Tests how the sales repository finds salespeople and how customers that were synchronised from
 * the ERP are read back from the local database, with their names masked. Salespeople go through
 * the repository itself, whereas customer reads go through a SalesOnlineCustomers built directly
 * on the same connection, because the plain repository has no ERP behind it. The last tests use
 * that lack: they check which calls report the ERP as unavailable and which are answered or
 * refused before the ERP would be needed.
 */
#include "sales_database.h"
#include "support/await.h"

#include "features/sales/data/sales_online_customers.h"
#include "features/sales/data/sqlite_local_sales_repository.h"
#include "features/sales/domain/local_sales_exception.h"
#include "features/sales/domain/online_customer_creation.h"
#include "support/decimal.h"

#include <QtTest>

using namespace valtora;
using test::SalesDatabase;
using test::dec;

// As init() and cleanup() also run around each data row, the fixed ids in the inserts cannot
// collide between rows.
class TestSqliteSalesCustomers : public QObject {
    Q_OBJECT

    std::unique_ptr<SalesDatabase> db;
    // Declared after db so that it is destroyed first; it works on the connection that db owns.
    std::unique_ptr<SqliteLocalSalesRepository> repository;

    // Looks up with the fixture's registration, whose branch is 10. That branch decides which
    // employees count as belonging to the terminal.
    LocalSalesperson find(const QString& loginName)
    {
        return test::await(repository->findSalesperson(loginName, SalesDatabase::registration()));
    }

private slots:
    void init()
    {
        db = std::make_unique<SalesDatabase>();
        repository = std::make_unique<SqliteLocalSalesRepository>(db->database());
    }

    void cleanup()
    {
        repository.reset();
        db.reset();
    }

    // ---- salespeople ----

    void salespersonLookup_data()
    {
        QTest::addColumn<QString>("employees"); // VALUES rows of (id, login_name, first_name, surname, discount,
                                                // enabled, branch_id, deleted_at)
        QTest::addColumn<QString>("loginName");
        // Real ids start at 1 in these rows, so 0 is free to stand for "must be refused".
        QTest::addColumn<qlonglong>("foundId"); // 0: InvalidSalespersonException
        // clang-format off

        QTest::newRow("same letter case") << "(1, 'anna', 'Anna', 'Seller', 5, 1, 10, NULL)" << "anna" << 1LL;
        QTest::newRow("other letter case") << "(1, 'anna', 'Anna', 'Seller', 5, 1, 10, NULL)" << "ANNA" << 1LL;
        QTest::newRow("blanks around the name") << "(1, 'anna', 'Anna', 'Seller', 5, 1, 10, NULL)" << "  anna\t" << 1LL;
        QTest::newRow("employee of no branch (null)") << "(1, 'anna', 'Anna', 'Seller', 5, 1, NULL, NULL)" << "Anna" << 1LL;
        // A branch_id of 0 means the same as NULL: the employee is tied to no branch and may sell
        // at this one. Branch 11 in the next row is a different branch and is refused.
        QTest::newRow("employee of no branch (0)") << "(1, 'anna', 'Anna', 'Seller', 5, 1, 0, NULL)" << "anna" << 1LL;
        QTest::newRow("employee of another branch") << "(1, 'anna', 'Anna', 'Seller', 5, 1, 11, NULL)" << "anna" << 0LL;
        QTest::newRow("disabled") << "(1, 'anna', 'Anna', 'Seller', 5, 0, 10, NULL)" << "anna" << 0LL;
        QTest::newRow("deleted") << "(1, 'anna', 'Anna', 'Seller', 5, 1, 10, 'x')" << "anna" << 0LL;
        // Both logins are equal once letter case is ignored, and both employees may sell here. The
        // lookup refuses to choose between them instead of taking the first.
        QTest::newRow("two such employees")
            << "(1, 'anna', 'Anna', 'Seller', 5, 1, 10, NULL), (2, 'ANNA', 'Anna', 'Other', 5, 1, NULL, NULL)" << "anna" << 0LL;
        // The same pair, but disabled employees are left out before the matches are counted, so
        // employee 1 is the only one left and is found.
        QTest::newRow("the other one disabled")
            << "(1, 'anna', 'Anna', 'Seller', 5, 1, 10, NULL), (2, 'ANNA', 'Anna', 'Other', 5, 0, NULL, NULL)" << "anna" << 1LL;
        // An employee with an empty login is stored on purpose: a blank input trims to the same
        // empty text, and it still must not find that employee.
        QTest::newRow("empty name") << "(1, '', 'Anna', 'Seller', 5, 1, 10, NULL)" << "  " << 0LL;
        // The whole login has to match; "ann" is only the beginning of "anna".
        QTest::newRow("unknown") << "(1, 'anna', 'Anna', 'Seller', 5, 1, 10, NULL)" << "ann" << 0LL;
        // clang-format on
    }

    void salespersonLookup()
    {
        QFETCH(QString, employees);
        QFETCH(QString, loginName);
        QFETCH(qlonglong, foundId);
        // The data row supplies complete VALUES tuples, so one row can insert one or two
        // employees. The order of its values must follow this column list.
        db->exec(
            ("INSERT INTO employee (id, login_name, first_name, surname, discount, enabled, branch_id, deleted_at) "
             "VALUES " +
             employees)
                .toStdString());
        if (foundId == 0) {
            QVERIFY_THROWS_EXCEPTION(InvalidSalespersonException, find(loginName));
        } else {
            QCOMPARE(find(loginName).id, qint64(foundId));
        }
    }

    void salespersonIsShownByNameElseByLogin()
    {
        // Employee 1 lacks a surname, and employee 2 has neither name, once as NULL and once as
        // blanks. The discount 'much' is text that cannot be read as a number.
        db->exec(R"sql(
INSERT INTO employee (id, login_name, first_name, surname, discount, enabled, branch_id) VALUES
  (1, ' anna ', ' Anna ', NULL, 7.5, 1, 10),
  (2, 'bob', NULL, '  ', 'much', 1, 10);
)sql");
        // The display name has no trailing blank where the surname is missing. The stored login '
        // anna ' is found by "ANNA", so blanks and letter case are ignored on the stored side as
        // well.
        QCOMPARE(find(QStringLiteral("ANNA")), (LocalSalesperson{.id = 1,
                                                                 .loginName = QStringLiteral("anna"),
                                                                 .displayName = QStringLiteral("Anna"),
                                                                 .discountLimit = dec("7.5")}));
        // Without any name the login is shown. The unreadable discount becomes a limit of zero, so
        // bad data grants no discount instead of failing the lookup.
        QCOMPARE(find(QStringLiteral("bob")), (LocalSalesperson{.id = 2,
                                                                .loginName = QStringLiteral("bob"),
                                                                .displayName = QStringLiteral("bob"),
                                                                .discountLimit = Decimal()}));
    }

    // ---- customers read back ----

    void synchronisedCustomerIsReadMasked()
    {
        // The reads of the customers reached through the ERP, on the same file.
        SalesStatements sql(db->database());
        // The two empty arguments leave out what the online calls would use; the reads below need
        // only the statements on the local database.
        SalesOnlineCustomers customers(sql, {}, {});
        // Customer 500 has nearly all columns filled, with numbers stored partly as text ('12.5',
        // '1000') and partly as a real (850.1). Customer 501 is nearly all NULL, to show the
        // defaults.
        db->exec(R"sql(
INSERT INTO customer (id, customer_no, first_name, surname, company, email, cell, phone, discount, without_vat, type,
                      cash_only, address, city, state, country, zip_code, vat_no, crn, balance, credit_limit,
                      guid_customer, sync_status)
VALUES (500, ' D500 ', 'H1|maria|x', 'lopez', NULL, ' maria@example.com ', '082', '011', '12.5', 1, ' debtor ', 1,
        '1 Main Rd', 'Cape Town', 'WC', 'ZA', '8001', 'V1', 'R1', 850.1, '1000', 'guid-500', 'SYNCED'),
       (501, 'C501', 'john', '  ', 'Acme Ltd', NULL, NULL, NULL, NULL, NULL, NULL, NULL,
        NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 'guid-501', 'SYNCED');
)sql");
        LocalCustomer expected;
        expected.id = 500;
        expected.customerNo = QStringLiteral("D500");
        // Only the first letter survives, in upper case, followed by three stars whatever the
        // length of the name. For the first name 'H1|maria|x' it is the middle part that is
        // masked, giving "M***"; the email and phone numbers are not masked.
        expected.displayName = QStringLiteral("M*** L***");
        expected.firstName = QStringLiteral("M***");
        expected.surname = QStringLiteral("L***");
        expected.email = QStringLiteral("maria@example.com");
        expected.cell = QStringLiteral("082");
        expected.phone = QStringLiteral("011");
        expected.discountPercentage = dec("12.5");
        expected.withoutVat = true;
        expected.type = QStringLiteral("debtor");
        expected.cashOnly = true;
        expected.address = QStringLiteral("1 Main Rd");
        expected.city = QStringLiteral("Cape Town");
        expected.state = QStringLiteral("WC");
        expected.country = QStringLiteral("ZA");
        expected.postalCode = QStringLiteral("8001");
        expected.vatNo = QStringLiteral("V1");
        expected.crn = QStringLiteral("R1");
        expected.balance = dec("850.1");
        expected.creditLimit = dec("1000");
        // Id and customer number are both given. The number is stored as ' D500 ', so it is
        // compared after trimming.
        const auto maria = customers.readSynchronisedCustomer(500, QStringLiteral("D500"));
        QCOMPARE(maria, std::optional(expected));
        QVERIFY(maria->isDebtor());

        const auto acme = customers.readSynchronisedCustomer(501, QStringLiteral("C501"));
        QVERIFY(acme);
        QCOMPARE(acme->displayName, QStringLiteral("Acme Ltd")); // a company is shown unmasked
        QCOMPARE(acme->firstName, QStringLiteral("J***"));
        // A surname of blanks stays empty and is not turned into stars, which would suggest a name
        // where there is none.
        QCOMPARE(acme->surname, QString());
        // A customer without a type is treated as a cash customer, and in the next line a missing
        // balance as zero.
        QCOMPARE(acme->type, QStringLiteral("CASH"));
        QCOMPARE(acme->balance, Decimal());
    }

    void onlySynchronisedLiveCustomersAreRead_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("found");
        // clang-format off

        QTest::newRow("as downloaded") << "" << true;
        // Only a row in the state SYNCED is read. Once it is PENDING it holds changes made on the
        // terminal, and it no longer counts as the ERP's version.
        QTest::newRow("changed on the terminal") << "UPDATE customer SET sync_status = 'PENDING'" << false;
        QTest::newRow("deleted") << "UPDATE customer SET deleted_at = 'x'" << false;
        QTest::newRow("other customer number") << "UPDATE customer SET customer_no = 'C9'" << false;
        // clang-format on
    }

    void onlySynchronisedLiveCustomersAreRead()
    {
        // The reads of the customers reached through the ERP, on the same file.
        SalesStatements sql(db->database());
        SalesOnlineCustomers customers(sql, {}, {});
        QFETCH(QString, change);
        QFETCH(bool, found);
        db->exec("INSERT INTO customer (id, customer_no, first_name, guid_customer, sync_status) "
                 "VALUES (7, 'C7', 'Ann', 'abc-7', 'SYNCED')");
        if (!change.isEmpty()) db->exec(change.toStdString());
        // Both ways of reading are held to the same rule: readSynchronisedCustomer() takes id and
        // number, readCreatedCustomer() also the guid, and each change above must hide the row
        // from both.
        QCOMPARE(customers.readSynchronisedCustomer(7, QStringLiteral("C7")).has_value(), found);
        const CreatedCustomerIdentity identity{
            .id = 7, .customerNo = QStringLiteral("C7"), .guidCustomer = QStringLiteral("abc-7")};
        QCOMPARE(customers.readCreatedCustomer(identity).has_value(), found);
    }

    void createdCustomerMustMatchTheErpsAnswer()
    {
        // The reads of the customers reached through the ERP, on the same file.
        SalesStatements sql(db->database());
        SalesOnlineCustomers customers(sql, {}, {});
        db->exec("INSERT INTO customer (id, customer_no, first_name, guid_customer, sync_status) "
                 "VALUES (7, 'C7', 'Ann', 'abc-7', 'SYNCED')");
        const CreatedCustomerIdentity identity{
            .id = 7, .customerNo = QStringLiteral("C7"), .guidCustomer = QStringLiteral("abc-7")};
        QCOMPARE(customers.readCreatedCustomer(identity)->firstName, QStringLiteral("A***"));
        // One part of the identity is changed at a time while the guid stays right. A match by
        // guid alone is therefore not enough; number and id have to agree too.
        CreatedCustomerIdentity otherNumber = identity;
        otherNumber.customerNo = QStringLiteral("C8");
        QVERIFY(!customers.readCreatedCustomer(otherNumber));
        CreatedCustomerIdentity otherId = identity;
        otherId.id = 8;
        QVERIFY(!customers.readCreatedCustomer(otherId));
        // Two rows of one guid: which one the ERP meant cannot be told.
        db->exec(
            "INSERT INTO customer (id, customer_no, guid_customer, sync_status) VALUES (9, 'C7', 'abc-7', 'SYNCED')");
        // Row 7 still matches id, number and guid, yet nothing is returned, so the guid is
        // required to be unique among the rows before one is accepted.
        QVERIFY(!customers.readCreatedCustomer(identity));
    }

    // ---- the ERP's part, absent on the plain repository ----

    void emptySearchAsksNobody()
    {
        // This repository has no ERP, and a real search term makes it throw, as the next test
        // shows. An empty list here means that blank input is answered before the ERP is needed.
        QCOMPARE(test::await(repository->searchCustomers(QString())), QList<LocalCustomer>());
        QCOMPARE(test::await(repository->searchCustomers(QStringLiteral("  \t"))), QList<LocalCustomer>());
    }

    void customerOperationsNeedTheErp()
    {
        // Written as try and catch rather than with QVERIFY_THROWS_EXCEPTION, because the message
        // and the kind of failure are checked as well as the type.
        try {
            test::await(repository->searchCustomers(QStringLiteral("maria")));
            QFAIL("the search answered without the ERP");
        } catch (const CustomerLookupException& e) {
            QCOMPARE(QString::fromLatin1(e.what()), QStringLiteral("Online customer search is unavailable."));
        }
        try {
            test::await(repository->prepareCustomerForSale(LocalCustomer{}, SalesDatabase::registration()));
            QFAIL("the customer was prepared without the ERP");
        } catch (const CustomerLookupException& e) {
            QCOMPARE(QString::fromLatin1(e.what()), QStringLiteral("Customer synchronization is unavailable."));
        }
        LocalCustomerDraft draft;
        // A surname alone makes the draft valid, so the call gets past the checks of the draft and
        // reaches the point where the ERP is needed.
        draft.surname = QStringLiteral("Lee");
        try {
            test::await(repository->createCustomer(draft, SalesDatabase::registration()));
            QFAIL("the customer was created without the ERP");
        } catch (const OnlineCustomerCreationException& e) {
            // Creation reports its own exception with a failure value, unlike the search and the
            // preparation, which are told apart by their messages.
            QCOMPARE(e.failure(), OnlineCustomerCreationFailure::unavailable);
        }
    }

    void invalidDraftIsRefusedBeforeAnythingElse()
    {
        LocalCustomerDraft draft;
        draft.surname = QStringLiteral("Lee");
        // The domain has no dot, and that is the only difference from the draft of the test
        // before. As the ERP is absent here too, getting InvalidCheckoutException instead of the
        // unavailable failure shows that the draft is checked first.
        draft.email = QStringLiteral("lee@example");
        QVERIFY_THROWS_EXCEPTION(InvalidCheckoutException,
                                 test::await(repository->createCustomer(draft, SalesDatabase::registration())));
    }
};

QTEST_GUILESS_MAIN(TestSqliteSalesCustomers)
#include "tst_sqlite_sales_customers.moc"
