// The terminal setup catalogue a terminal registers from: all of it in one transaction or nothing,
// rows found by GUID or id, the ERP's ids as local ids, local-only columns kept, local work
// overwritten.

#include "inbound_changes.h"
#include "sync_store_fixture.h"

#include "features/sync/domain/sync_errors.h"

#include <QtTest>

using namespace valtora;
using namespace valtora::test;
using nlohmann::ordered_json;

namespace {

// Builds one row as the ERP would send it. The GUID is given once and lands in two places, the
// change itself and the GUID column of the payload; a test that alters one of them afterwards
// leaves the other as it was.
ServerChange setupRow(const std::string& table, const std::string& guid, ordered_json payload,
                      SyncOperation operation = SyncOperation::update)
{
    payload[SyncSchema::guidColumn(table)] = guid;
    // The 4 is the number that the first test expects back in server_version.
    return inboundChange(table, guid, std::move(payload), 4, operation, "0");
}

// Company, branch, currency and terminal of the registered branch, as the ERP sends them.
std::vector<ServerChange> catalogue()
{
    // The positions matter: the refusal cases take the terminal at index 0, the branch at 1 and
    // the currency at 3, and another test takes the currency as the last row. Values such as
    // employee 55, parent branch 4 and payment type 2 are there to show that they do not reach the
    // local rows.
    return {
        setupRow("branch_terminal", "bt-guid",
                 ordered_json::object({{"id", 7},
                                       {"branch_id", 3},
                                       {"terminal_no", 2},
                                       {"next_invoice", 300},
                                       {"pay_type_id", 2},
                                       {"curr_code_id", 1}})),
        setupRow("branch", "br-3",
                 ordered_json::object({{"id", 3},
                                       {"branch_code", "B03"},
                                       {"branch_name", "Main Street"},
                                       {"company_id", 1},
                                       {"employee_id", 55},
                                       {"parent_branch", 4},
                                       {"sub_branches", ordered_json::array({4})}})),
        setupRow("company", "co-1", ordered_json::object({{"id", 1}, {"company_name", "Valtora Holdings"}})),
        setupRow("curr_code", "cc-1", ordered_json::object({{"id", 1}, {"code", "ZAR"}, {"symbol", "R"}})),
    };
}

// Everything the catalogue may touch, to show that a failed catalogue touched nothing.
std::string snapshotOf(SyncStoreFixture& fx)
{
    // Rows are ordered by id and values follow the table's column order, so unchanged tables give
    // the same text twice. A value without text is written as <null>, which keeps it apart from an
    // empty text.
    std::string all;
    for (const char* table : {"company", "branch", "curr_code", "branch_terminal"}) {
        for (const auto& row : fx.query(std::string("SELECT * FROM ") + table + " ORDER BY id")) {
            for (const auto& value : row.values())
                all += value.toText().value_or("<null>") + "|";
            all += "\n";
        }
    }
    return all;
}

} // namespace

