// The demo catalogue of erp-sim: its rows hang together, they fit the terminal's own tables, the
// published logins, supervisor codes and barcodes work with the terminal's own repositories, and
// the synchronisation API serves all of it over real sockets to the terminal's own client.

#include "core/database/operational/operational_database.h"
#include "core/database/operational/schema_fixture.h"
#include "core/database/sqlite.h"
#include "features/access/data/bcrypt_password_check.h"
#include "features/access/data/sqlite_local_access_repository.h"
#include "features/access/domain/local_access_exceptions.h"
#include "features/sales/data/sqlite_local_sales_repository.h"
#include "features/sales/domain/local_sales_exception.h"
#include "features/sync/api/sync_api_wire.h"
#include "support/await.h"

#include "erp-sim/demo_catalogue.h"
#include "erp-sim/endpoints/sync_state.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>

using namespace valtora;
using namespace valtora::erpsim;

namespace {

// The tables a terminal downloads, in its download order.
const QStringList downloadTables{QStringLiteral("company"),
                                 QStringLiteral("branch_group"),
                                 QStringLiteral("employee"),
                                 QStringLiteral("branch"),
                                 QStringLiteral("branch_set"),
                                 QStringLiteral("brand"),
                                 QStringLiteral("branch_brands"),
                                 QStringLiteral("device_type"),
                                 QStringLiteral("device"),
                                 QStringLiteral("curr_code"),
                                 QStringLiteral("pay_type"),
                                 QStringLiteral("branch_terminal"),
                                 QStringLiteral("terminal_device"),
                                 QStringLiteral("employee_group"),
                                 QStringLiteral("employee_branch"),
                                 QStringLiteral("emp_grp_set"),
                                 QStringLiteral("pos_function"),
                                 QStringLiteral("user_function"),
                                 QStringLiteral("vat"),
                                 QStringLiteral("supplier"),
                                 QStringLiteral("icategory"),
                                 QStringLiteral("igroup"),
                                 QStringLiteral("isgroup"),
                                 QStringLiteral("season"),
                                 QStringLiteral("colour"),
                                 QStringLiteral("size"),
                                 QStringLiteral("style"),
                                 QStringLiteral("product"),
                                 QStringLiteral("kit"),
                                 QStringLiteral("rfid_tag"),
                                 QStringLiteral("sys_defaults"),
                                 QStringLiteral("system_attributes")};

const QSet<QString> syncColumns{QStringLiteral("sync_status"),    QStringLiteral("sync_version"),
                                QStringLiteral("server_version"), QStringLiteral("last_modified_source"),
                                QStringLiteral("last_synced_at"), QStringLiteral("last_sync_attempt_at"),
                                QStringLiteral("sync_attempts"),  QStringLiteral("sync_error")};

QString guidColumnOf(const QString& table)
{
    if (table == QLatin1String("employee_group")) return QStringLiteral("guid_employee_group_id");
    if (table == QLatin1String("rfid_tag")) return QStringLiteral("guid_rfidtag");
    return QStringLiteral("guid_") + table;
}

std::unique_ptr<ErpSimSync> seeded(const DemoCatalogueOptions& options = {})
{
    auto sync = std::make_unique<ErpSimSync>([] { return QDateTime::currentDateTimeUtc(); });
    seedDemoCatalogue(*sync, options);
    return sync;
}

// A row's whole number column, 0 when absent or null.
qint64 number(const ErpSimSyncRow& row, const char* column)
{
    return static_cast<qint64>(row.payload.value(QLatin1String(column)).toDouble());
}

QString text(const ErpSimSyncRow& row, const char* column)
{
    return row.payload.value(QLatin1String(column)).toString();
}

sqlite::Value sqliteValue(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return value.toBool();
    case QJsonValue::Double: {
        const double number = value.toDouble();
        if (number == static_cast<double>(static_cast<long long>(number))) return static_cast<long long>(number);
        return number;
    }
    case QJsonValue::String:
        return value.toString().toStdString();
    default:
        return nullptr;
    }
}

