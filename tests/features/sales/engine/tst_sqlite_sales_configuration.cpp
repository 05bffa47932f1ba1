/*
 * Tests how the SQLite sales repository turns stored branch, terminal, company, currency, device
 * and default rows into a TerminalSalesConfiguration, and how it picks the pay types that a
 * terminal offers. A test typically changes the rows of a fresh database with SQL, calls the
 * repository through test::await and compares the answer, so the expected values mix the fixture's
 * rows with the test's own changes. The SQL relies on the fixture's ids: branch 10, terminal row
 * 20, currencies 3 and 7. Data-driven tests carry their SQL in the data rows, and the test of the
 * same name runs it before loading.
 */
#include "sales_database.h"
#include "support/await.h"

#include "core/database/schema_fingerprint.h"
#include "features/sales/data/sqlite_local_sales_repository.h"
#include "features/sales/domain/local_sales_exception.h"

#include <QtTest>

using namespace valtora;
using test::SalesDatabase;

namespace {

// Keeps the order and any repeats of the list, because the pay type tests check both: a code that
// is listed twice must show up twice here.
QStringList codesOf(const QList<LocalPayType>& payTypes)
{
    QStringList codes;
    for (const LocalPayType& payType : payTypes)
        codes.append(payType.code);
    return codes;
}

} // namespace

// QtTest runs init() and cleanup() around each test function and around each data row, so SQL run
// for one row is never seen by the next.
class TestSqliteSalesConfiguration : public QObject {
    Q_OBJECT

    std::unique_ptr<SalesDatabase> db;
    // Built on the connection that db owns, hence declared after db: members are destroyed in
    // reverse order, so the repository goes before its database even without cleanup().
    std::unique_ptr<SqliteLocalSalesRepository> repository;

    // Reads with the fixture's own registration, which matches terminal row 20. Exceptions of the
    // repository come out of await, which is what lets the tests wrap load() in
    // QVERIFY_THROWS_EXCEPTION.
    TerminalSalesConfiguration load()
    {
        return test::await(repository->loadConfiguration(SalesDatabase::registration()));
    }

private slots:
    void init()
    {
        db = std::make_unique<SalesDatabase>();
        repository = std::make_unique<SqliteLocalSalesRepository>(db->database());
    }

    void cleanup()
    {
        // The repository must go first, while the connection it was built on still exists.
        repository.reset();
        db.reset();
    }

    // ---- configuration ----

