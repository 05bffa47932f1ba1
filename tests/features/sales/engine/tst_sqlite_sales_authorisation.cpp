/*
 * Runs the SQLite sales repository against a seeded database to check supervisor codes, discount
 * limits, the zero VAT rate and the pricing of a posted line. init() builds the database, the
 * repository over it and a set of employees, which the table rows address by their codes.
 * Authorisation calls are waited for with test::await, while readZeroVatRate() and priceLine()
 * answer directly. Two tests close the connection first to show that an answer needs no query.
 */
#include "sales_database.h"
#include "support/await.h"

#include "features/sales/data/sqlite_local_sales_repository.h"
#include "features/sales/domain/local_sales_exception.h"
#include "support/decimal.h"

#include <QtTest>

using namespace valtora;
using test::SalesDatabase;
using test::dec;

class TestSqliteSalesAuthorisation : public QObject {
    Q_OBJECT

    std::unique_ptr<SalesDatabase> db;
    // Declared after the database it works on, so it is also destroyed first if cleanup() has not
    // run.
    std::unique_ptr<SqliteLocalSalesRepository> repository;

private slots:
    // Qt Test calls this before every test and every table row, so a test may add rows or close
    // the connection without affecting the next one.
    void init()
    {
        db = std::make_unique<SalesDatabase>();
        repository = std::make_unique<SqliteLocalSalesRepository>(db->database());
        // Function 32 exists but is deleted, and 44 has a grant but no row of its own. A
        // deleted_at that is not NULL marks a deletion, whatever its text. Carl's grant has
        // permission 0, Dora is disabled, Erin's grant is deleted and Jay himself is deleted. Hal
        // and Ivy share a code and both hold function 1, but only Ivy holds 31. Kim's discount is
        // not a number, and the blanks around some names test trimming.
        db->exec(R"sql(
INSERT INTO pos_function (id, description) VALUES (1, 'Change cart'), (31, 'Discount'), (32, 'Restore price');
UPDATE pos_function SET deleted_at = 'x' WHERE id = 32;
INSERT INTO employee (id, login_name, first_name, surname, auth_code, discount, enabled, deleted_at) VALUES
  (1, 'anna', ' Anna ', 'Smith ', 'A100', 10, 1, NULL),
  (2, 'ben', NULL, '  ', 'B200', 0, 1, NULL),
  (3, 'carl', 'Carl', NULL, 'C300', 50, 1, NULL),
  (4, 'dora', 'Dora', NULL, 'D400', 50, 0, NULL),
  (5, 'erin', 'Erin', NULL, 'E500', 50, 1, NULL),
  (6, 'finn', 'Finn', NULL, 'F600', 50, 1, NULL),
  (7, 'gus', 'Gus', NULL, 'G700', 50, 1, NULL),
  (8, 'hal', 'Hal', NULL, 'SHARED', 50, 1, NULL),
  (9, 'ivy', 'Ivy', NULL, 'SHARED', 50, 1, NULL),
  (10, 'jay', 'Jay', NULL, 'J1000', 50, 1, 'x'),
  (11, ' kim ', NULL, NULL, 'K1100', 'a lot', 1, NULL),
  (12, 'lee', ' Lee ', NULL, 'L1200', 12.5, 1, NULL);
INSERT INTO user_function (id, employee_id, pos_function_id, permission, deleted_at) VALUES
  (1, 1, 31, 1, NULL), (2, 1, 1, 1, NULL),
  (3, 2, 31, 1, NULL),
  (4, 3, 31, 0, NULL),
  (5, 4, 31, 1, NULL),
  (6, 5, 31, 1, 'x'),
  (7, 6, 32, 1, NULL),
  (8, 7, 44, 1, NULL),
  (9, 8, 1, 1, NULL), (10, 9, 1, 1, NULL), (11, 9, 31, 1, NULL),
  (12, 10, 1, 1, NULL),
  (13, 11, 1, 1, NULL), (14, 11, 31, 1, NULL),
  (15, 12, 31, 1, NULL);
)sql");
    }

