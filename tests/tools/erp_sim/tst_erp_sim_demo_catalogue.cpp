// The demo catalogue of erp-sim: its rows hang together, they fit the terminal's own tables, the
// published logins, supervisor codes and barcodes work with the terminal's own repositories, and
// the synchronisation API serves all of it over real sockets to the terminal's own client.

#include "core/database/operational/operational_database.h"
#include "core/database/sqlite.h"
#include "core/support/clock.h"
#include "features/access/data/bcrypt_password_check.h"
#include "features/access/data/sqlite_local_access_repository.h"
#include "features/access/domain/local_access_exceptions.h"
#include "features/sales/data/sqlite_local_sales_repository.h"
#include "features/sales/domain/local_sales_exception.h"
#include "features/sync/api/sync_api_wire.h"
#include "features/sync/data/sqlite_sync_terminal_setup.h"
#include "support/await.h"
#include "support/schema_fixture.h"

#include "erp-sim/demo_catalogue.h"
#include "erp-sim/demo_histories.h"
#include "erp-sim/reprints/erp_sim_reprints.h"
#include "erp-sim/shift/shift_state.h"
#include "erp-sim/sync/sync_state.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <map>
#include <memory>
#include <optional>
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

// The terminal's own record of how a row stands towards the ERP. The seeded payloads may carry
// none of these names: CatalogueDatabase::insert writes three of them itself, and a payload
// holding one would name the same column twice in its INSERT.
const QSet<QString> syncColumns{QStringLiteral("sync_status"),    QStringLiteral("sync_version"),
                                QStringLiteral("server_version"), QStringLiteral("last_modified_source"),
                                QStringLiteral("last_synced_at"), QStringLiteral("last_sync_attempt_at"),
                                QStringLiteral("sync_attempts"),  QStringLiteral("sync_error")};

// The column that repeats a row's GUID inside its payload. It is the table's name behind "guid_",
// so "branch" gives "guid_branch"; the two tables named here break that pattern and must be
// answered before the general rule.
QString guidColumnOf(const QString& table)
{
    if (table == QLatin1String("employee_group")) return QStringLiteral("guid_employee_group_id");
    if (table == QLatin1String("rfid_tag")) return QStringLiteral("guid_rfidtag");
    return QStringLiteral("guid_") + table;
}

// A fresh, seeded ledger that belongs to the caller. Tests that add rows or compare two runs take
// one of their own, so the ledger shared by the test class stays as initTestCase left it.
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

// A row's text column, empty when it is absent, null or not a text. A number is not turned into
// text: a barcode seeded as a JSON number would read as empty here and fail the barcode checks.
QString text(const ErpSimSyncRow& row, const char* column)
{
    return row.payload.value(QLatin1String(column)).toString();
}

// Turns a payload value into what SQLite binds. JSON has one number type while the tables tell
// integers from reals, so the split is made here from the value itself.
sqlite::Value sqliteValue(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return value.toBool();
    case QJsonValue::Double: {
        const double number = value.toDouble();
        // A number that survives the trip through long long unchanged is bound as an integer: 12.0
        // becomes 12 and equals 12.0 again, whereas 12.5 becomes 12, differs, and stays a real.
        // Ids and flags thus arrive as integers.
        if (number == static_cast<double>(static_cast<long long>(number))) return static_cast<long long>(number);
        return number;
    }
    case QJsonValue::String:
        return value.toString().toStdString();
    // Null lands here and becomes SQL NULL. So would a list or an object, which has no column
    // form: its content would be lost without an error at this point, unless the column refuses
    // NULL.
    default:
        return nullptr;
    }
}

// The catalogue written into a copy of the terminal's own database as a download writes it: the
// payload's columns and the row marked synchronised. An insert fails on a column the table does not
// have and on a value its checks refuse.
class CatalogueDatabase {
public:
    // Copies the schema asset into a temporary folder and fills the copy, so each test works on
    // its own file and the asset stays unchanged. A row the tables refuse throws out of the
    // constructor, which fails the test that builds the database.
    explicit CatalogueDatabase(const ErpSimSync& sync)
    {
        if (!folder_.isValid()) throw std::runtime_error("no temporary folder");
        const QString file = test::copyInto(test::schemaAssetFile(), folder_, QStringLiteral("valtora_pos.sqlite3"));
        database_ = OperationalDatabaseFactory(file).open();
        // The rows go in table by table in download order. The customers are no part of the
        // download list and are added behind it.
        for (const QString& table : downloadTables + QStringList{QStringLiteral("customer")}) {
            for (const ErpSimSyncRow& row : sync.rows(table))
                insert(row);
        }
        // The terminal's own configuration row is not part of the catalogue, so it is written by
        // hand. It carries the id 1 and the device id under which this copy of the database acts
        // as a terminal.
        connection().execute("INSERT INTO config (id, company_id, refresh_token, device_id, db_name, db_host, "
                             "db_port) VALUES (1, 1, 'refresh', 'valtora-demo-device-01', 'valtora_demo', "
                             "'erp-db.demo.internal', 5432)");
    }

    // The reference is valid as long as this object lives. The tests therefore declare the
    // CatalogueDatabase before the repositories they build on it, so that it is destroyed after
    // them.
    OperationalDatabase& database() { return *database_; }
    sqlite::Connection& connection() { return database_->connection(); }

private:
    // Builds one INSERT per row from whatever columns the payload has, instead of from a fixed
    // list. A column unknown to the table therefore reaches SQLite and is refused there, which is
    // what the catalogue tests rely on.
    void insert(const ErpSimSyncRow& row)
    {
        std::string columns;
        std::string marks;
        sqlite::Params values;
        // Name, mark and value are added together, so the n-th mark belongs to the n-th value. A
        // payload of id 1 and name "x" gives the columns "id", "name" with two marks, and the
        // values 1 and "x".
        for (auto at = row.payload.begin(); at != row.payload.end(); ++at) {
            columns += '"' + at.key().toStdString() + "\", ";
            marks += "?, ";
            values.push_back(sqliteValue(at.value()));
        }
        // The bookkeeping columns follow the payload's. Two of them are literals and only
        // server_version takes a mark, so the row's version has to be the last value pushed;
        // pushed earlier, it would shift each payload value by one column.
        columns += "sync_status, server_version, last_modified_source";
        marks += "'SYNCED', ?, 'SYNC'";
        values.emplace_back(static_cast<long long>(row.version));
        connection().execute("INSERT INTO \"" + row.table.toStdString() + "\" (" + columns + ") VALUES (" + marks + ")",
                             values);
    }

    // Declared before the database on purpose: members are destroyed in reverse order, so the
    // database is closed before the folder that holds its file is removed.
    QTemporaryDir folder_;
    std::unique_ptr<OperationalDatabase> database_;
};

// The reprint payloads as the terminal's reprint printer checks them: keys without regard to case,
// numbers finite (JSON numbers or numeric texts), dates ISO-8601. Each check answers what is wrong,
// empty when nothing is.
QJsonObject foldedKeys(const QJsonObject& object)
{
    // Only the keys of this one object are folded. Nested objects and list rows keep theirs and
    // have to be folded when they are reached. Two keys that differ only in case fall together,
    // and the later one replaces the earlier.
    QJsonObject folded;
    for (auto at = object.begin(); at != object.end(); ++at)
        folded.insert(at.key().toLower(), at.value());
    return folded;
}