// Each test starts from its own SyncStoreFixture, so no test depends on rows left by another. The
// outcome is read back with SQL or taken from the text of the failure.
class TestSyncTerminalSetup : public QObject {
    Q_OBJECT

private slots:
    // Gives the local rows values that differ from the catalogue, applies it once and checks
    // column by column which side won.
    void theCatalogueIsWrittenAsSynchronisedRows()
    {
        SyncStoreFixture fx;
        // The ERP sends employee 55 and parent branch 4. Both local values must survive, so even a
        // local NULL is kept and not filled in.
        fx.exec("UPDATE branch SET employee_id = 12, parent_branch = NULL WHERE id = 3");
        // The PENDING status stands for an unsent local edit, which the catalogue overrides. The
        // payment type 1 must win over the ERP's 2, and sync_version must stay at 5, neither reset
        // nor raised.
        fx.exec("UPDATE branch_terminal SET pay_type_id = 1, sync_status = 'PENDING', sync_version = 5 WHERE id = 7");
        // The blanks around the device id are accepted here; an id of nothing but blanks is
        // refused, as aBlankDeviceIdIsRefused shows.
        fx.store().terminalSetup().applyTerminalBootstrap(" dev-1 ", catalogue());

        const auto branch = fx.one("SELECT * FROM branch WHERE id = 3");
        QCOMPARE(text(branch["guid_branch"]), QStringLiteral("br-3"));
        QCOMPARE(text(branch["branch_name"]), QStringLiteral("Main Street"));
        // An array from the ERP is stored as its compact JSON text.
        QCOMPARE(text(branch["sub_branches"]), QStringLiteral("[4]"));
        // Local choices the catalogue never writes.
        QCOMPARE(branch["employee_id"], sqlite::Value(12));
        QVERIFY(branch["parent_branch"].isNull());
        QCOMPARE(text(branch["sync_status"]), QStringLiteral("SYNCED"));
        QCOMPARE(text(branch["last_modified_source"]), QStringLiteral("SYNC"));
        QCOMPARE(branch["server_version"], sqlite::Value(4));
        QCOMPARE(text(branch["last_synced_at"]), QStringLiteral("2024-05-01T08:00:00.000Z"));

        // Local work on the terminal row does not survive the catalogue.
        const auto terminal = fx.one("SELECT * FROM branch_terminal WHERE id = 7");
        QCOMPARE(terminal["next_invoice"], sqlite::Value(300));
        QCOMPARE(terminal["pay_type_id"], sqlite::Value(1));
        QCOMPARE(text(terminal["sync_status"]), QStringLiteral("SYNCED"));
        QCOMPARE(terminal["sync_version"], sqlite::Value(5));

        QCOMPARE(text(fx.one("SELECT guid_company FROM company WHERE id = 1").at(0)), QStringLiteral("co-1"));
        QCOMPARE(text(fx.one("SELECT symbol FROM curr_code WHERE id = 1").at(0)), QStringLiteral("R"));
        // Setup leaves neither a journal entry nor a checkpoint behind.
        QVERIFY(fx.query("SELECT * FROM sync_log").empty());
        QVERIFY(fx.query("SELECT * FROM sync_checkpoint").empty());
    }

    // The ids are JSON source texts. The second one keeps its quotes, so it parses to a string and
    // not to a number.
    void newRowsTakeTheErpId_data()
    {
        QTest::addColumn<QString>("id");
        QTest::newRow("integer") << "12";
        QTest::newRow("text holding an integer") << R"("12")";
    }

    void newRowsTakeTheErpId()
    {
        QFETCH(QString, id);
        SyncStoreFixture fx;
        auto rows = catalogue();
        // The fixture's branches are 3 and 4, so id 12 matches nothing and the row has to be
        // inserted.
        rows.push_back(setupRow(
            "branch", "br-12",
            ordered_json::object(
                {{"id", ordered_json::parse(id.toStdString())}, {"branch_name", "Harbour"}, {"company_id", 1}})));
        fx.store().terminalSetup().applyTerminalBootstrap("dev-1", rows);
        // typeof tells how SQLite stored the id, so an id that arrived as text must have been
        // turned into an integer.
        const auto row = fx.one("SELECT id, typeof(id) AS kind FROM branch WHERE guid_branch = 'br-12'");
        QCOMPARE(row["id"], sqlite::Value(12));
        QCOMPARE(text(row["kind"]), QStringLiteral("integer"));
    }