    // The repository goes first because it was built on the connection that db owns.
    void cleanup()
    {
        repository.reset();
        db.reset();
    }

    // ---- supervisor codes ----

    void supervisorCodeCheck_data()
    {
        QTest::addColumn<int>("function");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("loginName"); // empty: refused
        // clang-format off

        QTest::newRow("holder of the function") << 1 << "A100" << "anna";
        QTest::newRow("code with blanks around it") << 31 << "  A100\t" << "anna";
        QTest::newRow("login name answered trimmed") << 1 << "K1100" << "kim";
        QTest::newRow("function not held") << 44 << "A100" << "";
        QTest::newRow("permission 0") << 31 << "C300" << "";
        // Dora has a live grant for 31, so her enabled flag alone causes the refusal.
        QTest::newRow("disabled employee, the only match") << 31 << "D400" << "";
        QTest::newRow("grant deleted") << 31 << "E500" << "";
        QTest::newRow("function deleted") << 32 << "F600" << "";
        // Gus holds a grant for 44, but a grant counts only while its function exists.
        QTest::newRow("function row missing") << 44 << "G700" << "";
        QTest::newRow("deleted employee") << 1 << "J1000" << "";
        // Hal and Ivy both qualify for function 1, and an ambiguous code is refused instead of
        // picking one of them.
        QTest::newRow("code shared by two holders") << 1 << "SHARED" << "";
        // Holders are narrowed to the function before they are counted, so Ivy is the only match
        // for 31.
        QTest::newRow("shared code, one holder of this function") << 31 << "SHARED" << "ivy";
        QTest::newRow("codes match exactly") << 1 << "a100" << "";
        QTest::newRow("unknown code") << 1 << "Z999" << "";
        QTest::newRow("empty code") << 1 << "" << "";
        QTest::newRow("blank code") << 1 << "   " << "";
        // clang-format on
    }

    void supervisorCodeCheck()
    {
        QFETCH(int, function);
        QFETCH(QString, code);
        QFETCH(QString, loginName);
        // Every refused row expects the same exception, so the caller is not told which condition
        // failed.
        if (loginName.isEmpty()) {
            QVERIFY_THROWS_EXCEPTION(InvalidSalesAuthoriserException,
                                     test::await(repository->authorise(function, code)));
        } else {
            QCOMPARE(test::await(repository->authorise(function, code)), loginName);
        }
    }

    void anEmptyCodeNeverReachesTheDatabase()
    {
        // With the connection closed no query can succeed, so both refusals have to come from
        // looking at the code alone.
        db->database().close();
        QVERIFY_THROWS_EXCEPTION(InvalidSalesAuthoriserException, test::await(repository->authorise(1, QString())));
        QVERIFY_THROWS_EXCEPTION(InvalidSalesAuthoriserException,
                                 test::await(repository->authoriseDiscount(dec("5"), QStringLiteral("  "))));
    }

    // ---- discounts ----

    void discountCheck_data()
    {
        QTest::addColumn<QString>("percentage");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("outcome"); // the authoriser's name, or the failure
        // clang-format off

        QTest::newRow("within the limit") << "5" << "A100" << "Anna Smith";
        // The limit itself is still allowed: 10 passes for Anna and 10.01 does not.
        QTest::newRow("exactly the limit") << "10" << " A100 " << "Anna Smith";
        QTest::newRow("just above the limit") << "10.01" << "A100" << "exceeded";
        QTest::newRow("limit 0 grants nothing") << "0.01" << "B200" << "exceeded";
        QTest::newRow("unreadable limit counts as 0") << "1" << "K1100" << "exceeded";
        QTest::newRow("fractional limit") << "12.5" << "L1200" << "Lee";
        // Ben has no first name and a blank surname, so his login name is used. A discount of 0 is
        // within his limit of 0.
        QTest::newRow("no name: the login name") << "0" << "B200" << "ben";
        QTest::newRow("holder of another function only") << "1" << "C300" << "invalid";
        // The code is judged before the percentage, so an unknown code is never reported as a
        // limit exceeded.
        QTest::newRow("unknown code before the limit") << "100" << "Z999" << "invalid";
        // Only Ivy holds function 31, and 50 is exactly her limit.
        QTest::newRow("shared code, one discount holder") << "50" << "SHARED" << "Ivy";
        // clang-format on
    }

