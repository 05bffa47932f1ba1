/*
 * Tests a schema database file by asking SQLite's own catalogue what it holds, without writing to
 * it. Each test that needs the file opens its own read-only connection, so the tests share nothing
 * but the constants in the unnamed namespace and do not depend on their order. Column names are
 * read with columnsOf and compared with lists kept here or in a required-columns file, while index
 * and table definitions are compared as stored SQL text. The last test opens older schema files
 * beside the asset and demands equal table definitions outside eight named tables.
 */
#include "support/schema_fixture.h"

#include "core/database/operational/schema_constants.h"
#include "core/database/schema_fingerprint.h"

#include <QFile>
#include <QtTest>

#include <set>

using namespace valtora;

namespace {

sqlite::Connection openAsset()
{
    // Read-only mode makes SQLite refuse writes, so one test cannot change the file the next one
    // reads, and a missing file is an error instead of a new, empty database.
    return sqlite::Connection::open(test::schemaAssetFile().toStdString(), sqlite::OpenFlag::readOnly);
}

std::vector<std::string> columnsOf(sqlite::Connection& db, const std::string& table)
{
    std::vector<std::string> names;
    for (const auto& row : db.query("PRAGMA table_info(" + sqlite::quoteIdentifier(table) + ")")) {
        names.push_back(row["name"].text());
    }
    return names;
}

std::vector<std::string> split(const QString& text)
{
    std::vector<std::string> out;
    // Skipping empty parts lets the lists be joined from pieces with spare blanks at their ends:
    // "id  name " gives id and name, with no empty entry to upset a comparison.
    for (const auto& part : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) out.push_back(part.toStdString());
    return out;
}

// The order matters, because each synchronised table must end with exactly this sequence. There
// are eight names, and the identity test takes the last 8 columns by number, so a name added here
// needs that number changed too.
const QString syncColumns = QStringLiteral(
    "sync_status sync_version server_version last_modified_source last_synced_at last_sync_attempt_at "
    "sync_attempts sync_error");

// The synchronised tables and their identity columns.
const std::vector<std::pair<std::string, std::string>> synchronisedTables = {
    {"company", "guid_company"}, {"branch_group", "guid_branch_group"}, {"branch_set", "guid_branch_set"},
    {"branch", "guid_branch"}, {"brand", "guid_brand"}, {"branch_brands", "guid_branch_brands"},
    {"device_type", "guid_device_type"}, {"device", "guid_device"}, {"branch_terminal", "guid_branch_terminal"},
    {"terminal_device", "guid_terminal_device"}, {"employee_group", "guid_employee_group_id"},
    {"employee", "guid_employee"}, {"employee_branch", "guid_employee_branch"}, {"emp_grp_set", "guid_emp_grp_set"},
    {"pos_function", "guid_pos_function"}, {"user_function", "guid_user_function"}, {"curr_code", "guid_curr_code"},
    {"vat", "guid_vat"}, {"pay_type", "guid_pay_type"}, {"supplier", "guid_supplier"},
    {"icategory", "guid_icategory"}, {"igroup", "guid_igroup"}, {"isgroup", "guid_isgroup"},
    {"season", "guid_season"}, {"colour", "guid_colour"}, {"size", "guid_size"}, {"style", "guid_style"},
    {"product", "guid_product"}, {"kit", "guid_kit"}, {"customer", "guid_customer"}, {"shift", "guid_shift"},
    {"quotation_header", "guid_quotation_header"}, {"quotation_detail", "guid_quotation_detail"},
    {"invoice_header", "guid_invoice_header"}, {"invoice_detail", "guid_invoice_detail"},
    {"invoice_payment", "guid_invoice_payment"}, {"pay_out", "guid_pay_out"}, {"ibt_header", "guid_ibt_header"},
    {"ibt_detail", "guid_ibt_detail"}, {"rfid_tag", "guid_rfidtag"}, {"sys_defaults", "guid_sys_defaults"},
    {"system_attributes", "guid_system_attributes"}, {"credit_note", "guid_credit_note"},
    {"creditor_tran", "guid_creditor_tran"}, {"debtor_tran", "guid_debtor_tran"},
    {"delivery_address", "guid_delivery_address"}, {"ibt_confirm", "guid_ibt_confirm"},
    {"pick_header", "guid_pick_header"}, {"pick_detail", "guid_pick_detail"}, {"stock", "guid_stock"},
};

} // namespace