    void readsTheTerminalBranchAndCompany()
    {
        // Several values are stored with blanks around them, such as ' 1 Long Road ' and ' Slip
        // 80mm ', and are expected back trimmed. Columns that are not set here, such as the branch
        // code, the currency and the company's numbers, come from the fixture.
        db->exec(R"sql(
UPDATE branch SET address = ' 1 Long Road ', city = ' Durban', state = 'KZN', country = 'South Africa',
       zip_code = '4001', phone = '031 000 0000', email = 'main@example.com', internet_site = 'example.com',
       branch_message = ' Thank you ', branch_condition = 'No refunds on sale items', use_rfid = 1,
       logo = x'89504E47' WHERE id = 10;
UPDATE branch_terminal SET slip_printer = ' Slip 80mm ', use_lay_buy = 1, use_debtor = 1, use_refund = 0,
       invoice_copies = 2, price_field = 'price_l2' WHERE id = 20;
)sql");
        const TerminalSalesConfiguration configuration = load();
        QCOMPARE(configuration.branchId, qint64(10));
        QCOMPARE(configuration.branchCode, QStringLiteral("MAIN"));
        QCOMPARE(configuration.branchName, QStringLiteral("Main Street"));
        QVERIFY(configuration.vatBranch);
        QCOMPARE(configuration.terminalNo, qint64(2));
        // The stored text 'price_l2' is translated to the number 2; see
        // priceListComesFromTheFixedTable for the other names.
        QCOMPARE(configuration.priceList, 2);
        QVERIFY(configuration.useRfid);
        QCOMPARE(configuration.slipPrinter, std::optional<QString>(QStringLiteral("Slip 80mm")));
        // An absent host is an empty optional, not an empty string, so callers can tell "no
        // device" without looking at the text.
        QCOMPARE(configuration.paymentTerminalHost, std::optional<QString>());
        QCOMPARE(configuration.currencyId, qint64(7));
        QVERIFY(configuration.useLayby);
        QVERIFY(configuration.useDebtor);
        QVERIFY(!configuration.useRefund);
        QVERIFY(!configuration.useSalesperson);
        QCOMPARE(configuration.branchAddress, QStringLiteral("1 Long Road"));
        QCOMPARE(configuration.branchCity, QStringLiteral("Durban"));
        QCOMPARE(configuration.branchState, QStringLiteral("KZN"));
        QCOMPARE(configuration.branchCountry, QStringLiteral("South Africa"));
        QCOMPARE(configuration.branchPostalCode, QStringLiteral("4001"));
        QCOMPARE(configuration.branchPhone, QStringLiteral("031 000 0000"));
        QCOMPARE(configuration.branchEmail, QStringLiteral("main@example.com"));
        QCOMPARE(configuration.branchInternetSite, QStringLiteral("example.com"));
        QCOMPARE(configuration.companyVatNo, QStringLiteral("4001234567"));
        QCOMPARE(configuration.companyCrn, QStringLiteral("2001/000001/07"));
        QCOMPARE(configuration.branchMessage, QStringLiteral("Thank you"));
        QCOMPARE(configuration.branchCondition, QStringLiteral("No refunds on sale items"));
        // The hex escape ends at the P, which is no hex digit, so the literal is the four bytes 89
        // 50 4E 47 that the SQL stored as a blob.
        QCOMPARE(configuration.branchLogo, std::optional<QByteArray>(QByteArray("\x89PNG")));
        QCOMPARE(configuration.invoiceCopies, qint64(2));
    }

    void emptyColumnsTakeTheirDefaults()
    {
        // Three kinds of emptiness are mixed on purpose: NULL, a blob of length zero and a text of
        // blanks only. None of them may make the load fail, since these columns are optional,
        // unlike the branch code and name.
        db->exec(R"sql(
UPDATE branch SET vat_branch = NULL, use_rfid = NULL, logo = x'', company_id = NULL WHERE id = 10;
UPDATE branch_terminal SET slip_printer = '   ', invoice_copies = NULL, use_lay_buy = NULL WHERE id = 20;
)sql");
        const TerminalSalesConfiguration configuration = load();
        QVERIFY(!configuration.vatBranch); // false: a duty-free branch
        QVERIFY(!configuration.useRfid);
        QVERIFY(!configuration.useLayby);
        // Trimming leaves nothing of the three blanks, and an empty result becomes an empty
        // optional. The logo of zero bytes is treated the same way.
        QCOMPARE(configuration.slipPrinter, std::optional<QString>());
        QCOMPARE(configuration.branchLogo, std::optional<QByteArray>());
        QCOMPARE(configuration.branchAddress, QString());
        // With company_id NULL there is no company to read, yet the branch must still load, so the
        // company's particulars come back as empty strings.
        QCOMPARE(configuration.companyVatNo, QString());
        QCOMPARE(configuration.invoiceCopies, qint64(0));
    }

    void aDeletedCompanyGivesNoCompanyParticulars()
    {
        // Rows are deleted by setting deleted_at. The branch still points at company 1 here, so
        // the empty particulars show that the mark is checked when the company is looked up. A
        // deleted company only empties its fields, whereas a deleted branch makes the load fail.
        db->exec("UPDATE company SET deleted_at = '2024-01-01' WHERE id = 1");
        const TerminalSalesConfiguration configuration = load();
        QCOMPARE(configuration.companyVatNo, QString());
        QCOMPARE(configuration.companyCrn, QString());
    }