    void discountCheck()
    {
        QFETCH(QString, percentage);
        QFETCH(QString, code);
        QFETCH(QString, outcome);
        auto task = [this](Decimal p, QString c) { return repository->authoriseDiscount(p, c); };
        // Two words in this column are reserved for failures; any other value is the expected
        // name.
        if (outcome == QLatin1String("exceeded")) {
            QVERIFY_THROWS_EXCEPTION(SalespersonDiscountExceededException, test::await(task(dec(percentage), code)));
        } else if (outcome == QLatin1String("invalid")) {
            QVERIFY_THROWS_EXCEPTION(InvalidSalesAuthoriserException, test::await(task(dec(percentage), code)));
        } else {
            QCOMPARE(test::await(task(dec(percentage), code)), LocalSalesAuthoriser{outcome});
        }
    }

    // A discount above the limit is refused with the limit, so the cashier can be told it.
    void aDiscountAboveTheLimitNamesIt_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("limit");
        QTest::newRow("ten") << "A100" << "10";
        QTest::newRow("unreadable, counted as 0") << "K1100" << "0";
    }

    void aDiscountAboveTheLimitNamesIt()
    {
        QFETCH(QString, code);
        QFETCH(QString, limit);
        // Stays empty if nothing is thrown, so the comparison at the end also fails when the
        // discount is wrongly granted.
        std::optional<Decimal> named;
        try {
            // 90 lies above both limits in the table, 10 and 0.
            test::await(repository->authoriseDiscount(dec("90"), code));
        } catch (const SalespersonDiscountExceededException& exceeded) {
            named = exceeded.limit();
        }
        QCOMPARE(named, std::optional<Decimal>(dec(limit.toLatin1().constData())));
    }

    // ---- zero VAT rate ----

    void zeroVatRateMustBeUnique()
    {
        // init() adds no VAT rows, and a missing rate is refused just like a duplicate.
        QVERIFY_THROWS_EXCEPTION(InvalidCheckoutException, repository->readZeroVatRate());

        // Only row 9 counts: the code must match in case, which rules out 10, and row 12 is
        // deleted.
        db->exec("INSERT INTO vat (id, code, percentage) VALUES (9, 'ZERO', 0), (10, 'zero', 0), (11, 'STD', 15);"
                 "INSERT INTO vat (id, code, percentage, deleted_at) VALUES (12, 'ZERO', 0, 'x')");
        QCOMPARE(repository->readZeroVatRate(), (ZeroVatRate{.id = 9, .percentage = Decimal()}));

        // A second live ZERO row makes the choice ambiguous, so the read that just worked is
        // refused.
        db->exec("INSERT INTO vat (id, code, percentage) VALUES (13, 'ZERO', 0)");
        QVERIFY_THROWS_EXCEPTION(InvalidCheckoutException, repository->readZeroVatRate());
    }

    // ---- pricing a posted line ----

    void priceLineChecksTheDiscountThenPrices()
    {
        LocalSaleProduct product;
        product.id = 1;
        product.price = dec("100.00");
        product.basePrice = dec("100.00");
        product.lastCost = dec("60");
        product.vatId = 1;
        product.vatPercentage = dec("15");

        LocalSaleLine line;
        line.product = product;
        line.quantity = dec("2");
        // The price after both discounts: 100.00 less the customer's 10 percent is 90.00, and less
        // the line's 5 percent is 85.50.
        line.unitPrice = dec("85.50");
        line.discountPercentage = dec("5");
        line.authorisationCode = QStringLiteral(" A100 ");

        LocalCustomer customer;
        customer.id = 77;
        customer.discountPercentage = dec("10");

        const auto priced = repository->priceLine(line, product, customer, std::nullopt, true);
        QCOMPARE(priced.authoriser,
                 std::optional<LocalSalesAuthoriser>(LocalSalesAuthoriser{QStringLiteral("Anna Smith")}));
        QCOMPARE(priced.price.unitPrice, dec("85.50"));
        // Two units at 85.50 make 171.00 with VAT. Divided by 1.15 that is 148.70 rounded, which
        // leaves 22.30 of VAT. The discount is 200.00 less 171.00, or 29.00, and the profit is
        // 148.70 less the cost of 120, or 28.70.
        QCOMPARE(priced.price.total, dec("171.00"));
        QCOMPARE(priced.price.totalExclusive, dec("148.70"));
        QCOMPARE(priced.price.vat, dec("22.30"));
        QCOMPARE(priced.price.discountAmount, dec("29.00"));
        QCOMPARE(priced.price.cost, dec("120"));
        QCOMPARE(priced.price.profit, dec("28.70"));

        // A customer without VAT: the ZERO rate's id and no VAT.
        const auto zeroRated =
            repository->priceLine(line, product, customer, ZeroVatRate{.id = 9, .percentage = {}}, true);
        // The given rate replaces the product's own VAT id 1. The total is not reduced by the VAT
        // it would have contained, so all of 171.00 counts as exclusive.
        QCOMPARE(zeroRated.price.vatId, qint64(9));
        QCOMPARE(zeroRated.price.vat, Decimal());
        QCOMPARE(zeroRated.price.totalExclusive, dec("171.00"));

        // The discount is checked against the authoriser's limit: Anna may grant 10, not 10.5.
        line.discountPercentage = dec("10.5");
        QVERIFY_THROWS_EXCEPTION(SalespersonDiscountExceededException,
                                 repository->priceLine(line, product, customer, std::nullopt, true));
        // Back within Anna's limit, so that the next two refusals can only come from the code:
        // Carl's grant has permission 0, and then there is no code at all.
        line.discountPercentage = dec("5");
        line.authorisationCode = QStringLiteral("C300");
        QVERIFY_THROWS_EXCEPTION(InvalidSalesAuthoriserException,
                                 repository->priceLine(line, product, customer, std::nullopt, true));
        line.authorisationCode.reset();
        QVERIFY_THROWS_EXCEPTION(InvalidSalesAuthoriserException,
                                 repository->priceLine(line, product, customer, std::nullopt, true));
    }

    void aLineWithoutDiscountIgnoresItsCode()
    {
        // Price, base price and unit price are all 10 and no discount is set, so there is nothing
        // to authorise.
        LocalSaleProduct product;
        product.price = dec("10");
        product.basePrice = dec("10");
        LocalSaleLine line;
        line.product = product;
        line.quantity = dec("3");
        line.unitPrice = dec("10");
        line.authorisationCode = QStringLiteral("not a code");
        // The code is not even looked at: the database may be gone.
        db->database().close();
        const auto priced = repository->priceLine(line, product, std::nullopt, std::nullopt, false);
        // The code on the line is ignored instead of refused, and no authoriser is recorded.
        QCOMPARE(priced.authoriser, std::optional<LocalSalesAuthoriser>());
        QCOMPARE(priced.price.total, dec("30"));
        QCOMPARE(priced.price.vat, Decimal());
    }
};

QTEST_GUILESS_MAIN(TestSqliteSalesAuthorisation)
#include "tst_sqlite_sales_authorisation.moc"