// The catalogue written into a copy of the terminal's own database as a download writes it: the
// payload's columns and the row marked synchronised. An insert fails on a column the table does not
// have and on a value its checks refuse.
class CatalogueDatabase {
public:
    explicit CatalogueDatabase(const ErpSimSync& sync)
    {
        if (!folder_.isValid()) throw std::runtime_error("no temporary folder");
        const QString file = test::copyInto(test::schemaAssetFile(), folder_, QStringLiteral("valtora_pos.sqlite3"));
        database_ = OperationalDatabaseFactory(file).open();
        for (const QString& table : downloadTables + QStringList{QStringLiteral("customer")}) {
            for (const ErpSimSyncRow& row : sync.rows(table))
                insert(row);
        }
        connection().execute("INSERT INTO config (id, company_id, refresh_token, device_id, db_name, db_host, "
                             "db_port) VALUES (1, 1, 'refresh', 'valtora-demo-device-01', 'valtora_demo', "
                             "'erp-db.demo.internal', 5432)");
    }

    OperationalDatabase& database() { return *database_; }
    sqlite::Connection& connection() { return database_->connection(); }

private:
    void insert(const ErpSimSyncRow& row)
    {
        std::string columns;
        std::string marks;
        sqlite::Params values;
        for (auto at = row.payload.begin(); at != row.payload.end(); ++at) {
            columns += '"' + at.key().toStdString() + "\", ";
            marks += "?, ";
            values.push_back(sqliteValue(at.value()));
        }
        columns += "sync_status, server_version, last_modified_source";
        marks += "'SYNCED', ?, 'SYNC'";
        values.emplace_back(static_cast<long long>(row.version));
        connection().execute("INSERT INTO \"" + row.table.toStdString() + "\" (" + columns + ") VALUES (" + marks + ")",
                             values);
    }

    QTemporaryDir folder_;
    std::unique_ptr<OperationalDatabase> database_;
};

} // namespace

Q_DECLARE_METATYPE(valtora::erpsim::DemoCatalogueOptions)

class TestErpSimDemoCatalogue : public QObject {
    Q_OBJECT

    std::unique_ptr<ErpSimSync> sync;
    DemoCatalogue demo;

    // The ids of a table's rows.
    QSet<qint64> ids(const QString& table) const
    {
        QSet<qint64> result;
        for (const ErpSimSyncRow& row : sync->rows(table))
            result.insert(number(row, "id"));
        return result;
    }

    const ErpSimSyncRow& product(qint64 id, const QList<ErpSimSyncRow>& products) const
    {
        for (const ErpSimSyncRow& row : products) {
            if (number(row, "id") == id) return row;
        }
        throw std::runtime_error("no product " + std::to_string(id));
    }

private slots:
    void initTestCase()
    {
        sync = seeded();
        demo = describeDemoCatalogue();
    }

    void everyDownloadTableAndTheCustomersAreSeeded()
    {
        for (const QString& table : downloadTables)
            QVERIFY2(!sync->rows(table).isEmpty(), qPrintable(table + QStringLiteral(" has no rows")));
        QVERIFY(!sync->rows(QStringLiteral("customer")).isEmpty());
        QCOMPARE(sync->rows(QStringLiteral("product")).size(), DemoCatalogueOptions::defaultProducts);
        QStringList expected = downloadTables + QStringList{QStringLiteral("customer")};
        expected.sort();
        QCOMPARE(
            seedDemoCatalogue(*std::make_unique<ErpSimSync>([] { return QDateTime::currentDateTimeUtc(); })).tables,
            expected);
    }