    void missingOrIncompleteTerminalsFail_data()
    {
        // Holds one or more SQL statements. They have no WHERE clause, so they hit all rows of the
        // table and leave no other row that could satisfy the load.
        QTest::addColumn<QString>("change");
        // clang-format off

        QTest::newRow("config names another terminal number") << "UPDATE config SET terminal_no = 3";
        QTest::newRow("config names another branch") << "UPDATE config SET branch_id = 11";
        QTest::newRow("no config row") << "DELETE FROM config";
        QTest::newRow("terminal not activated") << "UPDATE branch_terminal SET activated = 0";
        QTest::newRow("terminal deleted") << "UPDATE branch_terminal SET deleted_at = '2024-01-01'";
        QTest::newRow("branch deleted") << "UPDATE branch SET deleted_at = '2024-01-01'";
        // A code of one blank counts as missing, just like NULL in the next row: the value is
        // judged after trimming.
        QTest::newRow("branch code blank") << "UPDATE branch SET branch_code = ' '";
        QTest::newRow("branch code missing") << "UPDATE branch SET branch_code = NULL";
        QTest::newRow("branch name blank") << "UPDATE branch SET branch_name = ''";
        // Both statements are needed. Clearing only the terminal's currency would fall back to the
        // lowest currency that is not deleted, and the load would succeed.
        QTest::newRow("no currency at all")
            << "UPDATE branch_terminal SET curr_code_id = NULL; UPDATE curr_code SET deleted_at = '2024-01-01'";
        // clang-format on
    }

    void missingOrIncompleteTerminalsFail()
    {
        QFETCH(QString, change);
        db->exec(change.toStdString());
        QVERIFY_THROWS_EXCEPTION(SalesConfigurationException, load());
    }

    void aRegistrationThatDiffersFromTheTerminalRowFails()
    {
        TerminalRegistration other = SalesDatabase::registration();
        // The database and its config row are untouched; only the id in the registration differs
        // from terminal row 20. The load must fail rather than answer with the settings of a
        // terminal other than the registered one.
        other.id = 21;
        QVERIFY_THROWS_EXCEPTION(SalesConfigurationException, test::await(repository->loadConfiguration(other)));
    }

    void priceListComesFromTheFixedTable_data()
    {
        // A QVariant rather than a QString, so that the last row can be invalid and thereby mean
        // "leave the column alone".
        QTest::addColumn<QVariant>("field");
        QTest::addColumn<int>("priceList");
        // clang-format off

        QTest::newRow("price_l1") << QVariant(QStringLiteral("price_l1")) << 1;
        // Names are compared without surrounding blanks and letter case: "  PRICE_L5 " is read as
        // price_l5 and gives 5.
        QTest::newRow("upper case with blanks") << QVariant(QStringLiteral("  PRICE_L5 ")) << 5;
        QTest::newRow("duty-free price in capitals") << QVariant(QStringLiteral(" DFPRICE ")) << 6;
        QTest::newRow("the product's price column") << QVariant(QStringLiteral("price")) << 0;
        // Only names in the fixed table count, so price_l6 is not read as list 6, which belongs to
        // dfprice. An unknown name gives 0, the same as the product's own price column.
        QTest::newRow("unknown list") << QVariant(QStringLiteral("price_l6")) << 0;
        // Although this looks like a column name, it must not select that column: stored text
        // never chooses which column is read as the price.
        QTest::newRow("a column name from data") << QVariant(QStringLiteral("last_cost")) << 0;
        QTest::newRow("empty") << QVariant() << 0;
        // clang-format on
    }

    void priceListComesFromTheFixedTable()
    {
        QFETCH(QVariant, field);
        // An invalid field skips the update, so that row reads price_field as the fixture left it.
        if (field.isValid()) {
            db->execute("UPDATE branch_terminal SET price_field = ? WHERE id = 20", {field.toString().toStdString()});
        }
        QTEST(load().priceList, "priceList");
    }

    void currencyFallsBackToTheLowestCurrency_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<qint64>("currency");
        // clang-format off