// Accepts a JSON number or a text that is a number as a whole: 12.5 and " 12.50 " pass, "R 12" and
// an empty text do not. Absent, null and boolean values are refused because they are neither.
bool finiteNumber(const QJsonValue& value)
{
    if (value.isDouble()) return std::isfinite(value.toDouble());
    bool ok = false;
    const double parsed = value.toString().trimmed().toDouble(&ok);
    return value.isString() && ok && std::isfinite(parsed);
}

// Accepts a date with a time, with or without milliseconds, or a bare date such as 2027-03-01. A
// value that is not a text, a timestamp given as a number for instance, is refused.
bool isoDate(const QJsonValue& value)
{
    const QString text = value.toString().trimmed();
    return value.isString() &&
           (QDateTime::fromString(text, Qt::ISODateWithMs).isValid() || QDate::fromString(text, Qt::ISODate).isValid());
}

// Looks for the keys exactly as given, so the object must have been folded and the keys must be in
// lower case. It stops at the first key at fault; where names the place in the message, as in:
// header: no finite "amount".
QString missingNumbers(const QJsonObject& folded, const QStringList& keys, const QString& where)
{
    for (const QString& key : keys) {
        if (!finiteNumber(folded.value(key))) return where + QStringLiteral(": no finite \"") + key + u'"';
    }
    return {};
}

// The rows of a top-level list, folded; "invalid" when the value is not a list of objects.
std::optional<QList<QJsonObject>> foldedRows(const QJsonValue& value)
{
    QList<QJsonObject> rows;
    // A list that is absent or null counts as an empty one. Only a value of the wrong type gives
    // nullopt, so a caller that insists on rows has to test isEmpty() as well.
    if (value.isUndefined() || value.isNull()) return rows;
    if (!value.isArray()) return std::nullopt;
    for (const QJsonValue& row : value.toArray()) {
        if (!row.isObject()) return std::nullopt;
        rows.append(foldedKeys(row.toObject()));
    }
    return rows;
}

// Checks that each row of a list has the named numbers. The list itself may be missing or empty,
// because then there is no row to find fault with; slipProblem asks for rows separately where a
// slip needs them.
QString rowsProblem(const QJsonObject& payload, const char* list, const QStringList& numbers)
{
    const auto rows = foldedRows(payload.value(QLatin1String(list)));
    if (!rows) return QStringLiteral("\"%1\" is not a list of objects").arg(QLatin1String(list));
    for (const QJsonObject& row : *rows) {
        const QString problem = missingNumbers(row, numbers, QLatin1String(list));
        if (!problem.isEmpty()) return problem;
    }
    return {};
}

// The lines of a slip. Unlike rowsProblem it refuses an empty list. With priced set each line also
// needs a price and a line total; gift notes and transfers are checked without them.
QString linesProblem(const QJsonObject& payload, bool priced)
{
    const auto lines = foldedRows(payload.value(QStringLiteral("lines")));
    if (!lines || lines->isEmpty()) return QStringLiteral("no lines");
    for (const QJsonObject& line : *lines) {
        // One of the two is enough to name the article. The line is at fault only when both the
        // description and the EAN are blank, and blanks alone count as nothing.
        if (line.value(QStringLiteral("description")).toString().trimmed().isEmpty() &&
            line.value(QStringLiteral("ean")).toString().trimmed().isEmpty())
            return QStringLiteral("a line without description or EAN");
        QStringList numbers{QStringLiteral("quantity")};
        if (priced) numbers << QStringLiteral("price") << QStringLiteral("linetotalat");
        const QString problem = missingNumbers(line, numbers, QStringLiteral("lines"));
        if (!problem.isEmpty()) return problem;
    }
    return {};
}

// The slip shape of a kind ("invoice", "giftInvoice", "shiftClose", "payout", "ibt", "debtorSlip",
// "laybyPayment"), with the number its header must carry.
QString slipProblem(const QString& kind, const QJsonObject& raw, const QString& number)
{
    // Folding goes one level at a time: here the payload's own keys, below the header's, and each
    // list's rows in foldedRows. That is why the keys in this function are written in lower case
    // throughout.
    const QJsonObject payload = foldedKeys(raw);
    if (!payload.value(QStringLiteral("header")).isObject()) return QStringLiteral("no header object");
    const QJsonObject header = foldedKeys(payload.value(QStringLiteral("header")).toObject());
    const auto headerText = [&header](const char* key) { return header.value(QLatin1String(key)).toString(); };
    // The names an invoice uses. The branches below replace what differs for their kind: each
    // other kind has its own number key, and only the shift close takes its date from another key.
    QString numberKey = QStringLiteral("invoiceno");
    QString dateKey = QStringLiteral("date");
    QStringList headerNumbers;
    QString problem;
    if (kind == QLatin1String("invoice")) {
        headerNumbers = {QStringLiteral("totalat"), QStringLiteral("vat")};
        problem = linesProblem(payload, true);
    } else if (kind == QLatin1String("giftInvoice")) {
        numberKey = QStringLiteral("giftnoteno");
        problem = linesProblem(payload, false);
    } else if (kind == QLatin1String("shiftClose")) {
        numberKey = QStringLiteral("shiftno");
        dateKey = QStringLiteral("enddatetime");
        // A "sales" value that is not an object gives an empty object here, without an error. The
        // next line then names the real fault, before the missing total could hide it.
        const QJsonObject sales = foldedKeys(payload.value(QStringLiteral("sales")).toObject());
        if (!payload.value(QStringLiteral("sales")).isObject()) problem = QStringLiteral("no \"sales\" object");
        if (problem.isEmpty()) problem = missingNumbers(sales, {QStringLiteral("totalsales")}, QStringLiteral("sales"));
        if (problem.isEmpty())
            problem = rowsProblem(payload, "reconciliation",
                                  {QStringLiteral("expected"), QStringLiteral("actual"), QStringLiteral("difference")});
        if (problem.isEmpty()) problem = rowsProblem(payload, "paymentbreakdown", {QStringLiteral("amount")});
        // The optional can be dereferenced here because rowsProblem has just passed the same list:
        // had it not been a list of objects, problem would be set and the condition would stop
        // before this call. Keep this check behind the rowsProblem calls.
        if (problem.isEmpty() && foldedRows(payload.value(QStringLiteral("reconciliation")))->isEmpty())
            problem = QStringLiteral("no reconciliation rows");
        if (problem.isEmpty() && foldedRows(payload.value(QStringLiteral("paymentbreakdown")))->isEmpty())
            problem = QStringLiteral("no payment breakdown");
    } else if (kind == QLatin1String("payout")) {
        numberKey = QStringLiteral("payoutno");
        headerNumbers = {QStringLiteral("amount")};
        // The type is compared without regard to case, so "Expense" and "EXPENSE" both pass. A
        // missing type reads as an empty text and is refused.
        if (headerText("type").toUpper() != QLatin1String("EXPENSE") &&
            headerText("type").toUpper() != QLatin1String("PURCHASE"))
            problem = QStringLiteral("a payout type other than expense or purchase");
    } else if (kind == QLatin1String("ibt")) {
        numberKey = QStringLiteral("ibtno");
        problem = linesProblem(payload, false);
        // The count is optional, but when the header states one it must match: a linecount of 3
        // over two lines is a fault. A count given as a text reads as 0 and is refused too, as
        // there is at least one line by now.
        if (problem.isEmpty() && header.contains(QStringLiteral("linecount")) &&
            header.value(QStringLiteral("linecount")).toInt() !=
                payload.value(QStringLiteral("lines")).toArray().size())
            problem = QStringLiteral("a line count other than the lines'");
    } else if (kind == QLatin1String("debtorSlip")) {
        numberKey = QStringLiteral("receiptno");
        headerNumbers = {QStringLiteral("openingbalance"), QStringLiteral("amountpaid"), QStringLiteral("newbalance")};
        // The allocations may be absent; those that are there need a finite allocated amount.
        problem = rowsProblem(payload, "allocations", {QStringLiteral("amountallocated")});
    } else if (kind == QLatin1String("laybyPayment")) {
        numberKey = QStringLiteral("paymentno");
        headerNumbers = {QStringLiteral("amountpaid"), QStringLiteral("totalpaid"), QStringLiteral("remainingbalance")};
    } else {
        return QStringLiteral("an unknown kind");
    }
    // Faults in the body are reported before faults in the header, so the message names the first
    // thing wrong and not the last one checked.
    if (!problem.isEmpty()) return problem;
    // The number must be a text. A JSON number has an empty toString(), so a shift number sent as
    // 6 instead of "6" fails here, even though the amounts may come in either form.
    if (header.value(numberKey).toString().trimmed() != number)
        return QStringLiteral("the header's \"%1\" is not %2").arg(numberKey, number);
    if (!isoDate(header.value(dateKey))) return QStringLiteral("the header's \"%1\" is no ISO-8601 date").arg(dateKey);
    problem = missingNumbers(header, headerNumbers, QStringLiteral("header"));
    // A gift note is not asked about payments. For the other kinds the payments may be missing,
    // but each one listed needs a finite amount.
    if (problem.isEmpty() && kind != QLatin1String("giftInvoice"))
        problem = rowsProblem(payload, "payments", {QStringLiteral("amount")});
    return problem;
}

