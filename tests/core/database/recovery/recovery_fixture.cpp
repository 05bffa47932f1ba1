/*
 * Builds databases for tests and describes their structure in a form that can be compared. A test
 * can open a keyed file, have createOldSchema bring it to one of seven earlier versions, and later
 * read the result back with columnsOf, which yields the same Column records that currentSchema
 * lists by hand. The remaining helpers read the version stamp, row counts and table names, move
 * raw file bytes, and turn a column into text. Apart from the schema list, which is built once,
 * the functions keep no state of their own; what passes between them lives in the connection or
 * the file.
 */
#include "recovery_fixture.h"

#include <QFile>
#include <QStringList>

#include <stdexcept>

namespace valtora::test {

// Opens the file for reading and writing and creates it if absent, so a mistyped path in an
// existing folder gives a new database, not an error. The key is expected as hexadecimal text.
sqlite::Connection openKeyed(const QString& path, const QString& key)
{
    auto db = sqlite::Connection::open(path.toStdString(), sqlite::OpenFlag::readWrite | sqlite::OpenFlag::create);
    // This SQLCipher setting comes before the key so that logging is already off when the key is
    // applied. It does not read the database pages, which cannot be decoded until the key is set.
    db.exec("PRAGMA cipher_log_level = NONE");
    db.keyRawHex(key.toStdString());
    return db;
}

std::vector<Column> columnsOf(sqlite::Connection& db, const QString& table)
{
    std::vector<Column> columns;
    for (const auto& row : db.query("SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?)",
                                    {table.toStdString()})) {
        Column c;
        c.name = QString::fromStdString(row["name"].text());
        c.type = QString::fromStdString(row["type"].text());
        // This reflects a written NOT NULL only. A key declared as plain INTEGER PRIMARY KEY
        // reports 0, which is why currentSchema marks loss_id as opt.
        c.notNull = row["notnull"].integer() != 0;
        // SQLite returns the default as SQL text, so DEFAULT '' arrives as two quote characters,
        // and a null means that no default was declared. Keeping the field unset in that case
        // separates the two.
        if (!row["dflt_value"].isNull()) c.defaultValue = QString::fromStdString(row["dflt_value"].text());
        // The value is the column's place in the primary key counted from 1, or 0 outside it. In
        // posting_attempt_entries, transaction_uuid gives 1 and attempt_number gives 2.
        c.primaryKey = static_cast<int>(row["pk"].integer());
        columns.push_back(c);
    }
    return columns;
}

namespace {

// Shortens the entries of currentSchema. The default is passed as SQL text, quotes included, to
// match what columnsOf reads: "0" for a number, "'not_requested'" for a string.
Column col(const char* name, const char* type, bool notNull, std::optional<const char*> def = std::nullopt,
           int pk = 0)
{
    // The braces fill Column by position, so this order must follow the order of its fields.
    Column c{QString::fromLatin1(name), QString::fromLatin1(type), notNull, std::nullopt, pk};
    if (def) c.defaultValue = QString::fromLatin1(*def);
    return c;
}

// Stand for the notNull argument of col, so the table lists read as required or optional.
constexpr bool req = true;
constexpr bool opt = false;
// Fills the default's place when a key position has to follow it, as in col("ean", "TEXT", req,
// none, 1).
const std::optional<const char*> none = std::nullopt;

} // namespace

const std::vector<TableShape>& currentSchema()
{
    // Written from the data model by hand, not from the code under test.
    static const std::vector<TableShape> shapes = {
        {QStringLiteral("shift_cache_entries"),
         {col("id", "INTEGER", req, none, 1), col("shift_no", "TEXT", opt), col("status", "TEXT", req),
          col("opened_at_utc", "INTEGER", opt), col("is_stale", "INTEGER", req, "0"),
          col("cached_at_utc", "INTEGER", req)}},
        {QStringLiteral("product_cache_entries"),
         {col("ean", "TEXT", req, none, 1), col("data_json", "TEXT", req), col("cached_at_utc", "INTEGER", req)}},
        {QStringLiteral("sale_outbox_entries"),
         {col("transaction_uuid", "TEXT", req, none, 1), col("shift_no", "TEXT", req),
          col("originating_user_id", "INTEGER", req, "0"), col("terminal_id", "INTEGER", req, "0"),
          col("branch_id", "INTEGER", req, "0"), col("device_id", "TEXT", req, "''"),
          col("occurred_at_utc", "INTEGER", req, "0"), col("lease_id", "TEXT", req, "''"),
          col("snapshot_version", "INTEGER", req, "0"), col("posting_status", "TEXT", req),
          col("print_status", "TEXT", req, "'not_requested'"), col("payload_json", "TEXT", req),
          col("created_at_utc", "INTEGER", req), col("attempt_count", "INTEGER", req, "0"),
          col("last_error_code", "TEXT", opt), col("last_error_message", "TEXT", opt),
          col("next_attempt_at_utc", "INTEGER", opt), col("synced_at_utc", "INTEGER", opt),
          col("server_invoice_id", "INTEGER", opt), col("server_invoice_no", "TEXT", opt)}},
        {QStringLiteral("cart_draft_entries"),
         {col("transaction_uuid", "TEXT", req, none, 1), col("draft_json", "TEXT", req),
          col("updated_at_utc", "INTEGER", req)}},
        {QStringLiteral("sale_session_draft_entries"),
         {col("transaction_uuid", "TEXT", req, none, 1), col("schema_version", "INTEGER", req),
          col("session_json", "TEXT", req), col("updated_at_utc", "INTEGER", req)}},
        {QStringLiteral("frozen_sale_recovery_entries"),
         {col("transaction_uuid", "TEXT", req, none, 1), col("shift_no", "TEXT", req),
          col("payload_json", "TEXT", req), col("payload_hash", "TEXT", req),
          col("schema_version", "INTEGER", req, "1"), col("recovery_status", "TEXT", req),
          col("created_at_utc", "INTEGER", req)}},
        {QStringLiteral("posted_sale_result_entries"),
         {col("transaction_uuid", "TEXT", req, none, 1), col("invoice_no", "TEXT", req),
          col("invoice_id", "INTEGER", req), col("payload_hash", "TEXT", req), col("duplicate", "INTEGER", req),
          col("acknowledged_at_utc", "INTEGER", req)}},
        {QStringLiteral("receipt_attempt_entries"),
         {col("transaction_uuid", "TEXT", req, none, 1), col("attempt_count", "INTEGER", req, "0"),
          col("last_attempt_at_utc", "INTEGER", req)}},
        {QStringLiteral("legacy_outbox_retirement_entries"),
         {col("transaction_uuid", "TEXT", req, none, 1), col("legacy_posting_status", "TEXT", req),
          col("payload_json", "TEXT", req), col("retired_at_utc", "INTEGER", req)}},
        {QStringLiteral("posting_lease_entries"),
         {col("transaction_uuid", "TEXT", req, none, 1), col("worker_id", "TEXT", req),
          col("acquired_at_utc", "INTEGER", req), col("expires_at_utc", "INTEGER", req)}},
        {QStringLiteral("posting_attempt_entries"),
         {col("transaction_uuid", "TEXT", req, none, 1), col("attempt_number", "INTEGER", req, none, 2),
          col("started_at_utc", "INTEGER", req), col("finished_at_utc", "INTEGER", req),
          col("outcome", "TEXT", req), col("error_code", "TEXT", opt), col("diagnostic_context", "TEXT", opt)}},
        {QStringLiteral("payment_evidence_entries"),
         {col("transaction_uuid", "TEXT", req, none, 1), col("merchant_transaction_id", "TEXT", req),
          col("payment_state", "TEXT", req), col("sanitized_evidence_json", "TEXT", req),
          col("last_status_checked_at_utc", "INTEGER", opt)}},
        {QStringLiteral("money_command_entries"),
         {col("command_key", "TEXT", req, none, 1), col("command_kind", "TEXT", req),
          col("terminal_id", "INTEGER", req), col("shift_no", "TEXT", req), col("reference", "TEXT", req),
          col("payload_json", "TEXT", req), col("state", "TEXT", req), col("created_at_utc_ms", "INTEGER", req),
          col("updated_at_utc_ms", "INTEGER", req), col("released_by", "TEXT", opt),
          col("released_at_utc_ms", "INTEGER", opt), col("release_reason", "TEXT", opt),
          col("release_reversed", "TEXT", opt)}},
        {QStringLiteral("card_operation_entries"),
         {col("terminal_transaction_id", "TEXT", req, none, 1), col("command_key", "TEXT", req),
          col("operation_kind", "TEXT", req), col("amount", "TEXT", req),
          col("reverses_transaction_id", "TEXT", opt), col("state", "TEXT", req),
          col("terminal_answer", "TEXT", req), col("terminal_id", "INTEGER", req), col("shift_no", "TEXT", req),
          col("created_at_utc_ms", "INTEGER", req), col("updated_at_utc_ms", "INTEGER", req),
          col("paid_out_by", "TEXT", opt), col("paid_out_at_utc_ms", "INTEGER", opt),
          col("paid_out_cashier", "TEXT", opt)}},
        {QStringLiteral("journal_loss_entries"),
         {col("loss_id", "INTEGER", opt, none, 1), col("detected_at_utc_ms", "INTEGER", req),
          col("cause", "TEXT", req), col("set_aside_file", "TEXT", req), col("acknowledged_by", "TEXT", opt),
          col("acknowledged_at_utc_ms", "INTEGER", opt), col("lost_journal_id", "TEXT", opt)}},
        {QStringLiteral("journal_identity_entries"),
         {col("journal_id", "TEXT", req, none, 1), col("made_at_utc_ms", "INTEGER", req)}},
    };
    // The static list is built on the first call and lives until the program ends, so the returned
    // reference stays valid.
    return shapes;
}

// Applies the steps from 1 up to the requested version, so version 3 runs the first three blocks.
// The database must not hold these tables yet, because a plain CREATE TABLE fails on an existing
// name.
void createOldSchema(sqlite::Connection& db, int version)
{
    // Checked before the first statement, so a refused version such as 0 or 8 leaves the database
    // untouched.
    if (version < 1 || version > 7) throw std::invalid_argument("old schema versions are 1 to 7");
    // Version 1: the caches and the first outbox.
    db.exec(R"(
CREATE TABLE shift_cache_entries (id INTEGER NOT NULL PRIMARY KEY, shift_no TEXT, status TEXT NOT NULL,
  opened_at_utc INTEGER, is_stale INTEGER NOT NULL DEFAULT 0 CHECK (is_stale IN (0, 1)),
  cached_at_utc INTEGER NOT NULL);
CREATE TABLE product_cache_entries (ean TEXT NOT NULL PRIMARY KEY, data_json TEXT NOT NULL,
  cached_at_utc INTEGER NOT NULL);
CREATE TABLE sale_outbox_entries (transaction_uuid TEXT NOT NULL PRIMARY KEY, shift_no TEXT NOT NULL,
  posting_status TEXT NOT NULL, payload_json TEXT NOT NULL, created_at_utc INTEGER NOT NULL);
)");
    // SQLite accepts a NOT NULL column in ADD COLUMN only with a non-null default, hence the
    // 'not_requested'. That same default appears in currentSchema.
    if (version >= 2) {
        db.exec(R"(
ALTER TABLE sale_outbox_entries ADD COLUMN print_status TEXT NOT NULL DEFAULT 'not_requested';
CREATE TABLE cart_draft_entries (transaction_uuid TEXT NOT NULL PRIMARY KEY, draft_json TEXT NOT NULL,
  updated_at_utc INTEGER NOT NULL);
)");
    }
    // Adds fourteen columns, bringing sale_outbox_entries from six to the twenty that
    // currentSchema lists. Those that may be null need no default, and existing rows read null
    // there.
    if (version >= 3) {
        db.exec(R"(
ALTER TABLE sale_outbox_entries ADD COLUMN originating_user_id INTEGER NOT NULL DEFAULT 0;
ALTER TABLE sale_outbox_entries ADD COLUMN terminal_id INTEGER NOT NULL DEFAULT 0;
ALTER TABLE sale_outbox_entries ADD COLUMN branch_id INTEGER NOT NULL DEFAULT 0;
ALTER TABLE sale_outbox_entries ADD COLUMN device_id TEXT NOT NULL DEFAULT '';
ALTER TABLE sale_outbox_entries ADD COLUMN occurred_at_utc INTEGER NOT NULL DEFAULT 0;
ALTER TABLE sale_outbox_entries ADD COLUMN lease_id TEXT NOT NULL DEFAULT '';
ALTER TABLE sale_outbox_entries ADD COLUMN snapshot_version INTEGER NOT NULL DEFAULT 0;
ALTER TABLE sale_outbox_entries ADD COLUMN attempt_count INTEGER NOT NULL DEFAULT 0;
ALTER TABLE sale_outbox_entries ADD COLUMN last_error_code TEXT;
ALTER TABLE sale_outbox_entries ADD COLUMN last_error_message TEXT;
ALTER TABLE sale_outbox_entries ADD COLUMN next_attempt_at_utc INTEGER;
ALTER TABLE sale_outbox_entries ADD COLUMN synced_at_utc INTEGER;
ALTER TABLE sale_outbox_entries ADD COLUMN server_invoice_id INTEGER;
ALTER TABLE sale_outbox_entries ADD COLUMN server_invoice_no TEXT;
)");
    }
    // Adds five tables and leaves the earlier ones alone, which makes nine in all.
    if (version >= 4) {
        db.exec(R"(
CREATE TABLE sale_session_draft_entries (transaction_uuid TEXT NOT NULL PRIMARY KEY,
  schema_version INTEGER NOT NULL, session_json TEXT NOT NULL, updated_at_utc INTEGER NOT NULL);
CREATE TABLE frozen_sale_recovery_entries (transaction_uuid TEXT NOT NULL PRIMARY KEY, shift_no TEXT NOT NULL,
  payload_json TEXT NOT NULL, payload_hash TEXT NOT NULL, schema_version INTEGER NOT NULL DEFAULT 1,
  recovery_status TEXT NOT NULL, created_at_utc INTEGER NOT NULL);
CREATE TABLE posted_sale_result_entries (transaction_uuid TEXT NOT NULL PRIMARY KEY, invoice_no TEXT NOT NULL,
  invoice_id INTEGER NOT NULL, payload_hash TEXT NOT NULL, duplicate INTEGER NOT NULL CHECK (duplicate IN (0, 1)),
  acknowledged_at_utc INTEGER NOT NULL);
CREATE TABLE receipt_attempt_entries (transaction_uuid TEXT NOT NULL PRIMARY KEY,
  attempt_count INTEGER NOT NULL DEFAULT 0, last_attempt_at_utc INTEGER NOT NULL);
CREATE TABLE legacy_outbox_retirement_entries (transaction_uuid TEXT NOT NULL PRIMARY KEY,
  legacy_posting_status TEXT NOT NULL, payload_json TEXT NOT NULL, retired_at_utc INTEGER NOT NULL);
)");
    }
    // The second table's key joins the transaction with the attempt number, so one sale can have
    // several attempts but no number twice. The lease table allows a single row per transaction.
    if (version >= 5) {
        db.exec(R"(
CREATE TABLE posting_lease_entries (transaction_uuid TEXT NOT NULL PRIMARY KEY, worker_id TEXT NOT NULL,
  acquired_at_utc INTEGER NOT NULL, expires_at_utc INTEGER NOT NULL);
CREATE TABLE posting_attempt_entries (transaction_uuid TEXT NOT NULL, attempt_number INTEGER NOT NULL,
  started_at_utc INTEGER NOT NULL, finished_at_utc INTEGER NOT NULL, outcome TEXT NOT NULL, error_code TEXT,
  diagnostic_context TEXT, PRIMARY KEY (transaction_uuid, attempt_number));
)");
    }
    if (version >= 6) {
        db.exec(R"(
CREATE TABLE payment_evidence_entries (transaction_uuid TEXT NOT NULL PRIMARY KEY,
  merchant_transaction_id TEXT NOT NULL, payment_state TEXT NOT NULL, sanitized_evidence_json TEXT NOT NULL,
  last_status_checked_at_utc INTEGER);
)");
    }
    // The two-part key lets one command hold several terminal transactions. This is the thirteenth
    // table, and the one old table that currentSchema does not contain.
    if (version >= 7) {
        db.exec(R"(
CREATE TABLE pending_card_evidence_entries (command_uuid TEXT NOT NULL, terminal_transaction_id TEXT NOT NULL,
  command_kind TEXT NOT NULL, amount TEXT NOT NULL, reference TEXT NOT NULL, shift_no TEXT NOT NULL,
  terminal_id INTEGER NOT NULL, approved_at_utc_ms INTEGER NOT NULL, terminal_answer TEXT NOT NULL,
  PRIMARY KEY (command_uuid, terminal_transaction_id));
)");
    }
    db.exec("PRAGMA user_version = " + std::to_string(version));
}

// Reads the number that createOldSchema stamps; a database where it was not set gives 0.
std::int64_t userVersion(sqlite::Connection& db) { return db.query("PRAGMA user_version").at(0).at(0).integer(); }

std::int64_t countRows(sqlite::Connection& db, const QString& table)
{
    // The quoted name stands in the text because SQL cannot bind a table name. An empty table
    // still yields one row, holding 0, so the first value is present.
    return db.query("SELECT count(*) FROM " + sqlite::quoteIdentifier(table.toStdString())).at(0).at(0).integer();
}

QStringList tableNames(sqlite::Connection& db)
{
    QStringList names;
    // Ordering by rowid follows the order in which the tables entered the catalogue, so a version
    // 2 database lists cart_draft_entries fourth. Internal tables are not filtered out and would
    // appear if SQLite had made any.
    for (const auto& row : db.query("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid")) {
        names << QString::fromStdString(row.at(0).text());
    }
    return names;
}

// Opens without the Text flag, so no line endings are translated and the bytes come back as
// stored. An empty file gives an empty array, while a file that cannot be opened throws.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read " + path.toStdString());
    return f.readAll();
}

// Replaces the whole content, so shorter data leaves no tail of the old file behind. The file is
// created if absent and closed when f goes out of scope.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw std::runtime_error("cannot write " + path.toStdString());
    f.write(bytes);
}

// Makes one line per column, adding only the parts that apply, so a mismatch can be read as text.
// attempt_number in posting_attempt_entries becomes "attempt_number INTEGER NOT NULL PK2".
QString describe(const Column& c)
{
    // Passing all five values in one arg call fills the places in a single pass, so a percent sign
    // inside a default is not taken for another place marker.
    return QStringLiteral("%1 %2%3%4%5")
        .arg(c.name, c.type, c.notNull ? QStringLiteral(" NOT NULL") : QString(),
             c.defaultValue ? QStringLiteral(" DEFAULT ") + *c.defaultValue : QString(),
             c.primaryKey ? QStringLiteral(" PK%1").arg(c.primaryKey) : QString());
}

} // namespace valtora::test
