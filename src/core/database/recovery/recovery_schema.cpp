#include "core/database/recovery/recovery_schema.h"

#include <string>
#include <vector>

namespace valtora::recovery {

namespace {

// The columns that later versions added to sale_outbox_entries. The same definitions serve the
// CREATE of a new file and the ALTER of an old one, so both end with the same columns.
constexpr std::string_view printStatusColumn = "print_status TEXT NOT NULL DEFAULT 'not_requested'";

constexpr std::array<std::string_view, 14> outboxVersion3Columns = {
    "originating_user_id INTEGER NOT NULL DEFAULT 0",
    "terminal_id INTEGER NOT NULL DEFAULT 0",
    "branch_id INTEGER NOT NULL DEFAULT 0",
    "device_id TEXT NOT NULL DEFAULT ''",
    "occurred_at_utc INTEGER NOT NULL DEFAULT 0",
    "lease_id TEXT NOT NULL DEFAULT ''",
    "snapshot_version INTEGER NOT NULL DEFAULT 0",
    "attempt_count INTEGER NOT NULL DEFAULT 0",
    "last_error_code TEXT",
    "last_error_message TEXT",
    "next_attempt_at_utc INTEGER",
    "synced_at_utc INTEGER",
    "server_invoice_id INTEGER",
    "server_invoice_no TEXT",
};

constexpr std::string_view createShiftCache = R"sql(CREATE TABLE shift_cache_entries (
  id INTEGER NOT NULL PRIMARY KEY,
  shift_no TEXT,
  status TEXT NOT NULL,
  opened_at_utc INTEGER,
  is_stale INTEGER NOT NULL DEFAULT 0 CHECK (is_stale IN (0, 1)),
  cached_at_utc INTEGER NOT NULL
))sql";

constexpr std::string_view createProductCache = R"sql(CREATE TABLE product_cache_entries (
  ean TEXT NOT NULL PRIMARY KEY,
  data_json TEXT NOT NULL,
  cached_at_utc INTEGER NOT NULL
))sql";

constexpr std::string_view createCartDraft = R"sql(CREATE TABLE cart_draft_entries (
  transaction_uuid TEXT NOT NULL PRIMARY KEY,
  draft_json TEXT NOT NULL,
  updated_at_utc INTEGER NOT NULL
))sql";

constexpr std::string_view createSaleSessionDraft = R"sql(CREATE TABLE sale_session_draft_entries (
  transaction_uuid TEXT NOT NULL PRIMARY KEY,
  schema_version INTEGER NOT NULL,
  session_json TEXT NOT NULL,
  updated_at_utc INTEGER NOT NULL
))sql";

constexpr std::string_view createFrozenSaleRecovery = R"sql(CREATE TABLE frozen_sale_recovery_entries (
  transaction_uuid TEXT NOT NULL PRIMARY KEY,
  shift_no TEXT NOT NULL,
  payload_json TEXT NOT NULL,
  payload_hash TEXT NOT NULL,
  schema_version INTEGER NOT NULL DEFAULT 1,
  recovery_status TEXT NOT NULL,
  created_at_utc INTEGER NOT NULL
))sql";

constexpr std::string_view createPostedSaleResult = R"sql(CREATE TABLE posted_sale_result_entries (
  transaction_uuid TEXT NOT NULL PRIMARY KEY,
  invoice_no TEXT NOT NULL,
  invoice_id INTEGER NOT NULL,
  payload_hash TEXT NOT NULL,
  duplicate INTEGER NOT NULL CHECK (duplicate IN (0, 1)),
  acknowledged_at_utc INTEGER NOT NULL
))sql";

constexpr std::string_view createReceiptAttempt = R"sql(CREATE TABLE receipt_attempt_entries (
  transaction_uuid TEXT NOT NULL PRIMARY KEY,
  attempt_count INTEGER NOT NULL DEFAULT 0,
  last_attempt_at_utc INTEGER NOT NULL
))sql";

constexpr std::string_view createLegacyOutboxRetirement = R"sql(CREATE TABLE legacy_outbox_retirement_entries (
  transaction_uuid TEXT NOT NULL PRIMARY KEY,
  legacy_posting_status TEXT NOT NULL,
  payload_json TEXT NOT NULL,
  retired_at_utc INTEGER NOT NULL
))sql";