    void rowsCarryTheirIdentityAndOnlyLocalColumns()
    {
        const QString file = test::schemaAssetFile();
        auto schema = sqlite::Connection::open(file.toStdString(), sqlite::OpenFlag::readOnly);
        for (const QString& table : downloadTables + QStringList{QStringLiteral("customer")}) {
            QSet<QString> columns;
            for (const auto& column : schema.query("SELECT name FROM pragma_table_info(?)", {table.toStdString()}))
                columns.insert(QString::fromStdString(column["name"].text()));
            QSet<qint64> seen;
            for (const ErpSimSyncRow& row : sync->rows(table)) {
                const QString where = QStringLiteral("%1 %2: ").arg(table, row.guid);
                const QJsonValue id = row.payload.value(QStringLiteral("id"));
                QVERIFY2(id.isDouble() && id.toDouble() >= 1, qPrintable(where + QStringLiteral("no positive id")));
                QVERIFY2(!seen.contains(number(row, "id")), qPrintable(where + QStringLiteral("id used twice")));
                seen.insert(number(row, "id"));
                QVERIFY2(text(row, guidColumnOf(table).toLatin1().constData()) == row.guid,
                         qPrintable(where + QStringLiteral("the GUID column differs from the row's GUID")));
                for (const QString& key : row.payload.keys()) {
                    QVERIFY2(columns.contains(key), qPrintable(where + key + QStringLiteral(" is no local column")));
                    QVERIFY2(!syncColumns.contains(key),
                             qPrintable(where + key + QStringLiteral(" is the terminal's own bookkeeping")));
                }
            }
        }
    }