    // A GUID of blanks counts as no GUID. Nothing matches br-4, so the id 4 finds the row, which
    // then takes the ERP's GUID.
    void aRowWithABlankGuidIsFoundById()
    {
        SyncStoreFixture fx;
        fx.exec("UPDATE branch SET guid_branch = ' ', employee_id = 21, parent_branch = 3 WHERE id = 4");
        auto rows = catalogue();
        // The ERP sends employee 99 and a null parent; neither may replace the local 21 and 3, so
        // an incoming null does not clear a local-only column.
        rows.push_back(setupRow("branch", "br-4",
                                ordered_json::object({{"id", 4},
                                                      {"branch_name", "Airport"},
                                                      {"company_id", 1},
                                                      {"employee_id", 99},
                                                      {"parent_branch", nullptr}})));
        fx.store().terminalSetup().applyTerminalBootstrap("dev-1", rows);
        const auto branch = fx.one("SELECT * FROM branch WHERE id = 4");
        QCOMPARE(text(branch["guid_branch"]), QStringLiteral("br-4"));
        QCOMPARE(branch["employee_id"], sqlite::Value(21));
        QCOMPARE(branch["parent_branch"], sqlite::Value(3));
        // Still branches 3 and 4: the ERP's row was merged into the existing one.
        QCOMPARE(fx.query("SELECT * FROM branch").size(), std::size_t(2));
    }

    // No currency carries the GUID cc-1, so id 1 finds the row and cc-local gives way. This
    // differs from the refused case in which GUID and id lead to two different rows.
    void aRowWithAnotherGuidIsFoundByIdAndTakesTheErpGuid()
    {
        SyncStoreFixture fx;
        fx.exec("UPDATE curr_code SET guid_curr_code = 'cc-local' WHERE id = 1");
        fx.store().terminalSetup().applyTerminalBootstrap("dev-1", catalogue());
        QCOMPARE(text(fx.one("SELECT guid_curr_code FROM curr_code WHERE id = 1").at(0)), QStringLiteral("cc-1"));
    }

    // GUID and id lead to the same row, so there is no conflict, and the currency is updated in
    // place without a second one beside it.
    void aRowFoundByGuidKeepsItsLocalId()
    {
        SyncStoreFixture fx;
        fx.exec("UPDATE curr_code SET guid_curr_code = 'cc-1' WHERE id = 1");
        auto rows = catalogue();
        rows.back().payload["id"] = 1;
        fx.store().terminalSetup().applyTerminalBootstrap("dev-1", rows);
        QCOMPARE(fx.query("SELECT * FROM curr_code").size(), std::size_t(1));
    }