constexpr std::string_view createPostingLease = R"sql(CREATE TABLE posting_lease_entries (
  transaction_uuid TEXT NOT NULL PRIMARY KEY,
  worker_id TEXT NOT NULL,
  acquired_at_utc INTEGER NOT NULL,
  expires_at_utc INTEGER NOT NULL
))sql";

constexpr std::string_view createPostingAttempt = R"sql(CREATE TABLE posting_attempt_entries (
  transaction_uuid TEXT NOT NULL,
  attempt_number INTEGER NOT NULL,
  started_at_utc INTEGER NOT NULL,
  finished_at_utc INTEGER NOT NULL,
  outcome TEXT NOT NULL,
  error_code TEXT,
  diagnostic_context TEXT,
  PRIMARY KEY (transaction_uuid, attempt_number)
))sql";

constexpr std::string_view createPaymentEvidence = R"sql(CREATE TABLE payment_evidence_entries (
  transaction_uuid TEXT NOT NULL PRIMARY KEY,
  merchant_transaction_id TEXT NOT NULL,
  payment_state TEXT NOT NULL,
  sanitized_evidence_json TEXT NOT NULL,
  last_status_checked_at_utc INTEGER
))sql";

// Card money the terminal approved for a money command (a return, an account or lay-by payment)
// that the ERP has not recorded yet; the rowid keeps the order approvals were first kept in.
constexpr std::string_view createPendingCardEvidence = R"sql(CREATE TABLE pending_card_evidence_entries (
  command_uuid TEXT NOT NULL,
  terminal_transaction_id TEXT NOT NULL,
  command_kind TEXT NOT NULL,
  amount TEXT NOT NULL,
  reference TEXT NOT NULL,
  shift_no TEXT NOT NULL,
  terminal_id INTEGER NOT NULL,
  approved_at_utc_ms INTEGER NOT NULL,
  terminal_answer TEXT NOT NULL,
  PRIMARY KEY (command_uuid, terminal_transaction_id)
))sql";

// The money journal: every money command of the till, written before anything of it leaves the
// till, and every card operation, written with its own terminal transaction id before it is sent.
// The rowid keeps the order rows were first written in.
constexpr std::string_view createMoneyCommand = R"sql(CREATE TABLE money_command_entries (
  command_key TEXT NOT NULL PRIMARY KEY,
  command_kind TEXT NOT NULL,
  terminal_id INTEGER NOT NULL,
  shift_no TEXT NOT NULL,
  reference TEXT NOT NULL,
  payload_json TEXT NOT NULL,
  state TEXT NOT NULL,
  created_at_utc_ms INTEGER NOT NULL,
  updated_at_utc_ms INTEGER NOT NULL,
  released_by TEXT,
  released_at_utc_ms INTEGER,
  release_reason TEXT,
  release_reversed TEXT
))sql";

constexpr std::string_view createCardOperation = R"sql(CREATE TABLE card_operation_entries (
  terminal_transaction_id TEXT NOT NULL PRIMARY KEY,
  command_key TEXT NOT NULL,
  operation_kind TEXT NOT NULL,
  amount TEXT NOT NULL,
  reverses_transaction_id TEXT,
  state TEXT NOT NULL,
  terminal_answer TEXT NOT NULL,
  terminal_id INTEGER NOT NULL,
  shift_no TEXT NOT NULL,
  created_at_utc_ms INTEGER NOT NULL,
  updated_at_utc_ms INTEGER NOT NULL,
  paid_out_by TEXT,
  paid_out_at_utc_ms INTEGER,
  paid_out_cashier TEXT
))sql";

// The journals this file replaced because they could not be opened (the file or its key lost): each
// row is real money the till no longer knows of, so it holds the till until a supervisor has checked
// the card terminal's own journal and acknowledged it. Rows are never deleted.
constexpr std::string_view createJournalLoss = R"sql(CREATE TABLE journal_loss_entries (
  loss_id INTEGER PRIMARY KEY,
  detected_at_utc_ms INTEGER NOT NULL,
  cause TEXT NOT NULL,
  set_aside_file TEXT NOT NULL,
  acknowledged_by TEXT,
  acknowledged_at_utc_ms INTEGER
))sql";

