/*
 * Sets up a SQLite store for the sync tests, with one branch terminal, a fixed clock and
 * predictable ids, and offers helpers that write business rows and read back what the sync code
 * did. Row builders combine default columns with a test's overrides and go through insert(), which
 * returns the new row id; edits go through edit() or a direct UPDATE. Rows start as PENDING when
 * they stand for work done at the terminal and as SYNCED when they stand for server data. The
 * usual order is to write rows, call prepare(), reconcile the upload queue with that identity,
 * then claim items. database_ must be set before makeStore(), since the store is built on db().
 */
#include "sync_store_fixture.h"

#include "support/schema_fixture.h"

#include <QTimeZone>

#include <stdexcept>

namespace valtora::test {

namespace {

// Lays overrides over defaults by column name. Defaults {total_at: 115, vat: 15} with overrides
// {total_at: 50, cell: "x"} give {total_at: 50, vat: 15, cell: "x"}: a known name keeps its
// position and takes the new value, an unknown one goes to the end. This keeps a column from being
// listed twice in the INSERT.
Columns merged(Columns defaults, const Columns& overrides)
{
    for (const auto& [name, value] : overrides) {
        bool replaced = false;
        // The search covers columns appended by earlier overrides too, so a name given twice in
        // overrides ends up once, with the later value.
        for (auto& entry : defaults) {
            if (entry.first == name) {
                entry.second = value;
                replaced = true;
            }
        }
        if (!replaced) defaults.emplace_back(name, value);
    }
    return defaults;
}

// Sync state shared by the builders whose rows stand for local work: first version, waiting for
// upload, written by the terminal. The builders add it before merging, so a test can still
// override it, for example with sync_status SYNCED.
Columns pendingColumns()
{
    return {{"sync_status", "PENDING"}, {"sync_version", 1}, {"last_modified_source", "TERMINAL"}};
}

// Plain concatenation with no check for repeated names, unlike merged(). The two sides must not
// share a column, or the list handed to merged() would hold it twice.
Columns operator+(Columns a, const Columns& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

// Gives a value without text a visible marker, so a failed comparison shows it apart from an empty
// string.
QString text(const sqlite::Value& value)
{
    const auto t = value.toText();
    return t ? QString::fromStdString(*t) : QStringLiteral("<null>");
}

// Starts from a fresh copy of the schema and a clock at 08:00 UTC on 1 May 2024, then seeds the
// rows the builders refer to. Parents go in before the rows that point at them: company before
// branch, branch and currency before terminal.
SyncStoreFixture::SyncStoreFixture() : clock_(QDateTime(QDate(2024, 5, 1), QTime(8, 0), Qt::UTC))
{
    dir_.emplace();
    // Checked before the copy, because without a folder there is nowhere to put the database; the
    // exception leaves no half-built fixture behind.
    if (!dir_->isValid()) throw std::runtime_error("no temporary folder");
    // The store opens the copy, so what a test writes stays out of the shared schema asset.
    openStore(copyInto(schemaAssetFile(), *dir_, QStringLiteral("valtora_pos.sqlite3")));

    insert("company", {{"id", 1}, {"company_name", "Valtora Test"}});
    insert("branch", {{"id", branchId}, {"branch_code", "B03"}, {"branch_name", "Main"}, {"company_id", 1}});
    // The second branch is the destination that ibt() and ibtLine() use by default in branch_to.
    insert("branch", {{"id", 4}, {"branch_code", "B04"}, {"branch_name", "Airport"}, {"company_id", 1}});
    insert("curr_code", {{"id", 1}, {"code", "ZAR"}});
    // Payment rows store both the code and the id of a tender type. invoicePayment() uses CASH
    // with 1 and addTender() uses CC with 2, so these pairs must stay in step with them.
    insert("pay_type", {{"id", 1}, {"code", "CASH"}, {"description", "Cash"}});
    insert("pay_type", {{"id", 2}, {"code", "CC"}, {"description", "Credit card"}});
    // This fixture's own terminal starts out synced, at local version 3 and server version 11. One
    // editTerminal() call therefore leaves it PENDING at version 4, with server_version still 11
    // unless the test sets it.
    insert("branch_terminal", {{"id", terminalId},
                               {"branch_id", branchId},
                               {"terminal_no", terminalNo},
                               {"guid_branch_terminal", terminalGuid},
                               {"next_invoice", 120},
                               {"next_quotation", 5},
                               {"next_credit_note", 9},
                               {"voucher_terminal_password", "v0uch3r-s3cret"},
                               {"curr_code_id", 1},
                               {"sync_status", "SYNCED"},
                               {"sync_version", 3},
                               {"server_version", 11}});
    // Another terminal of the branch: its rows are never this terminal's to send.
    insert("branch_terminal", {{"id", 8},
                               {"branch_id", branchId},
                               {"terminal_no", 5},
                               {"guid_branch_terminal", "bt-other"},
                               {"sync_status", "PENDING"},
                               {"sync_version", 1}});
    // Branch and terminal number repeat those of the terminal row above, so the configuration and
    // the terminal describe the same device.
    insert("config", {{"id", 1},
                      {"company_id", 1},
                      {"refresh_token", "not-a-real-token"},
                      {"device_id", deviceId},
                      {"db_name", "tenant"},
                      {"db_host", "db.example.test"},
                      {"db_port", 5432},
                      {"branch_id", branchId},
                      {"terminal_no", terminalNo}});
}

// Opens a file that is already there and seeds nothing, so a test can look at it through a newly
// built store. The schema, and the branch and terminal that prepare() names, must already be in
// it. No temporary folder is created here; whoever made the file keeps it alive.
SyncStoreFixture::SyncStoreFixture(const QString& existingFile)
    : clock_(QDateTime(QDate(2024, 5, 1), QTime(8, 0), Qt::UTC))
{
    openStore(existingFile);
}

// Builds a store on a database that someone else opened. ownDatabase_ stays unset, so the caller
// keeps ownership and must keep the database open for as long as this fixture is in use.
SyncStoreFixture::SyncStoreFixture(OperationalDatabase& openDatabase)
    : database_(&openDatabase), clock_(QDateTime(QDate(2024, 5, 1), QTime(8, 0), Qt::UTC))
{
    makeStore();
}

// ownDatabase_ holds the database and database_ merely points at it, which lets the rest of the
// fixture work the same way for owned and borrowed databases. The pointer has to be set before
// makeStore() runs.
void SyncStoreFixture::openStore(const QString& path)
{
    ownDatabase_ = OperationalDatabaseFactory(path).open();
    database_ = ownDatabase_.get();
    makeStore();
}

// The id generator captures this, so the fixture must stay at the same address, neither moved nor
// destroyed, while the store can still ask for ids.
void SyncStoreFixture::makeStore()
{
    store_ = std::make_unique<SqliteSyncStorage>(
        db(), SyncRuntimeConfig::fromValues(QStringLiteral("https://erp.example.test/api")), clock_, [this] {
            // Ids come from a counter padded to twelve digits, in the shape of a version 4 UUID: a
            // count of 7 gives 00000000-0000-4000-8000-000000000007. Runs are repeatable, but
            // adding a step that draws an id shifts the ones after it.
            return "00000000-0000-4000-8000-" +
                   QString::number(++uuids_).rightJustified(12, QLatin1Char('0')).toStdString();
        });
}

// Uses the branch and terminal ids that the seeding constructor inserts. The identity it returns
// is what queueSales() passes on to the upload queue.
SyncDeviceIdentity SyncStoreFixture::prepare()
{
    return store_->device().prepareIdentity(branchId, terminalId);
}

// Formats a moment relative to the fixture's clock, not the system's; a negative offset lies in
// the past. With the clock at its starting time, clockText(90) gives "2024-05-01 08:01:30". Texts
// in this layout sort in time order, but they do not compare properly with the T and Z form that
// customer() writes to last_synced_at.
std::string SyncStoreFixture::clockText(int secondsFromNow) const
{
    return clock_.nowUtc().addSecs(secondsFromNow).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
}

// Builds one INSERT in which names, marks and values grow together, so the nth mark always belongs
// to the nth column. Columns id and code give two quoted names and "?, ?". Names are quoted and
// values bound, so a quote inside a value needs no escaping. At least one column is needed, since
// SQLite rejects an empty column list.
std::int64_t SyncStoreFixture::insert(const std::string& table, const Columns& columns)
{
    std::string names;
    std::string marks;
    sqlite::Params values;
    for (const auto& [name, value] : columns) {
        if (!names.empty()) {
            names += ", ";
            marks += ", ";
        }
        names += sqlite::quoteIdentifier(name);
        marks += "?";
        values.push_back(value);
    }
    db().execute("INSERT INTO " + sqlite::quoteIdentifier(table) + " (" + names + ") VALUES (" + marks + ")", values);
    // Belongs directly after the INSERT on the same connection, because a later insert there would
    // replace the value.
    return db().lastInsertRowId();
}

void SyncStoreFixture::exec(const std::string& sql, const sqlite::Params& params)
{
    db().execute(sql, params);
}

std::vector<sqlite::Row> SyncStoreFixture::query(const std::string& sql, const sqlite::Params& params)
{
    return db().query(sql, params);
}

// For queries that must match exactly one row. No row and several rows both throw, with the count
// and the SQL in the message, so a test stops at the wrong query and not at a later read of a
// missing column.
sqlite::Row SyncStoreFixture::one(const std::string& sql, const sqlite::Params& params)
{
    auto rows = db().query(sql, params);
    if (rows.size() != 1) throw std::runtime_error(std::to_string(rows.size()) + " rows for: " + sql);
    return std::move(rows.front());
}

// Opens a second connection to the same database file, for tests in which something else writes
// while the store is in use. The path is asked of SQLite itself, so this works whichever
// constructor opened the database.
sqlite::Connection SyncStoreFixture::otherConnection()
{
    const auto file = one("SELECT file FROM pragma_database_list WHERE name = 'main'")["file"].text();
    auto connection = sqlite::Connection::open(file, sqlite::OpenFlag::readWrite);
    // Both settings belong to a connection and not to the file, so they have to be made again
    // here. The timeout lets a statement wait up to five seconds for a lock instead of failing at
    // once; foreign keys are normally off in SQLite until switched on.
    connection.exec("PRAGMA busy_timeout = 5000");
    connection.exec("PRAGMA foreign_keys = ON");
    return connection;
}

// Adds a paid invoice header whose amounts agree: 100 before tax plus 15 tax is 115, and 100 less
// a cost of 60 leaves a profit of 40. Nothing is recalculated, so a test that overrides one amount
// must override the related ones as well. The transaction id follows from the guid: "s1-h" gives
// "s1-h-uuid".
std::int64_t SyncStoreFixture::invoice(const std::string& invoiceNo, const std::string& guid, const Columns& overrides)
{
    return insert("invoice_header", merged(Columns{{"invoice_no", invoiceNo},
                                                   {"transaction_uuid", guid + "-uuid"},
                                                   {"type", "INV"},
                                                   {"status", "PAID"},
                                                   {"date", "2024-05-01 10:00:00"},
                                                   {"shift_no", "S0302-0001"},
                                                   {"branch_id", branchId},
                                                   {"terminal", terminalNo},
                                                   {"employee_id", 12},
                                                   {"customer_id", 0},
                                                   {"first_name", "Thandi"},
                                                   {"surname", "Mokoena"},
                                                   {"cell", "0820000001"},
                                                   {"total_bt", 100},
                                                   {"vat", 15},
                                                   {"total_at", 115},
                                                   {"profit", 40},
                                                   {"total_cost", 60},
                                                   {"created_by", "cashier1"},
                                                   {"guid_invoice_header", guid}} +
                                               pendingColumns(),
                                           overrides));
}

// Linked to its header by invoice number, not by row id. The amounts equal those of the default
// header, so one line accounts for the whole invoice. Line number 1 is a fixed default; a second
// line on the same invoice needs an override to get a different one.
std::int64_t SyncStoreFixture::invoiceLine(const std::string& invoiceNo, const std::string& detailNo,
                                           const std::string& guid, const Columns& overrides)
{
    return insert("invoice_detail", merged(Columns{{"invoice_no", invoiceNo},
                                                   {"invoice_det_no", detailNo},
                                                   {"line", 1},
                                                   {"branch_id", branchId},
                                                   {"terminal", terminalNo},
                                                   {"product_id", 501},
                                                   {"vat_id", 1},
                                                   {"quantity", 1},
                                                   {"price", 115},
                                                   {"cost", 60},
                                                   {"total_bt", 100},
                                                   {"vat", 15},
                                                   {"total_at", 115},
                                                   {"profit", 40},
                                                   {"total_cost", 60},
                                                   {"guid_invoice_detail", guid}} +
                                               pendingColumns(),
                                           overrides));
}

// Pays the default invoice in full: 115 units of currency at rate 1 make the amount of 115.
// pay_type and pay_type_id name the same tender, so override them together.
std::int64_t SyncStoreFixture::invoicePayment(const std::string& invoiceNo, const std::string& paymentNo,
                                              const std::string& guid, const Columns& overrides)
{
    return insert("invoice_payment", merged(Columns{{"invoice_payment_no", paymentNo},
                                                    {"referrence", ""},
                                                    {"amount", 115},
                                                    {"invoice_no", invoiceNo},
                                                    {"pay_type", "CASH"},
                                                    {"pay_type_id", 1},
                                                    {"branch_id", branchId},
                                                    {"terminal", terminalNo},
                                                    {"date", "2024-05-01 10:00:00"},
                                                    {"curr_code_id", 1},
                                                    {"curr_qty", 115},
                                                    {"rate", 1},
                                                    {"guid_invoice_payment", guid}} +
                                                pendingColumns(),
                                            overrides));
}

// Writes a complete sale, header first, with numbers and guids derived from the two arguments.
// sale("A1", "s1") makes header s1-h, line A1-1 with guid s1-l1 and payment A1-P1 with guid s1-p1.
// Prefixes must differ between sales if their guids are to differ.
void SyncStoreFixture::sale(const std::string& invoiceNo, const std::string& prefix)
{
    invoice(invoiceNo, prefix + "-h");
    invoiceLine(invoiceNo, invoiceNo + "-1", prefix + "-l1");
    invoicePayment(invoiceNo, invoiceNo + "-P1", prefix + "-p1");
}

// Takes pairs of invoice number and guid prefix. The queue is reconciled once, after the last
// sale, so a single pass covers all the rows; anything a test inserts afterwards needs another
// reconcile. An empty list still prepares the identity and reconciles.
SyncDeviceIdentity SyncStoreFixture::queueSales(const std::vector<std::pair<std::string, std::string>>& sales)
{
    const auto identity = prepare();
    for (const auto& [invoiceNo, prefix] : sales)
        sale(invoiceNo, prefix);
    store().uploadQueue().reconcilePendingRows(identity);
    return identity;
}

// Writes through the connection it is given, while insert() uses the fixture's own, so a payment
// can arrive from otherConnection(). The header is left as it was: a default sale with this tender
// added holds payments of 115 + 20 = 135 against a total of 115. The sync values are spelled out
// in the SQL and must follow any change to pendingColumns().
void SyncStoreFixture::addTender(sqlite::Connection& through, const std::string& invoiceNo,
                                 const std::string& paymentNo, const std::string& guid)
{
    through.execute("INSERT INTO invoice_payment (invoice_payment_no, referrence, amount, invoice_no, pay_type, "
                    "pay_type_id, branch_id, terminal, date, curr_code_id, curr_qty, rate, guid_invoice_payment, "
                    "sync_status, sync_version, last_modified_source) VALUES (?, '', 20, ?, 'CC', 2, ?, ?, "
                    "'2024-05-01 10:00:00', 1, 20, 1, ?, 'PENDING', 1, 'TERMINAL')",
                    {paymentNo, invoiceNo, branchId, terminalNo, guid});
}

// Returns the row id of the header, which quotationLine() needs because quotation lines refer to
// their header by id and not by number as invoice lines do.
std::int64_t SyncStoreFixture::quotation(const std::string& quotationNo, const std::string& guid,
                                         const Columns& overrides)
{
    return insert("quotation_header", merged(Columns{{"quotation_no", quotationNo},
                                                     {"status", "OPEN"},
                                                     {"shift_no", "S0302-0001"},
                                                     {"branch_id", branchId},
                                                     {"terminal", terminalNo},
                                                     {"employee_id", 12},
                                                     {"total_bt", 100},
                                                     {"vat", 15},
                                                     {"total_at", 115},
                                                     {"created_by", "cashier1"},
                                                     {"guid_quotation_header", guid}} +
                                                 pendingColumns(),
                                             overrides));
}

// Two pieces at 57.5 make 115, the total of the default quotation header, so one line covers it.
std::int64_t SyncStoreFixture::quotationLine(std::int64_t headerId, const std::string& guid, const Columns& overrides)
{
    return insert("quotation_detail", merged(Columns{{"quotation_header_id", headerId},
                                                     {"branch_id", branchId},
                                                     {"terminal", terminalNo},
                                                     {"product_id", 501},
                                                     {"quantity", 2},
                                                     {"price", 57.5},
                                                     {"total_bt", 100},
                                                     {"vat", 15},
                                                     {"total_at", 115},
                                                     {"guid_quotation_detail", guid}} +
                                                 pendingColumns(),
                                             overrides));
}

// Invoices, quotations, payouts and transfers carry shift number S0302-0001 by default, yet none
// of them creates that shift. Pass the same number here when a test needs the shift row to exist.
// The terminal column is called terminal_no in this table, not terminal.
std::int64_t SyncStoreFixture::shift(const std::string& shiftNo, const std::string& guid, const Columns& overrides)
{
    return insert("shift", merged(Columns{{"shift_no", shiftNo},
                                          {"branch_id", branchId},
                                          {"terminal_no", terminalNo},
                                          {"employee_id", 12},
                                          {"st_date", "2024-05-01 07:00:00"},
                                          {"guid_shift", guid}} +
                                      pendingColumns(),
                                  overrides));
}

// Tied to a shift by its number alone, so the default row can exist without a matching shift row.
std::int64_t SyncStoreFixture::payout(const std::string& payoutNo, const std::string& guid, const Columns& overrides)
{
    return insert("pay_out", merged(Columns{{"pay_out_no", payoutNo},
                                            {"type", "EXPENSE"},
                                            {"date", "2024-05-01 11:00:00"},
                                            {"shift_no", "S0302-0001"},
                                            {"branch_id", branchId},
                                            {"terminal", terminalNo},
                                            {"amount", 49.5},
                                            {"supplier", "Milk run"},
                                            {"guid_pay_out", guid}} +
                                        pendingColumns(),
                                    overrides));
}

// Product 501 is the default here and in the invoice, quotation and transfer lines, but it is not
// seeded; product(501, ...) adds it when a test needs the row itself. No terminal is set, so the
// tag is tied to a branch only.
std::int64_t SyncStoreFixture::tag(const std::string& tagId, const std::string& guid, const Columns& overrides)
{
    return insert(
        "rfid_tag",
        merged(Columns{{"tag_id", tagId}, {"product_id", 501}, {"branch_id", branchId}, {"guid_rfidtag", guid}} +
                   pendingColumns(),
               overrides));
}

// Like a tag, a stock row names a branch and no terminal. The quantity of 4 is a plain default
// that sales made with sale() do not reduce.
std::int64_t SyncStoreFixture::stock(std::int64_t productId, const std::string& guid, const Columns& overrides)
{
    return insert(
        "stock",
        merged(Columns{{"product_id", productId}, {"branch_id", branchId}, {"on_hand", 4}, {"guid_stock", guid}} +
                   pendingColumns(),
               overrides));
}

// The balance starts equal to the amount, which means nothing has been used yet. For a partly used
// note override balance alone: 40 leaves 40 of 115.
std::int64_t SyncStoreFixture::creditNote(const std::string& number, const std::string& invoiceNo,
                                          const std::string& guid, const Columns& overrides)
{
    return insert("credit_note", merged(Columns{{"cred_note_number", number},
                                                {"invoice_no", invoiceNo},
                                                {"branch_id", branchId},
                                                {"amount", 115},
                                                {"balance", 115},
                                                {"guid_credit_note", guid}} +
                                            pendingColumns(),
                                        overrides));
}

// An outgoing transfer from the fixture's branch to branch 4. The totals are those of two default
// lines: 2 x 100 = 200, 2 x 15 = 30 and 2 x 115 = 230. With a different number of lines the header
// totals need overrides.
std::int64_t SyncStoreFixture::ibt(const std::string& ibtNo, const std::string& guid, const Columns& overrides)
{
    return insert("ibt_header", merged(Columns{{"ibt_no", ibtNo},
                                               {"type", "OUT"},
                                               {"branch_id", branchId},
                                               {"branch_to", 4},
                                               {"terminal", terminalNo},
                                               {"shift_no", "S0302-0001"},
                                               {"reference", "Weekly top-up"},
                                               {"total_bt", 200},
                                               {"vat", 30},
                                               {"total_at", 230},
                                               {"created_by", "cashier1"},
                                               {"guid_ibt_header", guid}} +
                                           pendingColumns(),
                                       overrides));
}

// Takes the row id returned by ibt(). Line number 1 is the default, so give the second line of a
// transfer its own number through overrides.
std::int64_t SyncStoreFixture::ibtLine(std::int64_t headerId, const std::string& guid, const Columns& overrides)
{
    return insert("ibt_detail", merged(Columns{{"ibt_header_id", headerId},
                                               {"line", 1},
                                               {"branch_id", branchId},
                                               {"branch_to", 4},
                                               {"product_id", 501},
                                               {"quantity", 2},
                                               {"cost", 60},
                                               {"price", 115},
                                               {"total_bt", 100},
                                               {"vat", 15},
                                               {"total_at", 115},
                                               {"vat_id", 1},
                                               {"guid_ibt_detail", guid}} +
                                           pendingColumns(),
                                       overrides));
}

// Stands for a row received from the server: SYNCED, local version 0 and source SYNC, which is why
// pendingColumns() is not used. The id is chosen by the caller and feeds the other values: 501
// gives ean "600501" and description "Product 501". A later edit() turns it into a PENDING row at
// version 1.
std::int64_t SyncStoreFixture::product(std::int64_t id, const std::string& guid, const Columns& overrides)
{
    return insert("product", merged(Columns{{"id", id},
                                            {"ean", "600" + std::to_string(id)},
                                            {"description", "Product " + std::to_string(id)},
                                            {"price", 115},
                                            {"vat_id", 1},
                                            {"guid_product", guid},
                                            {"sync_status", "SYNCED"},
                                            {"sync_version", 0},
                                            {"server_version", 1},
                                            {"last_modified_source", "SYNC"}},
                                    overrides));
}

// Also a row as received from the server, here with the time of its last sync. It starts with
// nothing owed and a limit of 5000, so a balance seen later comes from the test's own steps.
std::int64_t SyncStoreFixture::customer(std::int64_t id, const std::string& guid, const Columns& overrides)
{
    return insert("customer", merged(Columns{{"id", id},
                                             {"customer_no", "C" + std::to_string(id)},
                                             {"first_name", "Lerato"},
                                             {"surname", "Dlamini"},
                                             {"type", "DEBTOR"},
                                             {"balance", 0},
                                             {"credit_limit", 5000},
                                             {"guid_customer", guid},
                                             {"sync_status", "SYNCED"},
                                             {"sync_version", 0},
                                             {"server_version", 1},
                                             {"last_modified_source", "SYNC"},
                                             {"last_synced_at", "2024-05-01T07:00:00.000Z"}},
                                     overrides));
}

// Raises the balance relative to its current value and marks the row as a local change in the same
// statement. On a default customer an amount of 115 gives balance 115, version 1 and PENDING. The
// credit limit is not checked, sync_error is left alone, and an unknown id changes nothing without
// an error.
void SyncStoreFixture::reserveForDebtorSale(std::int64_t customerId, double amount)
{
    exec("UPDATE customer SET balance = balance + ?, sync_status = 'PENDING', sync_version = sync_version + 1, "
         "last_modified_source = 'TERMINAL' WHERE id = ?",
         {amount, customerId});
}

void SyncStoreFixture::editTerminal(const Columns& columns)
{
    edit("branch_terminal", terminalGuid, columns);
}

// Imitates a change made at the terminal: each call raises the local version by one, sets the row
// back to PENDING and clears the last sync error, even when columns is empty. server_version is
// kept unless given. A guid that matches no row updates nothing and raises no error.
void SyncStoreFixture::edit(const std::string& table, const std::string& guid, const Columns& columns)
{
    // The fixed assignments come first because SQLite uses the rightmost one when a column is set
    // twice. A test can therefore pass sync_status or sync_version in columns and have its own
    // value win.
    std::string sets = "\"sync_status\" = 'PENDING', \"sync_version\" = \"sync_version\" + 1, "
                       "\"last_modified_source\" = 'TERMINAL', \"sync_error\" = NULL";
    sqlite::Params values;
    for (const auto& [name, value] : columns) {
        sets += ", " + sqlite::quoteIdentifier(name) + " = ?";
        values.push_back(value);
    }
    // The guid is bound last, since its mark stands in the WHERE clause, behind those of the SET
    // list.
    values.push_back(guid);
    db().execute("UPDATE " + sqlite::quoteIdentifier(table) + " SET " + sets + " WHERE " +
                     sqlite::quoteIdentifier(SyncSchema::guidColumn(table)) + " = ?",
                 values);
}

// Sorted by id, so tests can refer to entries by position.
std::vector<sqlite::Row> SyncStoreFixture::queue()
{
    return query("SELECT * FROM sync_queue ORDER BY id");
}

// Finds the entry of a record that is still to be sent, whether new or failed before. An entry in
// another status does not count, and one() throws when there is none or when the record has two
// open entries.
sqlite::Row SyncStoreFixture::openItem(const std::string& recordGuid)
{
    return one("SELECT * FROM sync_queue WHERE record_guid = ? AND status IN ('PENDING', 'FAILED')", {recordGuid});
}

// The guid column is looked up per table because its name does not always follow the table's:
// rfid_tag uses guid_rfidtag. A missing row throws, so a test cannot mistake it for an empty one.
sqlite::Row SyncStoreFixture::row(const std::string& table, const std::string& guid)
{
    return one("SELECT * FROM " + sqlite::quoteIdentifier(table) + " WHERE " +
                   sqlite::quoteIdentifier(SyncSchema::guidColumn(table)) + " = ?",
               {guid});
}

std::string SyncStoreFixture::status(const std::string& table, const std::string& guid)
{
    return row(table, guid)["sync_status"].text();
}

// Takes the two steps before an upload in one call: select due items, then mark them as syncing.
// The result is what the marking step returns, not the list that was selected, so tests work with
// the items as claimed.
std::vector<SyncQueueItem> SyncStoreFixture::claimDue(int batchSize)
{
    return store_->uploadQueue().markQueueSyncing(store_->uploadQueue().dueQueueItems(batchSize));
}

// Builds a server reply to one upload without contacting a server. The key should be that of the
// queue item being answered. Optional parts are passed on as they are, so an empty serverVersion
// stays empty and does not become 0.
SyncAcknowledgement SyncStoreFixture::ack(const std::string& key, SyncAcknowledgementStatus status,
                                          std::optional<std::int64_t> serverVersion,
                                          std::optional<nlohmann::ordered_json> procedureResult,
                                          std::optional<std::string> message)
{
    SyncAcknowledgement a;
    a.idempotencyKey = key;
    a.status = status;
    a.serverVersion = serverVersion;
    a.procedureResult = std::move(procedureResult);
    a.message = std::move(message);
    return a;
}

} // namespace valtora::test