    // The number in kind picks the case of the switch in refusedCataloguesWriteNothing, so the two
    // lists must be changed together. Number 10 has no case label of its own and is handled by
    // default.
    void refusedCataloguesWriteNothing_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("failure");
        QTest::newRow("no branch terminal") << 0 << "The ERP returned no selectable branches or branch terminals.";
        QTest::newRow("no branch") << 1 << "The ERP returned no selectable branches or branch terminals.";
        QTest::newRow("an employee row") << 2 << "The terminal setup response included disallowed table employee.";
        QTest::newRow("a delete") << 3 << "The terminal setup response cannot delete curr_code.";
        QTest::newRow("GUID and id match two rows")
            << 4 << "The local branch catalog has conflicting ID and GUID rows.";
        QTest::newRow("id 0") << 5 << "The ERP returned an invalid curr_code terminal setup record.";
        QTest::newRow("negative id") << 6 << "The ERP returned an invalid curr_code terminal setup record.";
        QTest::newRow("missing id") << 7 << "The ERP returned an invalid curr_code terminal setup record.";
        QTest::newRow("blank GUID") << 8 << "The ERP returned an invalid curr_code terminal setup record.";
        QTest::newRow("no business values")
            << 9 << "Terminal setup curr_code record cc-1 contains no non-null business values.";
        QTest::newRow("only never-written values")
            << 10 << "Terminal setup branch record br-3 contains no non-null business values.";
    }

    // Spoils one thing, in the catalogue or in the local rows, and then expects both the exact
    // failure text and four unchanged tables.
    void refusedCataloguesWriteNothing()
    {
        QFETCH(int, kind);
        QFETCH(QString, failure);
        SyncStoreFixture fx;
        auto rows = catalogue();
        // This refers to an element of rows, so the cases that erase or insert must not use it:
        // moving the elements makes the reference invalid.
        auto& currency = rows[3];
        switch (kind) {
        case 0:
            rows.erase(rows.begin());
            break;
        case 1:
            rows.erase(rows.begin() + 1);
            break;
        case 2:
            // The foreign row stands in the middle, with permitted rows before and after it.
            rows.insert(rows.begin() + 2, setupRow("employee", "em-1", ordered_json::object({{"id", 1}})));
            break;
        case 3:
            currency.operation = SyncOperation::remove;
            break;
        case 4:
            // Branch 4 now holds the GUID br-3, while the id 3 belongs to another row. The ERP's
            // branch matches both, and neither can be chosen.
            fx.exec("UPDATE branch SET guid_branch = 'br-3' WHERE id = 4");
            break;
        case 5:
            currency.payload["id"] = 0;
            break;
        case 6:
            currency.payload["id"] = -1;
            break;
        case 7:
            currency.payload.erase("id");
            break;
        case 8:
            // The payload still holds cc-1, so a GUID there does not make up for a blank one in
            // the change.
            currency.recordGuid = " ";
            break;
        case 9:
            // The id, the GUID and created_by have values but do not count as business values, and
            // the remaining two are null.
            currency.payload = ordered_json::object({{"id", 1},
                                                     {"guid_curr_code", "cc-1"},
                                                     {"jparams", nullptr},
                                                     {"created_by", "erp"},
                                                     {"code", nullptr}});
            break;
        default:
            // Both values are non-null, but they belong to columns that the catalogue leaves to
            // the terminal, so nothing remains to be written.
            rows[1].payload = ordered_json::object({{"id", 3}, {"employee_id", 1}, {"parent_branch", 4}});
        }
        // Taken after the switch, because case 4 edits a local row itself and that edit must not
        // look like a write of the catalogue.
        const std::string before = snapshotOf(fx);
        QCOMPARE(failureOf([&] { fx.store().terminalSetup().applyTerminalBootstrap("dev-1", rows); }), failure);
        QCOMPARE(snapshotOf(fx), before);
    }

    void aMissingSetupTableRollsBackTheTablesBefore()
    {
        SyncStoreFixture fx;
        // With foreign keys on, SQLite deletes a table's rows before dropping it and checks the
        // references to them. They are switched off for the drop alone, so the catalogue is
        // applied under the usual rules.
        fx.exec("PRAGMA foreign_keys = OFF");
        fx.exec("DROP TABLE branch_terminal");
        fx.exec("PRAGMA foreign_keys = ON");
        QCOMPARE(failureOf([&] { fx.store().terminalSetup().applyTerminalBootstrap("dev-1", catalogue()); }),
                 QStringLiteral("The local terminal setup table branch_terminal is unavailable."));
        // These GUIDs come from the catalogue, so finding one would mean that a write to an
        // earlier table outlived the failure.
        QVERIFY(fx.query("SELECT 1 FROM company WHERE guid_company = 'co-1'").empty());
        QVERIFY(fx.query("SELECT 1 FROM branch WHERE guid_branch = 'br-3'").empty());
        QVERIFY(fx.query("SELECT 1 FROM curr_code WHERE guid_curr_code = 'cc-1'").empty());
    }

    void aBlankDeviceIdIsRefused()
    {
        SyncStoreFixture fx;
        QVERIFY_THROWS_EXCEPTION(SyncArgumentError,
                                 fx.store().terminalSetup().applyTerminalBootstrap("  ", catalogue()));
        QVERIFY(fx.query("SELECT 1 FROM company WHERE guid_company = 'co-1'").empty());
    }

    // The entry point for a single row makes its own check of the table, with another failure text
    // than the one a whole catalogue gives for a disallowed table.
    void aSingleRowOutsideTheCatalogueIsRefused()
    {
        SyncStoreFixture fx;
        QCOMPARE(failureOf([&] {
                     fx.store().terminalSetup().applyTerminalBootstrapChange(
                         setupRow("customer", "cu-1", ordered_json::object({{"id", 1}, {"customer_no", "C1"}})));
                 }),
                 QStringLiteral("Inbound synchronization is disabled for customer."));
    }
};

QTEST_GUILESS_MAIN(TestSyncTerminalSetup)
#include "tst_sync_terminal_setup.moc"