// Which journal a lost one was, when the operational database named it: one loss is recorded once,
// however often the till starts before a supervisor acknowledges it.
constexpr std::string_view addLostJournalId = "ALTER TABLE journal_loss_entries ADD COLUMN lost_journal_id TEXT";

// The journal this file holds (one row, made with the file): the operational database remembers it,
// so that a file lost together with its key is not taken for a first start.
constexpr std::string_view createJournalIdentity = R"sql(CREATE TABLE journal_identity_entries (
  journal_id TEXT NOT NULL PRIMARY KEY,
  made_at_utc_ms INTEGER NOT NULL
))sql";

// The outbox of a new file, with every column in its place among the first ones.
std::string createSaleOutbox()
{
    const auto& v3 = outboxVersion3Columns;
    std::vector<std::string_view> columns = {"transaction_uuid TEXT NOT NULL PRIMARY KEY", "shift_no TEXT NOT NULL"};
    columns.insert(columns.end(), v3.begin(), v3.begin() + 7); // originating_user_id .. snapshot_version
    columns.push_back("posting_status TEXT NOT NULL");
    columns.push_back(printStatusColumn);
    columns.push_back("payload_json TEXT NOT NULL");
    columns.push_back("created_at_utc INTEGER NOT NULL");
    columns.insert(columns.end(), v3.begin() + 7, v3.end()); // attempt_count .. server_invoice_no
    std::string sql = "CREATE TABLE sale_outbox_entries (\n";
    for (std::size_t i = 0; i < columns.size(); ++i) {
        sql += "  ";
        sql += columns[i];
        sql += i + 1 < columns.size() ? ",\n" : "\n";
    }
    sql += ")";
    return sql;
}

bool tableExists(sqlite::Connection& db, std::string_view name)
{
    return !db.query("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?", {name}).empty();
}

void addOutboxColumn(sqlite::Connection& db, std::string_view definition)
{
    std::string sql = "ALTER TABLE sale_outbox_entries ADD COLUMN ";
    sql += definition;
    db.exec(sql);
}

void createNewFile(sqlite::Connection& db)
{
    db.exec(createShiftCache);
    db.exec(createProductCache);
    db.exec(createSaleOutbox());
    db.exec(createCartDraft);
    db.exec(createSaleSessionDraft);
    db.exec(createFrozenSaleRecovery);
    db.exec(createPostedSaleResult);
    db.exec(createReceiptAttempt);
    db.exec(createLegacyOutboxRetirement);
    db.exec(createPostingLease);
    db.exec(createPostingAttempt);
    db.exec(createPaymentEvidence);
    db.exec(createMoneyCommand);
    db.exec(createCardOperation);
    db.exec(createJournalLoss);
    db.exec(addLostJournalId);
    db.exec(createJournalIdentity);
}

void stepTo2(sqlite::Connection& db)
{
    addOutboxColumn(db, printStatusColumn);
    db.exec(createCartDraft);
}

void stepTo3(sqlite::Connection& db)
{
    for (const auto definition : outboxVersion3Columns) addOutboxColumn(db, definition);
    db.exec("UPDATE sale_outbox_entries SET occurred_at_utc = created_at_utc");
}

void stepTo4(sqlite::Connection& db)
{
    db.exec(createSaleSessionDraft);
    db.exec(createFrozenSaleRecovery);
    db.exec(createPostedSaleResult);
    db.exec(createReceiptAttempt);
    db.exec(createLegacyOutboxRetirement);
    if (tableExists(db, "cart_draft_entries")) {
        // The old cart draft becomes the "draft" member of a session snapshot, spliced in as it
        // was stored; the other members are the empty values of that snapshot format.
        db.exec(R"sql(INSERT OR IGNORE INTO sale_session_draft_entries
  (transaction_uuid, schema_version, session_json, updated_at_utc)
SELECT transaction_uuid, 1,
  '{"version":1,"draft":' || draft_json ||
  ',"pricing":{"lines":[]},"employees":[],"paymentTypes":[],' ||
  '"shift":{"shiftNo":"","status":"unknown","openedAtUtc":null},' ||
  '"salesperson":null,"customer":null,"tender":null}',
  updated_at_utc
FROM cart_draft_entries)sql");
    }
    if (tableExists(db, "sale_outbox_entries")) {
        db.exec(R"sql(INSERT OR IGNORE INTO legacy_outbox_retirement_entries
  (transaction_uuid, legacy_posting_status, payload_json, retired_at_utc)
SELECT transaction_uuid, posting_status, payload_json, created_at_utc
FROM sale_outbox_entries)sql");
    }
}