        QTest::newRow("terminal's own currency") << "" << qint64(7);
        // Zero and NULL both mean that the terminal has no currency of its own. The lowest id
        // among the currencies that are not deleted is taken then, so 3 wins over 7.
        QTest::newRow("zero: lowest of 3 and 7") << "UPDATE branch_terminal SET curr_code_id = 0" << qint64(3);
        QTest::newRow("empty: lowest of 3 and 7") << "UPDATE branch_terminal SET curr_code_id = NULL" << qint64(3);
        QTest::newRow("deleted currencies are skipped")
            << "UPDATE branch_terminal SET curr_code_id = NULL; UPDATE curr_code SET deleted_at = 'x' WHERE id = 3"
            << qint64(7);
        // clang-format on
    }

    void currencyFallsBackToTheLowestCurrency()
    {
        QFETCH(QString, change);
        // The first data row has no SQL and checks the fixture unchanged.
        if (!change.isEmpty()) db->exec(change.toStdString());
        QTEST(load().currencyId, "currency");
    }

    void cardTerminalHostIsTheFirstPaymentDevice()
    {
        // Of the seven links, rows 1 to 5 each fail for one reason, given beside them. Rows 6 and
        // 7 both qualify, and 6 comes first. Type 1 is stored as ' payterm ', so the type code
        // must be matched without blanks and letter case, or neither would be found.
        db->exec(R"sql(
INSERT INTO device_type (id, code) VALUES (1, ' payterm '), (2, 'PRINTER'), (3, 'PAYTERM');
UPDATE device_type SET deleted_at = 'x' WHERE id = 3;
INSERT INTO device (id, code, device_type_id) VALUES (1, 'PT1', 1), (2, 'PT2', 1), (3, 'PR1', 2), (4, 'PT4', 1),
                                                     (5, 'PT5', 3);
UPDATE device SET deleted_at = 'x' WHERE id = 4;
INSERT INTO terminal_device (id, branch_terminal_id, device_id, ip_address) VALUES
  (1, 20, 3, '10.0.0.1'),      -- a printer
  (2, 20, 1, '   '),           -- a payment device without an address
  (3, 20, 4, '10.0.0.4'),      -- a deleted device
  (4, 21, 1, '10.0.0.9'),      -- another terminal's device
  (5, 20, 5, '10.0.0.5'),      -- a device of a deleted type
  (6, 20, 2, ' 10.0.0.2 '),
  (7, 20, 1, '10.0.0.3');
)sql");
        QCOMPARE(load().paymentTerminalHost, std::optional<QString>(QStringLiteral("10.0.0.2")));
        // With row 6 marked as deleted the search moves on to row 7, which shows that the link's
        // own deleted_at counts too and that the order of the links decides.
        db->exec("UPDATE terminal_device SET deleted_at = 'x' WHERE id = 6");
        QCOMPARE(load().paymentTerminalHost, std::optional<QString>(QStringLiteral("10.0.0.3")));
    }

    void salespersonSwitchFallsBackToTheCompanyDefault_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("useSalesperson");
        // clang-format off

        QTest::newRow("branch on") << "UPDATE branch SET use_salesperson = 1" << true;
        // The branch row is left as the fixture has it, with the switch off. An explicit off is an
        // answer of its own, so the default of 1 is not consulted; only NULL falls through to
        // sys_defaults.
        QTest::newRow("branch off, default on") << "INSERT INTO sys_defaults (id, use_salesperson) VALUES (1, 1)"
            << false;
        QTest::newRow("branch empty, default on")
            << "UPDATE branch SET use_salesperson = NULL; INSERT INTO sys_defaults (id, use_salesperson) VALUES (1, 1)"
            << true;
        // The first default row that is not deleted decides, even when it says off: row 1 holds 0,
        // so the 1 in row 2 is not reached.
        QTest::newRow("branch empty, first default off")
            << "UPDATE branch SET use_salesperson = NULL;" " INSERT INTO sys_defaults (id, use_salesperson) VALUES (1, 0), (2, 1)"
            << false;
        QTest::newRow("branch empty, deleted default skipped")
            << "UPDATE branch SET use_salesperson = NULL;" " INSERT INTO sys_defaults (id, use_salesperson, deleted_at) VALUES (1, 0, 'x');" " INSERT INTO sys_defaults (id, use_salesperson) VALUES (2, 1)"
            << true;
        QTest::newRow("both empty")
            << "UPDATE branch SET use_salesperson = NULL;" " INSERT INTO sys_defaults (id, use_salesperson) VALUES (1, NULL)"
            << false;
        QTest::newRow("branch empty, no defaults") << "UPDATE branch SET use_salesperson = NULL" << false;
        // clang-format on
    }

    void salespersonSwitchFallsBackToTheCompanyDefault()
    {
        QFETCH(QString, change);
        db->exec(change.toStdString());
        QTEST(load().useSalesperson, "useSalesperson");
    }

    void configurationIsReadAfreshEachTime()
    {
        // The first load matters: if the repository kept its configuration between calls, the
        // second load would still find no printer after the update.
        QCOMPARE(load().slipPrinter, std::optional<QString>());
        db->exec("UPDATE branch_terminal SET slip_printer = 'Front' WHERE id = 20");
        QCOMPARE(load().slipPrinter, std::optional<QString>(QStringLiteral("Front")));
    }

    void aClosedDatabaseIsRefusedNotTouched()
    {
        load(); // leaves its statement prepared
        db->database().close();
        // The error must be StateError and not SalesConfigurationException, so that a closed
        // connection is not mistaken for a terminal that is set up wrongly. After the first load
        // the repository may hold a prepared statement, so the check has to come before that
        // statement is used.
        QVERIFY_THROWS_EXCEPTION(StateError, load());
    }

    // ---- pay types ----

    void payTypesWithoutSwitchesAreEveryPointOfSalePayType()
    {
        // With no pay switch set on the terminal, the codes are not restricted. SD drops out
        // because is_pos is 0, and CQ because it is deleted. The code 'cc ' is stored in lower
        // case with a blank and comes back as "CC".
        db->exec(R"sql(
INSERT INTO pay_type (id, code, description, cash_payment, is_pos) VALUES
  (1, 'CA', ' Cash ', 1, 1), (2, 'cc ', 'Visa', 0, 1), (3, 'CN', 'Credit note', 0, 1),
  (4, 'SD', 'Store debit', 0, 0), (5, 'EFT', 'Transfer', 0, 1), (6, 'VCR', 'Voucher', 0, 1);
INSERT INTO pay_type (id, code, description, cash_payment, is_pos, deleted_at) VALUES (7, 'CQ', 'Cheque', 0, 1, 'x');
)sql");
        const QList<LocalPayType> payTypes = test::await(repository->loadPaymentTypes(SalesDatabase::registration()));
        // Ordered by the stored code, so "CA" before "CN" before "EFT", and "cc " sorts after them.
        QCOMPARE(codesOf(payTypes), (QStringList{"CA", "CN", "EFT", "VCR", "CC"}));
        QCOMPARE(payTypes.first(),
                 (LocalPayType{
                     .id = 1, .code = QStringLiteral("CA"), .description = QStringLiteral("Cash"), .isCash = true}));
        QVERIFY(payTypes.last().isCard());
    }

    void payTypeSwitchesRestrictTheCodes_data()
    {
        QTest::addColumn<QString>("switches");
        QTest::addColumn<QStringList>("codes");
        // clang-format off

        // Ordered by the stored code: " cc " sorts first.
        QTest::newRow("cash and card") << "use_cash_pay = 1, use_ccard_pay = 1" << QStringList{"CC", "CA"};
        QTest::newRow("credit note, EFT and voucher") << "use_cnote_pay = 1, use_eftpay = 1, use_vcr_pay = 1"
            << QStringList{"CN", "EFT", "VCR"};
        QTest::newRow("cheque only") << "use_cheque_pay = 1" << QStringList{"CQ"};
        // Cash is recognised by the cash_payment flag and not by the code, so CASH2 is listed
        // beside CA when no other switch narrows the codes.
        QTest::newRow("cash only") << "cash_only = 1" << QStringList{"CA", "CASH2"};
        // The two restrictions are combined: the switches allow CA and CC, cash_only then drops
        // CC. CASH2 is cash but is not among the allowed codes, so only CA is left.
        QTest::newRow("cash only drops an allowed card") << "cash_only = 1, use_cash_pay = 1, use_ccard_pay = 1"
            << QStringList{"CA"};
        // CC and CN are allowed but neither is cash. The result is an empty list, not an error and
        // not a return to the unrestricted list.
        QTest::newRow("cash only without cash allowed") << "cash_only = 1, use_ccard_pay = 1, use_cnote_pay = 1"
            << QStringList{};
        // clang-format on
    }

    void payTypeSwitchesRestrictTheCodes()
    {
        QFETCH(QString, switches);
        db->exec(R"sql(
INSERT INTO pay_type (id, code, description, cash_payment, is_pos) VALUES
  (1, 'CA', 'Cash', 1, 1), (2, ' cc ', 'Visa', 0, 1), (3, 'CN', 'Credit note', 0, 1), (4, 'CQ', 'Cheque', 0, 1),
  (5, 'EFT', 'Transfer', 0, 1), (6, 'VCR', 'Voucher', 0, 1), (7, 'CASH2', 'Foreign cash', 1, 1);
)sql");
        // The data row supplies only the assignments, which are placed into the SET clause of
        // terminal row 20.
        db->exec(("UPDATE branch_terminal SET " + switches + " WHERE id = 20").toStdString());
        QTEST(codesOf(test::await(repository->loadPaymentTypes(SalesDatabase::registration()))), "codes");
    }

    void payTypesNeedTheTerminalRowButNotTheConfigRow()
    {
        db->exec("INSERT INTO pay_type (id, code, description, cash_payment, is_pos) VALUES (1, 'CA', 'Cash', 1, 1)");
        // Unlike loadConfiguration(), which fails without a config row, the pay types depend on
        // the terminal row alone.
        db->exec("DELETE FROM config");
        QCOMPARE(test::await(repository->loadPaymentTypes(SalesDatabase::registration())).size(), 1);

        db->exec("UPDATE branch_terminal SET activated = 0");
        QVERIFY_THROWS_EXCEPTION(SalesConfigurationException,
                                 test::await(repository->loadPaymentTypes(SalesDatabase::registration())));
        QVERIFY_THROWS_EXCEPTION(SalesConfigurationException,
                                 test::await(repository->loadDebtorPaymentTypes(SalesDatabase::registration())));
    }

    void debtorPaymentsAlwaysOfferTheAccountPayTypesOnce()
    {
        // Rows 6 and 7 are the traps: 'sd' equals SD only after upper-casing, and the second WAR
        // is not for the point of sale, so it must not appear even though its code is an account
        // code.
        db->exec(R"sql(
INSERT INTO pay_type (id, code, description, cash_payment, is_pos) VALUES
  (1, 'CA', 'Cash', 1, 1), (2, 'SD', ' Store debit ', 0, 1), (3, 'WAR', 'Warranty', 0, 1), (4, 'PCH', 'Purchase', 0, 1),
  (5, 'CC', 'Card', 0, 1), (6, 'sd', 'Lower case', 0, 1);
INSERT INTO pay_type (id, code, description, cash_payment, is_pos) VALUES (7, 'WAR', 'Not at the till', 0, 0);
)sql");
        const auto registration = SalesDatabase::registration();

        // Only cash allowed: the three account pay types follow, by code, whatever the switches say.
        db->exec("UPDATE branch_terminal SET use_cash_pay = 1, cash_only = 1 WHERE id = 20");
        QList<LocalPayType> payTypes = test::await(repository->loadDebtorPaymentTypes(registration));
        // The switches leave only CA. PCH, SD and WAR are then added by their stored codes, which
        // is why row 6 with 'sd' is not picked up here.
        QCOMPARE(codesOf(payTypes), (QStringList{"CA", "PCH", "SD", "WAR"}));
        QCOMPARE(payTypes[2].description, QStringLiteral("Store debit"));

        // No switches: everything is already listed, and nothing is listed twice.
        db->exec("UPDATE branch_terminal SET use_cash_pay = 0, cash_only = 0 WHERE id = 20");
        payTypes = test::await(repository->loadDebtorPaymentTypes(registration));
        QCOMPARE(codesOf(payTypes), (QStringList{"CA", "CC", "PCH", "SD", "WAR", "SD"}));
        QCOMPARE(payTypes.last().id, qint64(6)); // "sd" upper-cased, not the account pay type 2
    }
};

QTEST_GUILESS_MAIN(TestSqliteSalesConfiguration)
#include "tst_sqlite_sales_configuration.moc"