// Qt Test runs the private slots as tests, except that a slot ending in _data supplies the rows
// for the slot of the same name without the suffix. A failed QVERIFY or QCOMPARE returns from the
// current slot, so later checks in it can rely on earlier ones.
class TestSchemaAsset : public QObject {
    Q_OBJECT

private slots:
    void assetHasTheShapeTheTerminalAccepts()
    {
        auto db = openAsset();
        // SQLite keeps its internal tables, such as sqlite_sequence, in the same catalogue; the
        // name filter leaves them out of the 56.
        QCOMPARE(readInt(db, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'"),
                 std::int64_t{56});
        // Indexes that SQLite makes itself for PRIMARY KEY and UNIQUE have a null sql, so this
        // counts just those made by CREATE INDEX. Of the 248, 100 are the pending and status
        // indexes of the 50 synchronised tables.
        QCOMPARE(readInt(db, "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL "
                             "AND name NOT LIKE 'sqlite_%'"),
                 std::int64_t{248});
        // Zero is what SQLite reports when nobody has set these header fields, so stamping either
        // one in the asset fails here.
        QCOMPARE(readInt(db, "PRAGMA user_version"), std::int64_t{0});
        QCOMPARE(readInt(db, "PRAGMA application_id"), std::int64_t{0});
        // The constant and the asset have to change together. The explicit std::string gives both
        // sides of QCOMPARE the same type.
        QCOMPARE(schemaFingerprint(db), std::string(schema::currentFingerprint));
        QCOMPARE(firstValue(db.query("PRAGMA integrity_check")).text(), std::string("ok"));
        QCOMPARE(readInt(db, "SELECT count(*) FROM sqlite_master WHERE type IN ('view', 'trigger')"), std::int64_t{0});
    }

    // Reads pairs of table and column, one per line and separated by a tab, and looks each up in
    // the asset. Extra columns in the asset are accepted here, unlike in the exact-column test
    // below.
    void everyColumnTheTerminalUsesExists()
    {
        QFile file(QStringLiteral(VALTORA_REQUIRED_COLUMNS_FILE));
        QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
        auto db = openAsset();
        std::map<std::string, std::set<std::string>> tables;
        QStringList missing;
        int pairs = 0;
        while (!file.atEnd()) {
            const QString line = QString::fromUtf8(file.readLine()).trimmed();
            // Blank lines and lines starting with # are skipped before the field count is checked,
            // so they do not count as pairs either.
            if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
            const auto fields = line.split(QLatin1Char('\t'));
            QCOMPARE(fields.size(), 2);
            const auto table = fields[0].toStdString();
            // The column set of a table is read once and kept for its later lines. A table absent
            // from the asset gets an empty set, so each of its columns is reported as missing.
            if (!tables.contains(table)) {
                const auto names = columnsOf(db, table);
                tables[table] = std::set<std::string>(names.begin(), names.end());
            }
            // Misses are collected instead of failing at once, so a single run names them all.
            if (!tables[table].contains(fields[1].toStdString())) missing << line;
            ++pairs;
        }
        // Guards against an empty or cut-off list, which would otherwise pass because nothing in
        // it is missing.
        QVERIFY(pairs > 500);
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral(", "))));
    }

    void accessAndPaymentTablesHaveTheirExactColumns_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("columns");
        // The blanks at both ends keep the neighbours apart when the pieces are joined; without
        // the first one, "is_warehouse" and "created_at" would become one name.
        const QString audit = QStringLiteral(" created_at created_by updated_at updated_by deleted_at deleted_by jparams ");
        // The + operators bind tighter than <<, so the pieces become one string before it is
        // streamed as the second value. In this table the audit columns stand in the middle, with
        // further columns between them and the synchronisation ones.
        QTest::newRow("branch") << "branch"
                                << QStringLiteral(
                                       "id branch_code branch_name address city state country zip_code region_id "
                                       "employee_id company_id phone fax ip_address email internet_site logo "
                                       "vat_branch photo cell guid_branch use_salesperson next_terminal "
                                       "branch_message authorise_delete print_shift_detail branch_condition rnd_down "
                                       "rnd_nearest discount_st_date discount_en_date discount_perc sit_down "
                                       "use_e_commerce stock_take_in_progress use_rfid cash_sale_account "
                                       "credit_note_account debtor_sale_account contra_account is_warehouse") +
                                       audit +
                                       QStringLiteral("store_size is_transit floor_space storage_space "
                                                      "branch_quotation_message split_branch sub_branches is_child "
                                                      "parent_branch dashboard_brand_group_id ") +
                                       syncColumns;
        QTest::newRow("branch_terminal")
            << "branch_terminal"
            << QStringLiteral(
                   "id branch_id terminal_no data_dir ip_address guid_branch_terminal mac_address activated "
                   "next_invoice next_grv next_ibt next_stock_count next_stock_move next_porder use_cash_pay "
                   "use_ccard_pay use_cheque_pay use_cnote_pay use_eftpay use_vcr_pay cash_float cash_only use_debtor "
                   "use_lay_buy use_lcard multi_currency print_invoice invoice_copies current_shift bar_code_size "
                   "invoice_printer slip_printer report_printer bar_code_printer production_printer "
                   "dispatch_printer tracking_label_printer polling_interval price_field use_jbc next_customer "
                   "use_quantity use_update update_percent update_value pay_type_id curr_code_id "
                   "use_cash_management ff_device use_refund next_credit_note next_pay_out fp_device cc_device "
                   "next_payment vc_device use_voucher_module voucher_terminal_id voucher_terminal_password "
                   "voucher_terminal_url print_voucher_slip") +
                   audit + QStringLiteral("rfid_printer next_quotation next_sales_order ") + syncColumns;
        QTest::newRow("employee") << "employee"
                                  << QStringLiteral(
                                         "id title first_name middle_name surname id_number address city state "
                                         "country zip_code phone fax email discount login_name photo cell auth_code "
                                         "password level bdate send_email guid_employee branch_id question_id "
                                         "response enabled administrator") +
                                         audit + syncColumns;
        // Names are matched letter for letter with the schema, so a spelling such as "referrence"
        // must stay as the table has it.
        QTest::newRow("invoice_payment")
            << "invoice_payment"
            << QStringLiteral(
                   "id invoice_payment_no referrence amount customer_id invoice_no pay_type shift_no branch_id terminal "
                   "date authoriser curr_code_id curr_qty rate transferred device_no guid_invoice_payment pay_type_id "
                   "authorisation_code cc_batch cc_slip_no cc_name cc_digits cc_signature invoice_header_id "
                   "cc_auth_code cc_sequence verified verified_by lbpayment debtor_payment voucher_no "
                   "payment_for_voucher") +
                   audit + QStringLiteral("oms_order_id external_order_id branch_to ") + syncColumns;
        // This table has neither the full audit group nor the synchronisation columns, so its list
        // is written out whole.
        QTest::newRow("config") << "config"
                                << QStringLiteral("id company_id refresh_token device_id db_name db_host db_port "
                                                  "branch_id terminal_no last_run_at last_online_check_at created_at "
                                                  "updated_at");
    }

    void accessAndPaymentTablesHaveTheirExactColumns()
    {
        QFETCH(QString, table);
        QFETCH(QString, columns);
        auto db = openAsset();
        // Comparing vectors checks names, number and order together, so an added, dropped or moved
        // column fails the row.
        QCOMPARE(columnsOf(db, table.toStdString()), split(columns));
    }

    void everySynchronisedTableCarriesItsIdentityAndSyncColumns()
    {
        auto db = openAsset();
        // Keeps the list itself from shrinking unnoticed, since a table removed from it would
        // simply no longer be checked.
        QCOMPARE(synchronisedTables.size(), std::size_t{50});
        for (const auto& [table, guid] : synchronisedTables) {
            const auto names = columnsOf(db, table);
            const std::set<std::string> present(names.begin(), names.end());
            // This check also catches a missing table, whose empty name list has no id, before the
            // code below steps back 8 places from the end.
            QVERIFY2(present.contains("id"), table.c_str());
            QVERIFY2(present.contains(guid), (table + " lacks " + guid).c_str());
            QVERIFY2(present.contains("deleted_at"), table.c_str());
            const auto sync = split(syncColumns);
            QVERIFY2(std::vector<std::string>(names.end() - 8, names.end()) == sync,
                     (table + " does not close with the synchronisation columns").c_str());
            const auto pending = db.query("SELECT sql FROM sqlite_master WHERE name = ?", {"ix_" + table + "_sync_pending"});
            const auto status = db.query("SELECT sql FROM sqlite_master WHERE name = ?", {"ix_" + table + "_sync_status"});
            // Both queries must have found exactly one entry before front() is used on them.
            QVERIFY2(pending.size() == 1 && status.size() == 1, table.c_str());
            // SQLite stores the definition largely as it was written, so quoting and spacing must
            // match too. For stock the name is ix_stock_sync_pending. The WHERE clause makes it a
            // partial index that holds just rows in one of the three listed states.
            QCOMPARE(pending.front()["sql"].text(),
                     "CREATE INDEX \"ix_" + table + "_sync_pending\" ON \"" + table +
                         "\" (last_sync_attempt_at, sync_attempts) WHERE sync_status IN ('PENDING', 'FAILED', "
                         "'CONFLICT')");
            QCOMPARE(status.front()["sql"].text(),
                     "CREATE INDEX \"ix_" + table + "_sync_status\" ON \"" + table + "\" (sync_status)");
        }
    }

    void bookkeepingTablesExist()
    {
        auto db = openAsset();
        // Existence is judged by having at least one column, as an unknown table yields none.
        for (const char* table : {"sync_queue", "sync_log", "sync_checkpoint", "device_info", "config"}) {
            QVERIFY2(!columnsOf(db, table).empty(), table);
        }
    }

    void olderSchemasDifferOnlyWhereTheUpgradeRepairs_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("tables");
        for (const auto& legacy : schema::legacySchemas) {
            const QString name = QString::fromUtf8(legacy.name.data(), static_cast<int>(legacy.name.size()));
            // Expected table counts are 54 for kind c and 55 for the others, against 56 in the
            // asset.
            QTest::newRow(qPrintable(name)) << name << (legacy.kind == schema::LegacySchemaKind::c ? 54 : 55);
        }
    }

    void olderSchemasDifferOnlyWhereTheUpgradeRepairs()
    {
        QFETCH(QString, name);
        QFETCH(int, tables);
        auto db = sqlite::Connection::open(test::legacySchemaFile(name).toStdString(), sqlite::OpenFlag::readOnly);
        QCOMPARE(readInt(db, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'"),
                 std::int64_t{tables});
        // The older files must have as many explicitly created indexes as the asset, although they
        // have fewer tables.
        QCOMPARE(readInt(db, "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL "
                             "AND name NOT LIKE 'sqlite_%'"),
                 std::int64_t{248});
        // Tables outside the repaired ones are byte for byte those of the asset.
        auto asset = openAsset();
        // Sorting by name lets the two results be compared row by row. The same text runs on both
        // databases, so a table that one side lacks must be among the eight excluded names, or the
        // comparison fails.
        const std::string query = "SELECT name, sql FROM sqlite_master WHERE type = 'table' AND name NOT IN "
                                  "('branch', 'branch_terminal', 'employee', 'invoice_payment', 'invoice_header', "
                                  "'invoice_detail', 'config', 'money_journal') AND name NOT LIKE 'sqlite_%' "
                                  "ORDER BY name";
        const auto older = db.query(query);
        const auto current = asset.query(query);
        // Equal sizes are required first, because the loop indexes both results with the same i.
        QCOMPARE(older.size(), current.size());
        for (std::size_t i = 0; i < older.size(); ++i) QVERIFY(older[i].values() == current[i].values());
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in a source file, not a header.
QTEST_GUILESS_MAIN(TestSchemaAsset)
#include "tst_schema_asset.moc"