void stepTo5(sqlite::Connection& db)
{
    db.exec(createPostingLease);
    db.exec(createPostingAttempt);
}

void stepTo6(sqlite::Connection& db) { db.exec(createPaymentEvidence); }

void stepTo7(sqlite::Connection& db) { db.exec(createPendingCardEvidence); }

// The money journal replaces the pending card approvals. An approval kept there is real money
// whose command's fate the till no longer knows: it goes into the journal as an approved card
// operation (a refund for returns and lay-by refunds, a charge otherwise) of a command whose ERP
// answer is unknown, so it holds its section, and the old table goes.
void stepTo8(sqlite::Connection& db)
{
    db.exec(createMoneyCommand);
    db.exec(createCardOperation);
    if (!tableExists(db, "pending_card_evidence_entries")) return;
    db.exec(R"sql(INSERT OR IGNORE INTO money_command_entries
  (command_key, command_kind, terminal_id, shift_no, reference, payload_json, state, created_at_utc_ms,
   updated_at_utc_ms)
SELECT command_uuid, command_kind, terminal_id, shift_no, reference, '{}', 'outcomeUnknown',
  MIN(approved_at_utc_ms), MAX(approved_at_utc_ms)
FROM pending_card_evidence_entries GROUP BY command_uuid)sql");
    db.exec(R"sql(INSERT OR IGNORE INTO card_operation_entries
  (terminal_transaction_id, command_key, operation_kind, amount, state, terminal_answer, terminal_id, shift_no,
   created_at_utc_ms, updated_at_utc_ms)
SELECT terminal_transaction_id, command_uuid,
  CASE WHEN command_kind IN ('normalReturn', 'laybyRefund') THEN 'refund' ELSE 'purchase' END,
  amount, 'approved', terminal_answer, terminal_id, shift_no, approved_at_utc_ms, approved_at_utc_ms
FROM pending_card_evidence_entries ORDER BY approved_at_utc_ms, rowid)sql");
    db.exec("DROP TABLE pending_card_evidence_entries");
}

void stepTo9(sqlite::Connection& db) { db.exec(createJournalLoss); }

// The identity row itself is written by the opener, for an upgraded file as for a new one.
void stepTo10(sqlite::Connection& db)
{
    db.exec(addLostJournalId);
    db.exec(createJournalIdentity);
}

// A refund paid out names the cashier at the till, so that its slip prints again as it first did. A
// file older than the journal got the column with the table in step 8.
void stepTo11(sqlite::Connection& db)
{
    if (db.query("SELECT 1 FROM pragma_table_info('card_operation_entries') WHERE name = 'paid_out_cashier'").empty())
        db.exec("ALTER TABLE card_operation_entries ADD COLUMN paid_out_cashier TEXT");
}

void setVersion(sqlite::Connection& db, std::int64_t version)
{
    db.exec("PRAGMA user_version = " + std::to_string(version));
}

} // namespace

std::int64_t bringToCurrentSchema(sqlite::Connection& connection)
{
    const auto stored = connection.query("PRAGMA user_version").at(0).at(0).integer();
    if (stored == currentSchemaVersion) return stored;
    connection.immediateTransaction([&connection, stored] {
        if (stored <= 0) {
            createNewFile(connection);
        } else {
            if (stored < 2) stepTo2(connection);
            if (stored < 3) stepTo3(connection);
            if (stored < 4) stepTo4(connection);
            if (stored < 5) stepTo5(connection);
            if (stored < 6) stepTo6(connection);
            if (stored < 7) stepTo7(connection);
            if (stored < 8) stepTo8(connection);
            if (stored < 9) stepTo9(connection);
            if (stored < 10) stepTo10(connection);
            if (stored < 11) stepTo11(connection);
        }
        setVersion(connection, currentSchemaVersion);
    });
    return stored;
}

} // namespace valtora::recovery