    void foreignKeysResolve_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("target");
        const auto add = [](const char* table, const char* column, const char* target) {
            QTest::addRow("%s.%s", table, column)
                << QString::fromLatin1(table) << QString::fromLatin1(column) << QString::fromLatin1(target);
        };
        add("branch", "company_id", "company");
        add("branch", "employee_id", "employee");
        add("branch_set", "branch_group_id", "branch_group");
        add("branch_set", "branch_id", "branch");
        add("branch_brands", "branch_id", "branch");
        add("branch_brands", "brand_id", "brand");
        add("device", "device_type_id", "device_type");
        add("branch_terminal", "branch_id", "branch");
        add("branch_terminal", "curr_code_id", "curr_code");
        add("terminal_device", "branch_terminal_id", "branch_terminal");
        add("terminal_device", "device_id", "device");
        add("employee", "branch_id", "branch");
        add("employee_branch", "employee_id", "employee");
        add("employee_branch", "branch_group_id", "branch_group");
        add("emp_grp_set", "employee_id", "employee");
        add("emp_grp_set", "employee_group_id", "employee_group");
        add("user_function", "employee_id", "employee");
        add("user_function", "pos_function_id", "pos_function");
        add("igroup", "icategory_id", "icategory");
        add("isgroup", "igroup_id", "igroup");
        add("product", "brand_id", "brand");
        add("product", "supplier_id", "supplier");
        add("product", "icategory_id", "icategory");
        add("product", "igroup_id", "igroup");
        add("product", "isgroup_id", "isgroup");
        add("product", "season_id", "season");
        add("product", "style_id", "style");
        add("product", "colour_id", "colour");
        add("product", "size_id", "size");
        add("product", "vat_id", "vat");
        add("kit", "kit_product_id", "product");
        add("kit", "product_id", "product");
        add("rfid_tag", "product_id", "product");
        add("rfid_tag", "branch_id", "branch");
    }

    void foreignKeysResolve()
    {
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(QString, target);
        const QSet<qint64> targets = ids(target);
        int references = 0;
        for (const ErpSimSyncRow& row : sync->rows(table)) {
            const QJsonValue value = row.payload.value(column);
            if (value.isUndefined() || value.isNull()) continue;
            ++references;
            QVERIFY2(targets.contains(static_cast<qint64>(value.toDouble())),
                     qPrintable(QStringLiteral("%1 %2 names %3 %4, which is not there")
                                    .arg(table)
                                    .arg(number(row, "id"))
                                    .arg(target)
                                    .arg(value.toDouble())));
        }
        QVERIFY2(references > 0, "no row uses the reference at all");
    }

    void productsSitInTheirOwnGroupsAndTagsCarryTheirProductsEan()
    {
        std::map<qint64, qint64> groupOfSubgroup;
        for (const ErpSimSyncRow& row : sync->rows(QStringLiteral("isgroup")))
            groupOfSubgroup[number(row, "id")] = number(row, "igroup_id");
        std::map<qint64, qint64> categoryOfGroup;
        for (const ErpSimSyncRow& row : sync->rows(QStringLiteral("igroup")))
            categoryOfGroup[number(row, "id")] = number(row, "icategory_id");
        const QList<ErpSimSyncRow> products = sync->rows(QStringLiteral("product"));
        for (const ErpSimSyncRow& row : products) {
            QCOMPARE(groupOfSubgroup.at(number(row, "isgroup_id")), number(row, "igroup_id"));
            QCOMPARE(categoryOfGroup.at(number(row, "igroup_id")), number(row, "icategory_id"));
            QVERIFY2(row.payload.value(QStringLiteral("price")).toDouble() > 0,
                     qPrintable(text(row, "description") + QStringLiteral(" has no price")));
        }
        for (const ErpSimSyncRow& tag : sync->rows(QStringLiteral("rfid_tag"))) {
            QCOMPARE(text(tag, "ean"), text(product(number(tag, "product_id"), products), "ean"));
            QCOMPARE(text(tag, "tag_id").size(), 24);
        }
    }

    void ean13CheckDigits_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("valid");
        QTest::newRow("a well-known valid code") << QStringLiteral("4006381333931") << true;
        QTest::newRow("check digit 0") << QStringLiteral("9780201379624") << true;
        QTest::newRow("wrong check digit") << QStringLiteral("4006381333932") << false;
        QTest::newRow("two digits swapped") << QStringLiteral("4006381333391") << false;
        QTest::newRow("twelve digits") << QStringLiteral("400638133393") << false;
        QTest::newRow("a letter") << QStringLiteral("40063813339A1") << false;
    }

    void ean13CheckDigits()
    {
        QFETCH(QString, code);
        QFETCH(bool, valid);
        QCOMPARE(isValidEan13(code), valid);
    }

    void productBarcodesAreValidAndUnique()
    {
        QSet<QString> codes;
        for (const ErpSimSyncRow& row : sync->rows(QStringLiteral("product"))) {
            for (const char* column : {"ean", "int_ean"}) {
                const QString code = text(row, column);
                QVERIFY2(isValidEan13(code), qPrintable(QStringLiteral("product %1 %2 %3 is no valid EAN-13")
                                                            .arg(number(row, "id"))
                                                            .arg(QLatin1String(column), code)));
                QVERIFY2(!codes.contains(code), qPrintable(code + QStringLiteral(" names two products")));
                codes.insert(code);
            }
        }
        QSet<QString> tags;
        for (const ErpSimSyncRow& row : sync->rows(QStringLiteral("rfid_tag"))) {
            QVERIFY2(!tags.contains(text(row, "tag_id")), qPrintable(text(row, "tag_id") + QStringLiteral(" twice")));
            tags.insert(text(row, "tag_id"));
        }
    }

    void publishedPasswordsMatchWithTheTerminalsCheck()
    {
        QCOMPARE(demo.logins.size(), sync->rows(QStringLiteral("employee")).size());
        for (const DemoLogin& login : demo.logins) {
            const auto row = sync->row(QStringLiteral("employee"), [&] {
                for (const ErpSimSyncRow& employee : sync->rows(QStringLiteral("employee"))) {
                    if (number(employee, "id") == login.employeeId) return employee.guid;
                }
                return QString();
            }());
            QVERIFY(row);
            const QString hash = text(*row, "password");
            QVERIFY2(bcrypt::isSupportedHash(hash), qPrintable(login.loginName + QStringLiteral(": unsupported hash")));
            QVERIFY2(hash.startsWith(QLatin1String("$2b$10$")), qPrintable(hash.left(7)));
            QVERIFY2(bcrypt::passwordMatches(login.password.toUtf8(), hash.toLatin1()),
                     qPrintable(login.loginName + QStringLiteral(": the published password does not match")));
            QVERIFY(!bcrypt::passwordMatches(login.password.toUtf8() + "x", hash.toLatin1()));
            QCOMPARE(number(*row, "enabled") == 1, login.enabled);
            QCOMPARE(text(*row, "login_name"), login.loginName);
        }
        QVERIFY2(std::any_of(demo.logins.cbegin(), demo.logins.cend(), [](const DemoLogin& l) { return !l.enabled; }),
                 "the demo has no disabled employee");
    }

    void seedingIsDeterministic()
    {
        const auto again = seeded();
        const auto otherSeed =
            seeded(DemoCatalogueOptions{.products = DemoCatalogueOptions::defaultProducts, .seed = 7});
        int differentPrices = 0;
        for (const QString& table : downloadTables + QStringList{QStringLiteral("customer")}) {
            const QList<ErpSimSyncRow> first = sync->rows(table);
            const QList<ErpSimSyncRow> second = again->rows(table);
            QCOMPARE(second.size(), first.size());
            for (qsizetype i = 0; i < first.size(); ++i) {
                QVERIFY2(first[i].guid == second[i].guid && first[i].payload == second[i].payload,
                         qPrintable(QStringLiteral("%1 %2 differs between two runs").arg(table, first[i].guid)));
            }
            if (table != QLatin1String("product")) continue;
            const QList<ErpSimSyncRow> reseeded = otherSeed->rows(table);
            for (qsizetype i = 0; i < first.size(); ++i) {
                QCOMPARE(reseeded[i].guid, first[i].guid);
                QCOMPARE(text(reseeded[i], "ean"), text(first[i], "ean"));
                if (reseeded[i].payload.value(QStringLiteral("price")) !=
                    first[i].payload.value(QStringLiteral("price")))
                    ++differentPrices;
            }
        }
        QVERIFY2(differentPrices > DemoCatalogueOptions::defaultProducts / 2, "the seed does not drive the prices");
    }

    void largeCataloguesKeepTheirShape()
    {
        const auto large = seeded(DemoCatalogueOptions{.products = 5000});
        const QList<ErpSimSyncRow> products = large->rows(QStringLiteral("product"));
        QCOMPARE(products.size(), 5000);
        QSet<QString> codes;
        for (const ErpSimSyncRow& row : products)
            codes.insert(text(row, "ean"));
        QCOMPARE(codes.size(), 5000);
        // A kit per hundred products on top of the demo's own two (five lines).
        QCOMPARE(large->rows(QStringLiteral("kit")).size(), 5 + 2 * 50);
        QCOMPARE(large->head(QStringLiteral("product")), qint64{5000});
        QCOMPARE(large->rows(QStringLiteral("employee")).size(), sync->rows(QStringLiteral("employee")).size());
    }

    void tooSmallACatalogueIsRefused()
    {
        ErpSimSync empty([] { return QDateTime::currentDateTimeUtc(); });
        QVERIFY_THROWS_EXCEPTION(
            std::invalid_argument,
            seedDemoCatalogue(empty, DemoCatalogueOptions{.products = DemoCatalogueOptions::minimumProducts - 1}));
        QVERIFY(empty.rows(QStringLiteral("company")).isEmpty());
    }

    // ---- Over real sockets, read by the terminal's own synchronisation client ----

    void terminalBootstrapOffersTheBranchesAndTerminals()
    {
        test::SyncApiWire wire;
        seedDemoCatalogue(wire.sync());
        const std::vector<ServerChange> catalogue = test::await(wire.api->terminalBootstrap("valtora-demo-device-01"));
        std::set<std::pair<qint64, qint64>> terminals;
        std::map<qint64, std::string> branchCodes;
        std::set<std::string> tables;
        for (const ServerChange& change : catalogue) {
            tables.insert(change.tableName);
            QCOMPARE(change.operation, SyncOperation::insert);
            if (change.tableName == "branch") {
                branchCodes[change.payload.at("id").get<qint64>()] =
                    change.payload.at("branch_code").get<std::string>();
            }
            if (change.tableName == "branch_terminal") {
                terminals.insert(
                    {change.payload.at("branch_id").get<qint64>(), change.payload.at("terminal_no").get<qint64>()});
            }
        }
        QCOMPARE(tables, (std::set<std::string>{"branch", "branch_terminal", "company", "curr_code"}));
        QCOMPARE(branchCodes.size(), static_cast<std::size_t>(demo.branches.size()));
        for (const DemoBranch& branch : demo.branches)
            QCOMPARE(QString::fromStdString(branchCodes.at(branch.id)), branch.code);
        QCOMPARE(terminals.size(), static_cast<std::size_t>(demo.terminals.size()));
        for (const DemoTerminal& terminal : demo.terminals)
            QVERIFY(terminals.contains({terminal.branchId, terminal.terminalNo}));
    }

    void changePagesReachTheEndOfEveryDownloadTable()
    {
        test::SyncApiWire wire;
        seedDemoCatalogue(wire.sync());
        wire.registerDevice();
        const std::map<std::string, std::string> summary = test::await(wire.api->changeSummary(wire.identity));
        for (const QString& table : downloadTables) {
            const std::string name = table.toStdString();
            QVERIFY2(summary.contains(name), qPrintable(table + QStringLiteral(" is missing from the summary")));
            std::string cursor = "BOOTSTRAP";
            std::set<std::string> guids;
            int pages = 0;
            for (bool more = true; more;) {
                QVERIFY2(++pages <= 100, qPrintable(table + QStringLiteral(" pages without end")));
                const SyncChangePage page = test::await(wire.api->changes(wire.identity, name, cursor));
                for (const ServerChange& change : page.changes) {
                    QCOMPARE(change.tableName, name);
                    QVERIFY2(guids.insert(change.recordGuid).second,
                             qPrintable(table + QStringLiteral(" listed a row twice")));
                }
                QVERIFY2(page.changes.empty() ||
                             std::stoll(page.nextCursor) > (cursor == "BOOTSTRAP" ? 0 : std::stoll(cursor)),
                         qPrintable(table + QStringLiteral(" did not move its cursor")));
                QVERIFY(page.changes.size() <= static_cast<std::size_t>(HttpSyncApi::pageLimit));
                cursor = page.nextCursor;
                more = page.hasMore;
            }
            QCOMPARE(guids.size(), static_cast<std::size_t>(wire.sync().rows(table).size()));
            QCOMPARE(cursor, summary.at(name));
        }
    }

    void customersAreFoundBySearch()
    {
        test::SyncApiWire wire;
        seedDemoCatalogue(wire.sync());
        const std::vector<ServerChange> found =
            test::await(wire.api->customers(wire.identity, std::nullopt, std::string("Nkosi")));
        QCOMPARE(found.size(), std::size_t{1});
        QCOMPARE(found.front().payload.at("type").get<std::string>(), std::string("DEBTOR"));
        QCOMPARE(found.front().payload.at("guid_customer").get<std::string>(), found.front().recordGuid);
    }

    // ---- The terminal's own repositories on the downloaded catalogue ----

    void theTerminalRegistersAndThePublishedLoginsSignIn()
    {
        CatalogueDatabase local(*sync);
        SqliteLocalAccessRepository access(local.database());
        const DemoTerminal& first = demo.terminals.front();
        const TerminalRegistration registration =
            test::await(access.registerTerminal(first.branchId, first.terminalNo));
        QCOMPARE(registration.id, first.id);
        QCOMPARE(registration.branchName, demo.branches.front().name);
        for (const DemoBranch& branch : demo.branches)
            QVERIFY(test::await(access.hasLocalLoginData(branch.id)));
        for (const DemoLogin& login : demo.logins) {
            if (login.enabled) {
                const LocalEmployee employee =
                    test::await(access.authenticateEmployee(login.loginName, login.password));
                QCOMPARE(employee.id, login.employeeId);
            } else {
                QVERIFY_THROWS_EXCEPTION(InvalidLocalCredentialsException,
                                         test::await(access.authenticateEmployee(login.loginName, login.password)));
            }
        }
    }

    void supervisorCodesAuthoriseWhatTheirGroupGrants()
    {
        CatalogueDatabase local(*sync);
        SqliteLocalSalesRepository sales(local.database());
        for (const DemoLogin& login : demo.logins) {
            if (login.authCode.isEmpty()) continue;
            for (const int function : {1, 31, 32, 44}) {
                if (login.enabled) {
                    QCOMPARE(test::await(sales.authorise(function, login.authCode)), login.loginName);
                } else {
                    QVERIFY_THROWS_EXCEPTION(InvalidSalesAuthoriserException,
                                             test::await(sales.authorise(function, login.authCode)));
                }
            }
        }
        // Cashiers hold the functions' rows, without permission.
        QCOMPARE(local.connection()
                     .query("SELECT COUNT(*) AS n FROM user_function uf JOIN employee e ON e.id = uf.employee_id "
                            "WHERE e.auth_code IS NULL AND uf.permission = 1")
                     .front()["n"]
                     .integer(),
                 std::int64_t{0});
    }

    void everyTerminalSellsWithItsConfiguration()
    {
        CatalogueDatabase local(*sync);
        SqliteLocalAccessRepository access(local.database());
        SqliteLocalSalesRepository sales(local.database());
        for (const DemoTerminal& terminal : demo.terminals) {
            const TerminalRegistration registration =
                test::await(access.registerTerminal(terminal.branchId, terminal.terminalNo));
            const TerminalSalesConfiguration configuration = test::await(sales.loadConfiguration(registration));
            QCOMPARE(configuration.branchId, terminal.branchId);
            QCOMPARE(configuration.vatBranch, terminal.branchId == 1);
            QVERIFY(!test::await(sales.loadPaymentTypes(registration)).isEmpty());
        }
    }

    void publishedBarcodesScanAsDocumented()
    {
        CatalogueDatabase local(*sync);
        SqliteLocalAccessRepository access(local.database());
        SqliteLocalSalesRepository sales(local.database());
        for (const DemoBarcode& barcode : demo.barcodes) {
            const DemoTerminal* till = nullptr;
            for (const DemoTerminal& terminal : demo.terminals) {
                if (terminal.branchId == barcode.branchId && till == nullptr) till = &terminal;
            }
            QVERIFY(till != nullptr);
            const TerminalRegistration registration =
                test::await(access.registerTerminal(till->branchId, till->terminalNo));
            const QString what = barcode.code + QStringLiteral(" (") + barcode.what + u')';
            if (barcode.outcome == DemoBarcode::Outcome::refused) {
                QVERIFY_THROWS_EXCEPTION(LocalSalesException,
                                         test::await(sales.resolveScan(barcode.code, registration)));
                continue;
            }
            try {
                const LocalScanResult result = test::await(sales.resolveScan(barcode.code, registration));
                QVERIFY2(result.requiresRfidSelection() == (barcode.outcome == DemoBarcode::Outcome::asksForTag),
                         qPrintable(what));
            } catch (const std::exception& error) {
                QFAIL(qPrintable(what + QStringLiteral(" was refused: ") + QString::fromUtf8(error.what())));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestErpSimDemoCatalogue)
#include "tst_erp_sim_demo_catalogue.moc"