// Cents of a finite JSON number or numeric text.
qint64 centsOf(const QJsonValue& value)
{
    const double number = value.isDouble() ? value.toDouble() : value.toString().toDouble();
    // Money is compared in whole cents, because sums of binary fractions drift. 19.99 * 100 gives
    // 1998.9999999999998 as a double; rounding makes it 1999, where a plain cast would cut it to
    // 1998.
    return qRound64(number * 100);
}

} // namespace

Q_DECLARE_METATYPE(valtora::erpsim::DemoCatalogueOptions)

class TestErpSimDemoCatalogue : public QObject {
    Q_OBJECT

    std::unique_ptr<ErpSimSync> sync;
    // What the demo publishes about itself: its branches, terminals, logins and barcodes. The
    // tests hold it against the seeded rows, so a change to one without the other shows up.
    DemoCatalogue demo;

    // The ids of a table's rows.
    QSet<qint64> ids(const QString& table) const
    {
        QSet<qint64> result;
        // A row without an id would enter the set as 0. That the ids are positive and unique is
        // checked apart, in rowsCarryTheirIdentityAndOnlyLocalColumns.
        for (const ErpSimSyncRow& row : sync->rows(table))
            result.insert(number(row, "id"));
        return result;
    }

    // Answers a reference into the caller's list, so that list has to stay alive and unchanged
    // while the row is in use; do not pass a temporary and keep the result. An unknown id throws,
    // which fails the running test.
    const ErpSimSyncRow& product(qint64 id, const QList<ErpSimSyncRow>& products) const
    {
        for (const ErpSimSyncRow& row : products) {
            if (number(row, "id") == id) return row;
        }
        throw std::runtime_error("no product " + std::to_string(id));
    }

private slots:
    // Qt Test runs this once before the other tests. They share this ledger and only read it;
    // tests that change rows seed another.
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
        // The default catalogue has exactly the number of products asked for, not merely some.
        QCOMPARE(sync->rows(QStringLiteral("product")).size(), DemoCatalogueOptions::defaultProducts);
        QStringList expected = downloadTables + QStringList{QStringLiteral("customer")};
        expected.sort();
        // The seeding reports the tables it filled. It runs on a throwaway ledger, so the shared
        // one is not seeded twice. The expected names are sorted first, which means the report has
        // to be in sorted order as well.
        QCOMPARE(
            seedDemoCatalogue(*std::make_unique<ErpSimSync>([] { return QDateTime::currentDateTimeUtc(); })).tables,
            expected);
    }

    // Holds the payloads against the terminal's real schema, so a column renamed on either side
    // fails here with the table, the row and the column named, not later as an SQL error.
    void rowsCarryTheirIdentityAndOnlyLocalColumns()
    {
        const QString file = test::schemaAssetFile();
        auto schema = sqlite::Connection::open(file.toStdString(), sqlite::OpenFlag::readOnly);
        for (const QString& table : downloadTables + QStringList{QStringLiteral("customer")}) {
            QSet<QString> columns;
            // The columns are read from the database file itself. A table the schema does not have
            // gives no rows here, so the first payload key is then reported as no local column.
            for (const auto& column : schema.query("SELECT name FROM pragma_table_info(?)", {table.toStdString()}))
                columns.insert(QString::fromStdString(column["name"].text()));
            QSet<qint64> seen;
            for (const ErpSimSyncRow& row : sync->rows(table)) {
                const QString where = QStringLiteral("%1 %2: ").arg(table, row.guid);
                const QJsonValue id = row.payload.value(QStringLiteral("id"));
                // Asks for the type first, because number() would read a missing id as 0 and an id
                // given as text as 0 too.
                QVERIFY2(id.isDouble() && id.toDouble() >= 1, qPrintable(where + QStringLiteral("no positive id")));
                QVERIFY2(!seen.contains(number(row, "id")), qPrintable(where + QStringLiteral("id used twice")));
                seen.insert(number(row, "id"));
                // The GUID stands twice, as the ledger's key and as a payload column. If the two
                // differed, the terminal would store a row under another identity than the one the
                // ERP uses for it.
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
        // One data row per reference, named "table.column", so a failure names the reference at
        // once. A new reference between demo tables needs a line here, or nothing checks it.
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

    // Checks one column: each value that is set must be the id of a row in the target table. Both
    // sides come from the ledger alone, so the check does not depend on a database enforcing its
    // foreign keys.
    void foreignKeysResolve()
    {
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(QString, target);
        const QSet<qint64> targets = ids(target);
        int references = 0;
        for (const ErpSimSyncRow& row : sync->rows(table)) {
            const QJsonValue value = row.payload.value(column);
            // A reference may be left empty; such rows are passed over and not counted.
            if (value.isUndefined() || value.isNull()) continue;
            ++references;
            QVERIFY2(targets.contains(static_cast<qint64>(value.toDouble())),
                     qPrintable(QStringLiteral("%1 %2 names %3 %4, which is not there")
                                    .arg(table)
                                    .arg(number(row, "id"))
                                    .arg(target)
                                    .arg(value.toDouble())));
        }
        // Without this count the test would prove nothing for a column that no row sets. A
        // misspelt column name would skip each row and pass.
        QVERIFY2(references > 0, "no row uses the reference at all");
    }

    void productsSitInTheirOwnGroupsAndTagsCarryTheirProductsEan()
    {
        // Sub-group to group and group to category, built from the group tables. The product's own
        // three columns are then compared with this chain, since each of them could exist and
        // still belong to different groups.
        std::map<qint64, qint64> groupOfSubgroup;
        for (const ErpSimSyncRow& row : sync->rows(QStringLiteral("isgroup")))
            groupOfSubgroup[number(row, "id")] = number(row, "igroup_id");
        std::map<qint64, qint64> categoryOfGroup;
        for (const ErpSimSyncRow& row : sync->rows(QStringLiteral("igroup")))
            categoryOfGroup[number(row, "id")] = number(row, "icategory_id");
        const QList<ErpSimSyncRow> products = sync->rows(QStringLiteral("product"));
        for (const ErpSimSyncRow& row : products) {
            // at() throws when the product names a sub-group that is not seeded, so a gap in the
            // chain fails the test and does not compare as 0.
            QCOMPARE(groupOfSubgroup.at(number(row, "isgroup_id")), number(row, "igroup_id"));
            QCOMPARE(categoryOfGroup.at(number(row, "igroup_id")), number(row, "icategory_id"));
            QVERIFY2(row.payload.value(QStringLiteral("price")).toDouble() > 0,
                     qPrintable(text(row, "description") + QStringLiteral(" has no price")));
        }
        for (const ErpSimSyncRow& tag : sync->rows(QStringLiteral("rfid_tag"))) {
            QCOMPARE(text(tag, "ean"), text(product(number(tag, "product_id"), products), "ean"));
            // Only the length of the tag is checked here, not which characters it is made of; that
            // no tag is used twice is checked with the barcodes.
            QCOMPARE(text(tag, "tag_id").size(), 24);
        }
    }

    void ean13CheckDigits_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("valid");
        // The check digit brings the weighted sum to a multiple of ten, with weights 1 and 3 in
        // turn from the left. Here the first twelve digits give 20 + 3 * 23 = 89, so the
        // thirteenth has to be 1.
        QTest::newRow("a well-known valid code") << QStringLiteral("4006381333931") << true;
        QTest::newRow("check digit 0") << QStringLiteral("9780201379624") << true;
        QTest::newRow("wrong check digit") << QStringLiteral("4006381333932") << false;
        // The neighbouring 9 and 3 of the valid code have changed places. The weighted sum becomes
        // 14 + 3 * 29 = 101, which asks for the check digit 9, while the code still ends in 1.
        QTest::newRow("two digits swapped") << QStringLiteral("4006381333391") << false;
        // The valid code without its check digit: right digits, but one short of thirteen.
        QTest::newRow("twelve digits") << QStringLiteral("400638133393") << false;
        // Thirteen characters long, so the length alone does not give it away; the letter has to
        // be noticed.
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
        // One set for both columns. A code may therefore appear only once over "ean" and "int_ean"
        // together, even within one product, so that a scanned code leads to one product only.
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
        // The counts are compared first, because the loop walks only the published logins and
        // would not notice an employee who has none.
        QCOMPARE(demo.logins.size(), sync->rows(QStringLiteral("employee")).size());
        for (const DemoLogin& login : demo.logins) {
            // The ledger finds a row by its GUID while a published login carries the employee's
            // id, so the lambda looks up the GUID for that id first.
            const auto row = sync->row(QStringLiteral("employee"), [&] {
                for (const ErpSimSyncRow& employee : sync->rows(QStringLiteral("employee"))) {
                    if (number(employee, "id") == login.employeeId) return employee.guid;
                }
                return QString();
            }());
            QVERIFY(row);
            const QString hash = text(*row, "password");
            QVERIFY2(bcrypt::isSupportedHash(hash), qPrintable(login.loginName + QStringLiteral(": unsupported hash")));
            // The prefix states the bcrypt variant 2b and the cost 10. The failure message shows
            // only these first seven characters, not the hash.
            QVERIFY2(hash.startsWith(QLatin1String("$2b$10$")), qPrintable(hash.left(7)));
            QVERIFY2(bcrypt::passwordMatches(login.password.toUtf8(), hash.toLatin1()),
                     qPrintable(login.loginName + QStringLiteral(": the published password does not match")));
            // A wrong password has to fail, or a check that accepts everything would pass the line
            // above. The added letter only counts while the password is shorter than bcrypt's
            // limit of 72 bytes.
            QVERIFY(!bcrypt::passwordMatches(login.password.toUtf8() + "x", hash.toLatin1()));
            // A disabled employee's password has been matched above like the others. When signing
            // in is refused for that employee in a later test, the reason is thus the enabled flag
            // and not the password.
            QCOMPARE(number(*row, "enabled") == 1, login.enabled);
            QCOMPARE(text(*row, "login_name"), login.loginName);
        }
        // The tests of refused sign-ins need at least one disabled login; without it their refusal
        // branch would pass without having run.
        QVERIFY2(std::any_of(demo.logins.cbegin(), demo.logins.cend(), [](const DemoLogin& l) { return !l.enabled; }),
                 "the demo has no disabled employee");
    }

    void seedingIsDeterministic()
    {
        const auto again = seeded();
        // The same number of products under another seed: it shows which values the seed may move
        // and which have to stay put.
        const auto otherSeed =
            seeded(DemoCatalogueOptions{.products = DemoCatalogueOptions::defaultProducts, .seed = 7});
        int differentPrices = 0;
        for (const QString& table : downloadTables + QStringList{QStringLiteral("customer")}) {
            const QList<ErpSimSyncRow> first = sync->rows(table);
            const QList<ErpSimSyncRow> second = again->rows(table);
            QCOMPARE(second.size(), first.size());
            for (qsizetype i = 0; i < first.size(); ++i) {
                // Rows are compared by position, so their order has to repeat as well, not only
                // their content. The sizes were compared just before, which keeps the index within
                // both lists.
                QVERIFY2(first[i].guid == second[i].guid && first[i].payload == second[i].payload,
                         qPrintable(QStringLiteral("%1 %2 differs between two runs").arg(table, first[i].guid)));
            }
            if (table != QLatin1String("product")) continue;
            const QList<ErpSimSyncRow> reseeded = otherSeed->rows(table);
            for (qsizetype i = 0; i < first.size(); ++i) {
                // GUIDs and barcodes must not depend on the seed, or the published barcodes would
                // hold for one seed only.
                QCOMPARE(reseeded[i].guid, first[i].guid);
                QCOMPARE(text(reseeded[i], "ean"), text(first[i], "ean"));
                if (reseeded[i].payload.value(QStringLiteral("price")) !=
                    first[i].payload.value(QStringLiteral("price")))
                    ++differentPrices;
            }
        }
        // More than half of the prices must differ, not all of them, because two seeds may well
        // arrive at the same price for a product.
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
        // The head is the table's latest version. For 5000 products it is 5000, so the versions
        // are counted per table and each product took exactly one.
        QCOMPARE(large->head(QStringLiteral("product")), qint64{5000});
        // Only the products and what hangs on them grow with the option; the staff stays the same.
        QCOMPARE(large->rows(QStringLiteral("employee")).size(), sync->rows(QStringLiteral("employee")).size());
    }

    void tooSmallACatalogueIsRefused()
    {
        // The ledger has a name, because it is looked at again after the refusal.
        ErpSimSync empty([] { return QDateTime::currentDateTimeUtc(); });
        QVERIFY_THROWS_EXCEPTION(
            std::invalid_argument,
            seedDemoCatalogue(empty, DemoCatalogueOptions{.products = DemoCatalogueOptions::minimumProducts - 1}));
        // The refusal has to come before anything is written. "company" is the first table of the
        // download order, so a seeding that stopped halfway would most likely have left a row
        // there.
        QVERIFY(empty.rows(QStringLiteral("company")).isEmpty());
    }

    // ---- Over real sockets, read by the terminal's own synchronisation client ----

    void terminalBootstrapOffersTheBranchesAndTerminals()
    {
        test::SyncApiWire wire;
        seedDemoCatalogue(wire.sync());
        const std::vector<ServerChange> catalogue = test::await(wire.api->terminalBootstrap("valtora-demo-device-01"));
        // Sets and maps drop repetitions. Comparing their sizes with the published lists and then
        // looking up each published entry proves that both sides hold the same entries.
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
        // Exactly these four tables are offered at this stage: enough to choose a branch and a
        // terminal, with no employees, products or customers among them.
        QCOMPARE(tables, (std::set<std::string>{"branch", "branch_terminal", "company", "curr_code"}));
        QCOMPARE(branchCodes.size(), static_cast<std::size_t>(demo.branches.size()));
        for (const DemoBranch& branch : demo.branches)
            QCOMPARE(QString::fromStdString(branchCodes.at(branch.id)), branch.code);
        QCOMPARE(terminals.size(), static_cast<std::size_t>(demo.terminals.size()));
        for (const DemoTerminal& terminal : demo.terminals)
            QVERIFY(terminals.contains({terminal.branchId, terminal.terminalNo}));
    }

    // A terminal uploads its own row without the ERP's id (and with its counters raised); the row
    // the ERP then hands out must still set up the branch's other terminals.
    void aTerminalsUpdateLeavesItsRowFitToSetUpTheNextTerminal()
    {
        test::SyncApiWire wire;
        seedDemoCatalogue(wire.sync());
        const DemoTerminal& first = demo.terminals.at(0);
        const DemoTerminal& second = demo.terminals.at(1);
        // The story needs two terminals of one branch. If the demo's order changed, the test would
        // stop here and not fail further down for an unclear reason.
        QCOMPARE(second.branchId, first.branchId);
        // The identity has to be set before registerDevice(), so the device is registered as the
        // first terminal; the upload below goes out under the same identity.
        wire.identity = SyncDeviceIdentity{"valtora-demo-device-01", first.branchId, first.id};
        wire.registerDevice();

        const ErpSimSyncRow* held = nullptr;
        // Kept in a variable because held points into it; a pointer into the temporary answer of
        // rows() would dangle after the loop.
        const QList<ErpSimSyncRow> terminals = wire.sync().rows(QStringLiteral("branch_terminal"));
        for (const ErpSimSyncRow& row : terminals) {
            if (number(row, "id") == first.id) held = &row;
        }
        QVERIFY(held != nullptr);
        const std::string guid = text(*held, "guid_branch_terminal").toStdString();
        nlohmann::ordered_json payload =
            nlohmann::ordered_json::parse(QJsonDocument(held->payload).toJson(QJsonDocument::Compact).toStdString());
        // Leaves out the ERP's id, the very case under test. If the ERP replaced its row with this
        // payload as it stands, the row would lose its id and could no longer set up another
        // terminal.
        payload.erase("id");
        // Any raise would do; it only has to differ from the seeded counter, so that the check at
        // the end can tell an update that was kept from one that was dropped.
        const qint64 raisedInvoice = number(*held, "next_invoice") + 41;
        payload["next_invoice"] = raisedInvoice;
        payload["activated"] = 1;

        SyncQueueItem update;
        update.id = 1;
        update.command = SyncProcedureCommand::updateBranchTerminal;
        update.tableName = "branch_terminal";
        update.localId = first.id;
        update.recordGuid = guid;
        update.operation = SyncOperation::update;
        update.payload = payload;
        update.localVersion = 2;
        // The version the seeded row has now, so the update states that it builds on what the ERP
        // currently holds.
        update.baseServerVersion = held->version;
        // Made of the device, the command, the row and its local version. The closing 2 is the
        // localVersion set above; change both together.
        update.idempotencyKey = wire.identity.deviceId + ":UPDATE_BRANCH_TERMINAL:" + guid + ":2";
        const std::vector<SyncAcknowledgement> acks = test::await(wire.api->upload(wire.identity, {update}));
        QCOMPARE(acks.size(), std::size_t{1});
        QCOMPARE(acks.front().status, SyncAcknowledgementStatus::synced);

        // The next terminal of the branch sets itself up from what the ERP now holds.
        const std::vector<ServerChange> setup = test::await(wire.api->terminalBootstrap("valtora-demo-device-02"));
        // The second terminal starts from an empty copy of the schema, holding only its
        // configuration row. What it knows about the branch can only come from the bootstrap
        // answer.
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString file = test::copyInto(test::schemaAssetFile(), folder, QStringLiteral("valtora_pos.sqlite3"));
        auto database = OperationalDatabaseFactory(file).open();
        database->connection().execute("INSERT INTO config (id, company_id, refresh_token, device_id, db_name, "
                                       "db_host, db_port) VALUES (1, 1, 'refresh', 'valtora-demo-device-02', "
                                       "'valtora_demo', 'erp-db.demo.internal', 5432)");
        // Declared before the set-up that is given it, so it outlives that object.
        const SystemClock clock;
        SqliteSyncTerminalSetup terminalSetup(database->connection(), clock);
        // An exception is caught only to report its text: the message then says which part of the
        // set-up was refused.
        try {
            terminalSetup.applyTerminalBootstrap("valtora-demo-device-02", setup);
        } catch (const std::exception& error) {
            QFAIL(qPrintable(QStringLiteral("the second terminal's set-up was refused: ") +
                             QString::fromUtf8(error.what())));
        }
        SqliteLocalAccessRepository access(*database);
        const TerminalRegistration registration =
            test::await(access.registerTerminal(second.branchId, second.terminalNo));
        // The second terminal is found under the id the demo published for it, so its row came
        // through the first one's update unharmed.
        QCOMPARE(registration.id, second.id);

        // The update itself was kept: the first terminal's row carries its raised counter.
        const auto firstRow = database->connection().query(
            "SELECT next_invoice, terminal_no FROM branch_terminal WHERE id = ?", {static_cast<long long>(first.id)});
        QCOMPARE(firstRow.size(), std::size_t{1});
        QCOMPARE(firstRow.front()["next_invoice"].integer(), static_cast<std::int64_t>(raisedInvoice));
        QCOMPARE(firstRow.front()["terminal_no"].integer(), static_cast<std::int64_t>(first.terminalNo));
    }

    void changePagesReachTheEndOfEveryDownloadTable()
    {
        test::SyncApiWire wire;
        seedDemoCatalogue(wire.sync());
        wire.registerDevice();
        // The summary gives a cursor per table. Paging a table to its end must arrive at exactly
        // that cursor, which is compared after the loop.
        const std::map<std::string, std::string> summary = test::await(wire.api->changeSummary(wire.identity));
        for (const QString& table : downloadTables) {
            const std::string name = table.toStdString();
            QVERIFY2(summary.contains(name), qPrintable(table + QStringLiteral(" is missing from the summary")));
            // The word stands for the start, before any row has been read. The comparison further
            // down therefore counts it as 0, as it is no number and std::stoll would throw on it.
            std::string cursor = "BOOTSTRAP";
            std::set<std::string> guids;
            int pages = 0;
            for (bool more = true; more;) {
                // Ends the loop if the server kept announcing more pages; otherwise such a fault
                // would hang the test instead of failing it.
                QVERIFY2(++pages <= 100, qPrintable(table + QStringLiteral(" pages without end")));
                const SyncChangePage page = test::await(wire.api->changes(wire.identity, name, cursor));
                for (const ServerChange& change : page.changes) {
                    QCOMPARE(change.tableName, name);
                    QVERIFY2(guids.insert(change.recordGuid).second,
                             qPrintable(table + QStringLiteral(" listed a row twice")));
                }
                // A page with rows must move the cursor forward: after a cursor of 500 the next
                // one has to be 501 or more. An empty page may leave it where it was.
                QVERIFY2(page.changes.empty() ||
                             std::stoll(page.nextCursor) > (cursor == "BOOTSTRAP" ? 0 : std::stoll(cursor)),
                         qPrintable(table + QStringLiteral(" did not move its cursor")));
                QVERIFY(page.changes.size() <= static_cast<std::size_t>(HttpSyncApi::pageLimit));
                cursor = page.nextCursor;
                more = page.hasMore;
            }
            // No row was listed twice, so equal counts mean that none was left out either.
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
        // The name has to match one customer only; the checks below look at that single row.
        QCOMPARE(found.size(), std::size_t{1});
        QCOMPARE(found.front().payload.at("type").get<std::string>(), std::string("DEBTOR"));
        QCOMPARE(found.front().payload.at("guid_customer").get<std::string>(), found.front().recordGuid);
    }

    // ---- The terminal's own repositories on the downloaded catalogue ----

    void theTerminalRegistersAndThePublishedLoginsSignIn()
    {
        // The sign-in runs on a database filled the way a download fills it, so the published data
        // is tried through the terminal's own queries and not only against the ledger.
        CatalogueDatabase local(*sync);
        SqliteLocalAccessRepository access(local.database());
        const DemoTerminal& first = demo.terminals.front();
        const TerminalRegistration registration =
            test::await(access.registerTerminal(first.branchId, first.terminalNo));
        QCOMPARE(registration.id, first.id);
        QCOMPARE(registration.branchName, demo.branches.front().name);
        // Each branch needs staff of its own stored locally; otherwise a terminal set up there
        // could not sign anybody in.
        for (const DemoBranch& branch : demo.branches)
            QVERIFY(test::await(access.hasLocalLoginData(branch.id)));
        for (const DemoLogin& login : demo.logins) {
            if (login.enabled) {
                const LocalEmployee employee =
                    test::await(access.authenticateEmployee(login.loginName, login.password));
                QCOMPARE(employee.id, login.employeeId);
            } else {
                // The login name and password are the published ones, and the password matches its
                // hash, so the refusal comes from the account being disabled.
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
            // Logins without a supervisor code are passed over here. The count below covers the
            // employees without one: none of them may hold a function with permission.
            if (login.authCode.isEmpty()) continue;
            for (const int function : {1, 31, 32, 44}) {
                if (login.enabled) {
                    // A granted authorisation answers the login name of the supervisor whose code
                    // was entered, so a code shared by two employees would show up as the wrong
                    // name.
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
            // Registering comes first for each terminal: its answer is what the sales repository
            // is asked with, both for the configuration and for the payment types.
            const TerminalRegistration registration =
                test::await(access.registerTerminal(terminal.branchId, terminal.terminalNo));
            const TerminalSalesConfiguration configuration = test::await(sales.loadConfiguration(registration));
            QCOMPARE(configuration.branchId, terminal.branchId);
            // In the demo only the branch with id 1 is a VAT branch, so both settings are covered
            // as long as there is a second branch.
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
            // A barcode is published for a branch, but a scan needs a registered terminal. The
            // loop takes the first terminal of that branch; the null test keeps later ones from
            // replacing it.
            const DemoTerminal* till = nullptr;
            for (const DemoTerminal& terminal : demo.terminals) {
                if (terminal.branchId == barcode.branchId && till == nullptr) till = &terminal;
            }
            QVERIFY(till != nullptr);
            const TerminalRegistration registration =
                test::await(access.registerTerminal(till->branchId, till->terminalNo));
            const QString what = barcode.code + QStringLiteral(" (") + barcode.what + u')';
            // There are three ways a scan may end: refused with an exception, answered with a
            // question for the tag, or answered directly. The first is settled here, and the
            // comparison below tells the other two apart.
            if (barcode.outcome == DemoBarcode::Outcome::refused) {
                QVERIFY_THROWS_EXCEPTION(LocalSalesException,
                                         test::await(sales.resolveScan(barcode.code, registration)));
                continue;
            }
            try {
                const LocalScanResult result = test::await(sales.resolveScan(barcode.code, registration));
                // Checked in both directions: a barcode that should ask for a tag must do so, and
                // one that should not must not.
                QVERIFY2(result.requiresRfidSelection() == (barcode.outcome == DemoBarcode::Outcome::asksForTag),
                         qPrintable(what));
            } catch (const std::exception& error) {
                QFAIL(qPrintable(what + QStringLiteral(" was refused: ") + QString::fromUtf8(error.what())));
            }
        }
    }

    void historicalPayoutsFallInTheReprintWindow()
    {
        // A fixed day, so the outcome does not depend on when the test runs.
        const QDate today(2027, 3, 1);
        auto ledger = seeded();
        QVERIFY(seedDemoHistories(*ledger, demo, today) > 0);
        const QList<ErpSimSyncRow> payouts = ledger->rows(QStringLiteral("pay_out"));
        QVERIFY(!payouts.isEmpty());
        for (const ErpSimSyncRow& payout : payouts) {
            // A missing or unreadable date gives an invalid QDate, which the next line reports
            // before the window is looked at.
            const QDate date = QDateTime::fromString(text(payout, "date"), Qt::ISODate).date();
            QVERIFY(date.isValid());
            QVERIFY(date <= today);
            // The bound itself is outside the window. Thirty days before 2027-03-01 is 2027-01-30,
            // so the earliest day allowed is 2027-01-31.
            QVERIFY(date > today.addDays(-30));
        }
        // Transfers only must not lie in the future; they may be older than the payouts' window.
        for (const ErpSimSyncRow& transfer : ledger->rows(QStringLiteral("ibt_header")))
            QVERIFY(QDateTime::fromString(text(transfer, "date"), Qt::ISODate).date() <= today);
    }

    void reprintDemoDocumentsHaveTheSlipShapes_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("number");
        QTest::addColumn<int>("daysAgo"); // -1: any age
        QTest::newRow("invoice of yesterday") << "invoice"
                                              << "INVRB0000201" << 1;
        QTest::newRow("its gift note") << "giftInvoice"
                                       << "INVRB0000201" << 1;
        QTest::newRow("debtor sale") << "invoice"
                                     << "INVRB0000202" << 3;
        QTest::newRow("debtor sale's gift note") << "giftInvoice"
                                                 << "INVRB0000202" << 3;
        // The account slip goes by the invoice's number: its header has to carry INVRB0000202 as
        // the receipt number.
        QTest::newRow("debtor sale's account slip") << "debtorSlip"
                                                    << "INVRB0000202" << 3;
        // Age does not keep the payload from being served: the document is twelve days old, and
        // its shape and date are checked like the others'.
        QTest::newRow("invoice too old to reprint") << "invoice"
                                                    << "INVRB0000203" << 12;
        QTest::newRow("payout") << "payout"
                                << "PORB000031" << 2;
        QTest::newRow("transfer") << "ibt"
                                  << "IBTRB000012" << -1;
        QTest::newRow("lay-by payment of today") << "laybyPayment"
                                                 << "LBPRB000005" << 0;
        QTest::newRow("close of shift 6") << "shiftClose"
                                          << "6" << 3;
        QTest::newRow("close of shift 7") << "shiftClose"
                                          << "7" << 2;
    }

    void reprintDemoDocumentsHaveTheSlipShapes()
    {
        QFETCH(QString, kind);
        QFETCH(QString, number);
        QFETCH(int, daysAgo);
        // Taken once and used for the clocks, the seeding and the expected dates. A test that runs
        // across midnight still counts the days from the same moment.
        const QDateTime now = QDateTime::currentDateTime();
        ErpSimSync ledger([now] { return now.toUTC(); });
        // The parts build on each other: the shifts on the ledger, the reprints on the shifts. The
        // seeding needs the reprints and the same shifts, so the closed shifts are found from
        // either side.
        ErpSimShifts shifts(ledger, [now] { return now.toUTC(); });
        ErpSimReprints reprints(shifts);
        seedDemoReprints(reprints, shifts, now.toUTC());

        // What the reprint routes answer for the document.
        QJsonObject payload;
        // A failed QCOMPARE inside a lambda leaves only the lambda. The test is marked as failed,
        // and the code below goes on with an empty payload, for which slipProblem answers "no
        // header object".
        const auto slip = [&payload](const std::pair<int, QJsonObject>& answer) {
            QCOMPARE(answer.first, 200);
            QCOMPARE(answer.second.value(QStringLiteral("success")), QJsonValue(true));
            payload = answer.second.value(QStringLiteral("payload")).toObject();
        };
        if (kind == QLatin1String("payout")) {
            slip(reprints.payoutPayload(QJsonObject{{QStringLiteral("payOutNo"), number}}));
        } else if (kind == QLatin1String("ibt")) {
            slip(reprints.ibtPayload(QJsonObject{{QStringLiteral("ibtNo"), number}}));
        } else if (kind == QLatin1String("laybyPayment")) {
            slip(reprints.laybyPaymentPayload(QJsonObject{{QStringLiteral("paymentNo"), number}}));
        } else if (kind == QLatin1String("shiftClose")) {
            payload = shifts
                          .closeSlip(QJsonObject{{QStringLiteral("shiftNo"), number},
                                                 {QStringLiteral("includePaymentBreakdown"), true}})
                          .value(QStringLiteral("payload"))
                          .toObject();
            // A closed shift must also be offered in the list of recent shifts, as closed and with
            // an end date; a slip that can be fetched but is not listed could not be picked.
            bool listed = false;
            for (const QJsonValue& item : reprints.recentShifts().value(QStringLiteral("items")).toArray()) {
                const QJsonObject shift = item.toObject();
                if (shift.value(QStringLiteral("shiftNo")).toString() != number) continue;
                listed =
                    shift.value(QStringLiteral("isClosed")).toBool() && isoDate(shift.value(QStringLiteral("endDate")));
            }
            QVERIFY(listed);
        } else {
            const auto [status, item] = reprints.invoiceByNo(number);
            QCOMPARE(status, 200);
            QVERIFY(isoDate(item.value(QStringLiteral("item")).toObject().value(QStringLiteral("date"))));
            // Picks the job by the path it is to be printed on. A kind handled in this branch that
            // is neither an invoice nor a gift note is taken for the debtor's slip.
            const QString path = kind == QLatin1String("invoice")       ? QStringLiteral("/api/print-invoice")
                                 : kind == QLatin1String("giftInvoice") ? QStringLiteral("/api/print-gift-note")
                                                                        : QStringLiteral("/api/print-debtor-receipt");
            // Both options are switched on only for the kind under test, so a gift note or an
            // account slip appears because it was asked for.
            const auto [jobsStatus, answer] = reprints.invoiceJobs(
                QJsonObject{{QStringLiteral("invoiceNo"), number},
                            {QStringLiteral("printGiftInvoice"), kind == QLatin1String("giftInvoice")},
                            {QStringLiteral("printDebtorReceipt"), kind == QLatin1String("debtorSlip")}});
            QCOMPARE(jobsStatus, 200);
            int found = 0;
            for (const QJsonValue& job : answer.value(QStringLiteral("jobs")).toArray()) {
                // The job carries its payload as a text that is itself JSON, so it is parsed a
                // second time. This is done for each job, also for those of other paths, so a
                // broken one is noticed.
                const QJsonDocument document =
                    QJsonDocument::fromJson(job.toObject().value(QStringLiteral("payloadJson")).toString().toUtf8());
                QVERIFY(document.isObject());
                if (job.toObject().value(QStringLiteral("path")).toString() != path) continue;
                payload = document.object();
                ++found;
            }
            // Exactly one job of the path: none would mean the slip is missing, two that it would
            // be printed twice.
            QCOMPARE(found, 1);
        }

        const QString problem = slipProblem(kind, payload, number);
        QVERIFY2(problem.isEmpty(), qPrintable(problem + QStringLiteral(" in ") + kind));
        if (daysAgo < 0) return;
        const QJsonObject header = foldedKeys(payload.value(QStringLiteral("header")).toObject());
        const QString date =
            header.value(kind == QLatin1String("shiftClose") ? QStringLiteral("enddatetime") : QStringLiteral("date"))
                .toString();
        QDateTime dated = QDateTime::fromString(date, Qt::ISODateWithMs);
        // The expected days are local days. A time in UTC may fall on another one: 23:30 UTC is
        // 01:30 of the next day two hours further east. A text without an offset is already read
        // as local time.
        if (dated.timeSpec() != Qt::LocalTime) dated = dated.toLocalTime();
        QCOMPARE(dated.date(), now.date().addDays(-daysAgo));
    }

    void reprintDemoDebtorReceiptIsTheReceiptRecord()
    {
        const QDateTime now = QDateTime::currentDateTime();
        ErpSimSync ledger([now] { return now.toUTC(); });
        ErpSimShifts shifts(ledger, [now] { return now.toUTC(); });
        ErpSimReprints reprints(shifts);
        seedDemoReprints(reprints, shifts, now.toUTC());

        const QJsonArray customers =
            reprints.customerSearch(QStringLiteral("D000001")).second.value(QStringLiteral("items")).toArray();
        QCOMPARE(customers.size(), 1);
        // The receipt is asked for by the customer's id together with its number, so the id is
        // looked up first, by the customer number.
        const qint64 customerId = customers[0].toObject().value(QStringLiteral("id")).toInteger();
        QVERIFY(customerId > 0);
        const auto [status, answer] = reprints.receipt(customerId, QStringLiteral("DPRB000009"));
        QCOMPARE(status, 200);
        const QJsonObject receipt = answer.value(QStringLiteral("receipt")).toObject();

        // Exactly the receipt record's keys, in its order, as the terminal reads and writes it.
        const QStringList receiptKeys{QStringLiteral("paymentNumber"),        QStringLiteral("postedAt"),
                                      QStringLiteral("authoriser"),           QStringLiteral("createdBy"),
                                      QStringLiteral("terminalNo"),           QStringLiteral("shiftNo"),
                                      QStringLiteral("companyName"),          QStringLiteral("companyAddress"),
                                      QStringLiteral("companyPhone"),         QStringLiteral("companyEmail"),
                                      QStringLiteral("companyCrn"),           QStringLiteral("companyVatNo"),
                                      QStringLiteral("paymentBranchName"),    QStringLiteral("customerId"),
                                      QStringLiteral("customerNo"),           QStringLiteral("customerName"),
                                      QStringLiteral("customerAddress"),      QStringLiteral("customerPhone"),
                                      QStringLiteral("customerEmail"),        QStringLiteral("currencyCode"),
                                      QStringLiteral("balanceBeforePayment"), QStringLiteral("totalPaid"),
                                      QStringLiteral("remainingBalance"),     QStringLiteral("payments")};
        const QStringList lineKeys{
            QStringLiteral("payTypeId"),        QStringLiteral("payType"),    QStringLiteral("amount"),
            QStringLiteral("reference"),        QStringLiteral("currCodeId"), QStringLiteral("currencyCode"),
            QStringLiteral("currencyQuantity"), QStringLiteral("rate"),       QStringLiteral("settlementDiscount"),
            QStringLiteral("vatAmount"),        QStringLiteral("allocations")};
        // The keys of one allocation: the part of a tender that went to one invoice, with that
        // invoice's balance before and after.
        const QStringList allocationKeys{
            QStringLiteral("invoiceHeaderId"),  QStringLiteral("invoiceNo"),        QStringLiteral("invoiceDate"),
            QStringLiteral("invoiceTotal"),     QStringLiteral("balanceBefore"),    QStringLiteral("allocatedAmount"),
            QStringLiteral("remainingBalance"), QStringLiteral("currencyQuantity"), QStringLiteral("vatAmount")};
        // Both lists are sorted before they are compared, because a QJsonObject does not keep the
        // order in which its keys were written. The check is therefore on the names: a missing key
        // fails it and so does an extra one.
        const auto sameKeys = [](const QJsonObject& object, QStringList expected) {
            QStringList keys = object.keys();
            keys.sort();
            expected.sort();
            return keys == expected;
        };
        QVERIFY(sameKeys(receipt, receiptKeys));
        QCOMPARE(receipt.value(QStringLiteral("paymentNumber")).toString(), QStringLiteral("DPRB000009"));
        QCOMPARE(receipt.value(QStringLiteral("customerId")).toInteger(), customerId);
        QCOMPARE(receipt.value(QStringLiteral("customerNo")).toString(), QStringLiteral("D000001"));
        QVERIFY(isoDate(receipt.value(QStringLiteral("postedAt"))));
        for (const char* key : {"balanceBeforePayment", "totalPaid", "remainingBalance"})
            QVERIFY(finiteNumber(receipt.value(QLatin1String(key))));

        // The tenders add up to the total, and the balance falls by it.
        const QJsonArray payments = receipt.value(QStringLiteral("payments")).toArray();
        QVERIFY(!payments.isEmpty());
        qint64 paid = 0;
        for (const QJsonValue& value : payments) {
            const QJsonObject line = value.toObject();
            QVERIFY(sameKeys(line, lineKeys));
            // The default of -1 tells a missing id from the id 0, which is allowed here. The
            // currency's id below must be above 0, so the ordinary default of 0 is enough to catch
            // its absence.
            QVERIFY(line.value(QStringLiteral("payTypeId")).toInteger(-1) >= 0);
            QVERIFY(line.value(QStringLiteral("currCodeId")).toInteger() > 0);
            QVERIFY(centsOf(line.value(QStringLiteral("amount"))) > 0);
            QVERIFY(centsOf(line.value(QStringLiteral("rate"))) > 0);
            paid += centsOf(line.value(QStringLiteral("amount")));
            qint64 allocated = 0;
            for (const QJsonValue& allocation : line.value(QStringLiteral("allocations")).toArray()) {
                const QJsonObject part = allocation.toObject();
                QVERIFY(sameKeys(part, allocationKeys));
                QVERIFY(isoDate(part.value(QStringLiteral("invoiceDate"))));
                QVERIFY(centsOf(part.value(QStringLiteral("allocatedAmount"))) > 0);
                // Each allocation has to work out by itself: the balance before, less the
                // allocated amount, is what remains on the invoice.
                QCOMPARE(centsOf(part.value(QStringLiteral("balanceBefore"))) -
                             centsOf(part.value(QStringLiteral("allocatedAmount"))),
                         centsOf(part.value(QStringLiteral("remainingBalance"))));
                allocated += centsOf(part.value(QStringLiteral("allocatedAmount")));
            }
            // A tender is allocated in full. As its amount is above 0, a tender without
            // allocations fails here too, although the loop over them did nothing.
            QCOMPARE(allocated, centsOf(line.value(QStringLiteral("amount"))));
        }
        // The three levels are tied together: the allocations add up to their tender, the tenders
        // to the total paid, and the total is what the customer's balance falls by.
        QCOMPARE(paid, centsOf(receipt.value(QStringLiteral("totalPaid"))));
        QCOMPARE(centsOf(receipt.value(QStringLiteral("balanceBeforePayment"))) - paid,
                 centsOf(receipt.value(QStringLiteral("remainingBalance"))));
    }
};

// Supplies main() with a QCoreApplication, which gives the sockets an event loop without needing a
// display. The .moc file has to be included below it, because the Q_OBJECT class is defined in
// this source file and not in a header.
QTEST_GUILESS_MAIN(TestErpSimDemoCatalogue)
#include "tst_erp_sim_demo_catalogue.moc"
