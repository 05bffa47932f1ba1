/*
 * Keeps the local copies of transfers in the operational database: sent, confirmed and downloaded
 * ones are written here and read back for history and pending receipts. Each save does its writes
 * in one transaction, and they go through upsertPostedRow(), which finds a row by its business key
 * and marks it as synced, so saving the same transfer again updates rows instead of adding them.
 * The two saves that return a record read it from the database after the transaction, so the
 * caller gets what was stored. Operations that need the ERP fail with IbtOnlineRequiredException.
 * The public coroutines wrap plain methods and do not suspend.
 */
#include "features/ibt/data/sqlite_local_ibt_repository.h"

#include "core/config/utc_time.h"
#include "features/ibt/data/ibt_stored_values.h"
#include "features/ibt/domain/local_ibt_exceptions.h"

#include <QSet>

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace valtora {

namespace {

using namespace ibt_stored;

// A static object lives until the program ends, so the reference passed on by the constructor
// without a clock stays valid.
const SystemClock& systemClock()
{
    static const SystemClock clock;
    return clock;
}

// The common head of the header queries; callers append their WHERE and ORDER BY and refer to the
// transfer as "h". The outer joins keep a transfer whose branch is not stored locally, with an
// empty name; a branch without a name shows its code. The casts let "branch_to" be compared as a
// number however it is stored.
const char* const headerSelect = R"sql(
SELECT h.id, h.ibt_no, h.shift_no, h.branch_id, CAST(h.branch_to AS INTEGER) AS branch_to, h.date, h.lines,
       h.confirmed, h.total_bt, h.vat, h.total_at, h.reference,
       COALESCE(source.branch_name, source.branch_code, '') AS source_branch_name,
       COALESCE(destination.branch_name, destination.branch_code, '') AS destination_branch_name
  FROM ibt_header h
  LEFT JOIN branch source ON source.id = h.branch_id
  LEFT JOIN branch destination ON destination.id = CAST(h.branch_to AS INTEGER)
)sql";

// Fills the header only; the lines stay empty until readById() adds them.
IbtRecord headerRecord(const sqlite::Row& row)
{
    IbtRecord record;
    record.id = integer(row["id"]);
    record.ibtNo = text(row["ibt_no"]);
    record.shiftNo = text(row["shift_no"]);
    record.branchFromId = integer(row["branch_id"]);
    record.branchFromName = text(row["source_branch_name"]);
    record.branchToId = integer(row["branch_to"]);
    record.branchToName = text(row["destination_branch_name"]);
    record.date = date(row["date"]);
    record.lineCount = integer(row["lines"]);
    record.confirmed = boolean(row["confirmed"]);
    record.totalBt = decimal(row["total_bt"]);
    record.vat = decimal(row["vat"]);
    record.totalAt = decimal(row["total_at"]);
    record.reference = text(row["reference"]);
    return record;
}

IbtLine lineRecord(const sqlite::Row& row)
{
    IbtLine line;
    line.line = integer(row["line"]);
    line.productId = integer(row["product_id"]);
    line.ean = text(row["ean"]);
    line.description = text(row["description"]);
    line.quantity = decimal(row["quantity"]);
    line.cost = decimal(row["cost"]);
    line.price = decimal(row["price"]);
    line.totalBt = decimal(row["total_bt"]);
    line.vat = decimal(row["vat"]);
    line.totalAt = decimal(row["total_at"]);
    line.confirmed = boolean(row["confirmed"]);
    // Null, unreadable and 0 all read as 0, which means no tag.
    if (const std::int64_t tag = integer(row["rfidtag_id"]); tag > 0) line.rfidTagId = tag;
    return line;
}

} // namespace

SqliteLocalIbtRepository::SqliteLocalIbtRepository(OperationalDatabase& database)
    : SqliteLocalIbtRepository(database, systemClock())
{
}

SqliteLocalIbtRepository::SqliteLocalIbtRepository(OperationalDatabase& database, const Clock& clock)
    : database_(database), clock_(clock)
{
}

sqlite::Connection& SqliteLocalIbtRepository::connection()
{
    return database_.connection();
}

QString SqliteLocalIbtRepository::nowText() const
{
    return formatUtcIso(clock_.nowUtc());
}

// Half to even at two decimals: 2.345 gives 2.34 and 2.355 gives 2.36.
Decimal SqliteLocalIbtRepository::erpRound(const Decimal& value)
{
    return value.roundedHalfEven(2);
}

// ---- Posted rows ----------------------------------------------------------------------------------

sqlite::Statement& SqliteLocalIbtRepository::statement(Statements& statements, const std::string& sql)
{
    auto found = statements.find(sql);
    // Prepared once per distinct SQL text and reused from the caller's map. The saves create that
    // map inside their transaction, so the statements are released when it ends.
    if (found == statements.end()) found = statements.emplace(sql, connection().prepare(sql)).first;
    return found->second;
}

// Updates the row whose key column holds the value, or inserts one, and answers its id. An update
// sets just the given columns and the sync columns, so whatever a caller leaves out keeps its
// stored value. Table and column names become part of the SQL, while values are bound. Call it
// inside a transaction, as the lookup and the write belong together.
qint64 SqliteLocalIbtRepository::upsertPostedRow(Statements& statements, const std::string& table,
                                                 const std::string& keyColumn, const sqlite::Value& keyValue,
                                                 Columns columns)
{
    // The row mirrors what the ERP already holds, so it is stored as synced and any earlier sync
    // error is cleared.
    columns.emplace_back("sync_status", "SYNCED");
    columns.emplace_back("last_modified_source", "SYNC");
    columns.emplace_back("last_synced_at", textValue(nowText()));
    columns.emplace_back("sync_error", nullptr);

    const std::string quotedTable = sqlite::quoteIdentifier(table);
    // The lookup does not look at "deleted_at", so a row marked as deleted is found and reused
    // too.
    const auto found =
        statement(statements, "SELECT id FROM " + quotedTable + " WHERE " + sqlite::quoteIdentifier(keyColumn) + " = ?")
            .query({keyValue});
    // With two matches there is no telling which row to update, so the save stops here.
    if (found.size() > 1)
        throw std::runtime_error("More than one " + table + " row has the " + keyColumn + " being written.");

    sqlite::Params values;
    values.reserve(columns.size() + 1);
    // Only the values are moved out; the column names are still needed to build the SQL below, in
    // the same order.
    for (auto& column : columns)
        values.push_back(std::move(column.second));

    if (!found.empty()) {
        const std::int64_t id = found.front()["id"].integer();
        std::string sql = "UPDATE " + quotedTable + " SET ";
        for (std::size_t i = 0; i < columns.size(); ++i)
            sql += (i == 0 ? "" : ", ") + sqlite::quoteIdentifier(columns[i].first) + " = ?";
        sql += " WHERE id = ?";
        // Bound last, for the "?" of the WHERE clause.
        values.emplace_back(static_cast<long long>(id));
        statement(statements, sql).execute(values);
        return id;
    }

    std::string names;
    std::string marks;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        names += (i == 0 ? "" : ", ") + sqlite::quoteIdentifier(columns[i].first);
        marks += i == 0 ? "?" : ", ?";
    }
    statement(statements, "INSERT INTO " + quotedTable + " (" + names + ") VALUES (" + marks + ")").execute(values);
    // Read straight after the insert, before another insert on this connection can replace it.
    return connection().lastInsertRowId();
}

// ---- Saves ----------------------------------------------------------------------------------------

QCoro::Task<IbtRecord> SqliteLocalIbtRepository::saveSentIbt(CreateIbtCommand command, QString ibtNo,
                                                             std::optional<IbtRecord> erpRecord)
{
    co_return storeSent(command, ibtNo, erpRecord);
}

// Stores a transfer the ERP has accepted, using the ERP's own record where there is one and
// figures worked out from the command otherwise. Can be repeated for the same number: an already
// complete copy is returned unchanged, an incomplete one is written again.
IbtRecord SqliteLocalIbtRepository::storeSent(const CreateIbtCommand& command, const QString& ibtNo,
                                              const std::optional<IbtRecord>& erpRecord)
{
    const QString number = ibtNo.trimmed();
    // Without a number there is no key to find the rows by, and a transfer without lines is not
    // stored.
    if (number.isEmpty() || command.lines.isEmpty()) throw IbtCreationException();

    // Taken once, so the header and its lines carry the same time of change.
    const QString now = nowText();
    const qint64 branchId = command.terminal.branchId;

    const qint64 headerId = connection().immediateTransaction([&]() -> qint64 {
        Statements statements;
        // Sent tags leave the sending branch's local stock of tags. This stands before the early
        // return below, so a repeated save removes them as well.
        for (const IbtDraftLine& line : command.lines) {
            if (!line.tag) continue;
            statement(statements, "DELETE FROM rfid_tag WHERE tag_id = ? AND branch_id = ?")
                .execute({textValue(line.tag->tagId), static_cast<long long>(branchId)});
        }

        const auto existing = connection().query("SELECT id FROM ibt_header WHERE ibt_no = ?", {textValue(number)});
        if (!existing.empty()) {
            const std::int64_t id = existing.front()["id"].integer();
            const auto stored =
                connection().query("SELECT 1 FROM ibt_detail WHERE ibt_header_id = ? AND deleted_at IS NULL",
                                   {static_cast<long long>(id)});
            // As many undeleted lines as the command has means the copy is complete, and it is
            // kept as it is. With 2 of 3 lines stored, the save goes on and fills in the rest.
            if (stored.size() == static_cast<std::size_t>(command.lines.size())) return id;
        }

        // Columns with the same name and value in the header and in each line. The ERP's date is
        // preferred; without its record the local time of saving is used.
        Columns common{
            {"shift_no", textValue(command.shift.shiftNo)},
            {"branch_id", static_cast<long long>(branchId)},
            {"branch_to", static_cast<long long>(command.destinationBranchId)},
            {"terminal", static_cast<long long>(command.terminal.terminalNo)},
            {"date", textValue(erpRecord ? formatUtcIso(erpRecord->date) : now)},
            {"created_by", textValue(command.employee.loginName)},
            {"updated_by", textValue(command.employee.loginName)},
            {"updated_at", textValue(now)},
        };

        // Totals over the lines, used for the header only when there is no ERP record.
        Decimal sumBt;
        Decimal sumVat;
        Decimal sumAt;
        std::vector<Columns> lineColumns;
        std::vector<QString> detailNumbers;
        // Lines are numbered from 1 in the order of the command.
        qint64 n = 0;
        for (const IbtDraftLine& draft : command.lines) {
            ++n;
            const IbtLine* erpLine = nullptr;
            if (erpRecord) {
                for (const IbtLine& candidate : erpRecord->lines) {
                    // Both position and product must agree before the ERP's figures are taken
                    // over. A line without a match keeps the draft's figures, so amounts never
                    // come from another product.
                    if (candidate.line == n && candidate.productId == draft.product.id) {
                        erpLine = &candidate;
                        break;
                    }
                }
            }
            // Tax is worked out on the rounded net amount, not the raw one. Cost 3.333 times 2 is
            // 6.666, rounded to 6.67; 15 percent of that is 1.0005, rounded to 1.00; the total is
            // 7.67.
            const Decimal totalBt = erpLine ? erpLine->totalBt : erpRound(draft.product.cost * draft.quantity);
            const Decimal vat =
                erpLine ? erpLine->vat : erpRound(totalBt * draft.product.vatPerc / Decimal::fromInt(100));
            const Decimal totalAt = erpLine ? erpLine->totalAt : totalBt + vat;
            sumBt = sumBt + totalBt;
            sumVat = sumVat + vat;
            sumAt = sumAt + totalAt;

            const QString detailNo = number + QLatin1Char('-') + QString::number(n);
            Columns columns = common;
            // Quantity, product, tax id and tag are taken from the command even when the ERP's
            // line matched; texts, prices and amounts follow the ERP.
            columns.insert(
                columns.end(),
                {
                    {"ibt_no", textValue(number)},
                    {"ibt_detail_no", textValue(detailNo)},
                    {"line", static_cast<long long>(n)},
                    {"product_id", static_cast<long long>(draft.product.id)},
                    {"ean", textValue(erpLine ? erpLine->ean : draft.product.ean)},
                    {"description", textValue(erpLine ? erpLine->description : draft.product.description)},
                    {"quantity", decimalValue(draft.quantity)},
                    {"cost", decimalValue(erpLine ? erpLine->cost : draft.product.cost)},
                    {"price", decimalValue(erpLine ? erpLine->price : draft.product.price)},
                    {"total_bt", decimalValue(totalBt)},
                    {"vat", decimalValue(vat)},
                    {"total_at", decimalValue(totalAt)},
                    {"vat_id", draft.product.vatId ? sqlite::Value(static_cast<long long>(*draft.product.vatId))
                                                   : sqlite::Value()},
                    {"rfidtag_id", draft.tag ? sqlite::Value(static_cast<long long>(draft.tag->id)) : sqlite::Value()},
                    {"confirmed", erpLine ? erpLine->confirmed : false},
                });
            lineColumns.push_back(std::move(columns));
            detailNumbers.push_back(detailNo);
        }

        // Values of the command that have no column of their own in this insert are kept as JSON
        // in "jparams". "owner_branch" is left out when there is no owner branch.
        nlohmann::ordered_json params{{"remarks", command.remarks.trimmed().toStdString()},
                                      {"destination_branch_id", command.destinationBranchId}};
        if (command.ownerBranchId) params["owner_branch"] = *command.ownerBranchId;

        Columns header = common;
        header.insert(header.end(), {
                                        {"ibt_no", textValue(number)},
                                        {"type", "IBT"},
                                        {"lines", static_cast<long long>(command.lines.size())},
                                        {"confirmed", erpRecord ? erpRecord->confirmed : false},
                                        {"total_bt", decimalValue(erpRecord ? erpRecord->totalBt : sumBt)},
                                        {"vat", decimalValue(erpRecord ? erpRecord->vat : sumVat)},
                                        {"total_at", decimalValue(erpRecord ? erpRecord->totalAt : sumAt)},
                                        {"reference", textValue(command.reference.trimmed())},
                                        {"jparams", params.dump()},
                                    });
        // The header goes first because the lines need its id.
        const qint64 id = upsertPostedRow(statements, "ibt_header", "ibt_no", textValue(number), std::move(header));

        for (std::size_t i = 0; i < lineColumns.size(); ++i) {
            Columns columns = std::move(lineColumns[i]);
            // Added only now, since the id was not known when the line's columns were collected.
            columns.emplace_back("ibt_header_id", static_cast<long long>(id));
            upsertPostedRow(statements, "ibt_detail", "ibt_detail_no", textValue(detailNumbers[i]), std::move(columns));
        }
        return id;
    });
    // Also reached by the early return above, where it yields the copy stored earlier.
    return readStored(headerId);
}

QCoro::Task<> SqliteLocalIbtRepository::saveConfirmedIbt(LocalEmployee employee, QString ibtNo, LocalShift shift,
                                                         TerminalRegistration terminal)
{
    storeConfirmation(employee, ibtNo, shift, terminal);
    co_return;
}

// Marks the local copy as confirmed and records who confirmed it, where and in which shift. The
// number is compared as given, without trimming, so it must be passed in its stored form.
void SqliteLocalIbtRepository::storeConfirmation(const LocalEmployee& employee, const QString& ibtNo,
                                                 const LocalShift& shift, const TerminalRegistration& terminal)
{
    const QString now = nowText();
    const sqlite::Value number = textValue(ibtNo);
    const sqlite::Value login = textValue(employee.loginName);
    connection().immediateTransaction([&] {
        Statements statements;
        const auto header = connection().query("SELECT id, branch_to FROM ibt_header WHERE ibt_no = ?", {number});
        // A transfer that was never stored here is accepted: the two updates below then match no
        // header, and the confirmation is recorded without a header id.
        std::optional<std::int64_t> headerId;
        if (!header.empty()) {
            // Tested before the first write, so a transfer meant for another branch leaves the
            // rows as they were.
            if (integer(header.front()["branch_to"]) != terminal.branchId) throw IbtDestinationNotAllowedException();
            headerId = header.front()["id"].integer();
        }

        // Shared tail of both updates, which works because header and lines both carry "ibt_no".
        // Its four values are bound in the order time, login, time, number; a column added here
        // needs its value in both calls.
        const std::string marks = " updated_at = ?, updated_by = ?, sync_status = 'SYNCED',"
                                  " last_modified_source = 'SYNC', last_synced_at = ?, sync_error = NULL"
                                  " WHERE ibt_no = ? AND deleted_at IS NULL";
        connection().execute("UPDATE ibt_header SET confirmed = 1," + marks,
                             {textValue(now), login, textValue(now), number});
        // One value more than for the header: the first time is "date_confirmed".
        connection().execute("UPDATE ibt_detail SET confirmed = 1, date_confirmed = ?," + marks,
                             {textValue(now), textValue(now), login, textValue(now), number});

        // Keyed by the transfer number, so confirming again updates the one row instead of adding
        // a second.
        upsertPostedRow(
            statements, "ibt_confirm", "ibt_no", number,
            {
                {"ibt_no", number},
                {"branch_id", static_cast<long long>(terminal.branchId)},
                {"ibt_header_id", headerId ? sqlite::Value(static_cast<long long>(*headerId)) : sqlite::Value()},
                {"terminal", static_cast<long long>(terminal.terminalNo)},
                {"shift_no", textValue(shift.shiftNo)},
                {"date", textValue(now)},
                {"updated_at", textValue(now)},
                {"created_by", login},
                {"updated_by", login},
            });
    });
}

QCoro::Task<IbtRecord> SqliteLocalIbtRepository::saveDownloadedIbt(IbtRecord record, TerminalRegistration terminal)
{
    co_return storeDownloaded(record, terminal);
}

// Stores a transfer fetched from the ERP for the receiving branch and replaces the lines held so
// far. The record is checked completely before the transaction opens, so a rejected one changes
// nothing.
IbtRecord SqliteLocalIbtRepository::storeDownloaded(const IbtRecord& record, const TerminalRegistration& terminal)
{
    // Only transfers addressed to this terminal's branch are kept.
    if (record.branchToId != terminal.branchId) throw IbtDestinationNotAllowedException();
    const QString number = record.ibtNo.trimmed();
    // The announced count must equal the lines delivered: a header saying 3 with 2 lines is
    // rejected, and so is one without lines.
    if (number.isEmpty() || record.lineCount <= 0 || record.lineCount != record.lines.size())
        throw IbtCreationException();
    // Line numbers go into the detail keys, so two lines with the same number would overwrite each
    // other. They must be 1 or more and distinct; gaps such as 1, 3 are accepted.
    QSet<qint64> numbers;
    for (const IbtLine& line : record.lines) {
        if (line.line < 1 || numbers.contains(line.line)) throw IbtCreationException();
        numbers.insert(line.line);
    }

    const QString now = nowText();
    const qint64 headerId = connection().immediateTransaction([&]() -> qint64 {
        Statements statements;
        Columns common{
            {"branch_id", static_cast<long long>(record.branchFromId)},
            {"branch_to", static_cast<long long>(record.branchToId)},
            {"date", textValue(formatUtcIso(record.date))},
        };
        // Left out when blank, so an update does not wipe a shift number stored earlier.
        if (!record.shiftNo.trimmed().isEmpty()) common.emplace_back("shift_no", textValue(record.shiftNo));
        // Makes a header or line visible again if it had been marked as deleted.
        common.emplace_back("deleted_at", nullptr);

        Columns header = common;
        header.insert(header.end(), {
                                        {"ibt_no", textValue(number)},
                                        {"type", "IBT"},
                                        {"lines", static_cast<long long>(record.lineCount)},
                                        {"confirmed", record.confirmed},
                                        {"total_bt", decimalValue(record.totalBt)},
                                        {"vat", decimalValue(record.vat)},
                                        {"total_at", decimalValue(record.totalAt)},
                                        {"reference", textValue(record.reference)},
                                    });
        // Columns not listed above, such as "terminal", "created_by" and "jparams", keep their
        // values when the transfer was already stored.
        const qint64 id = upsertPostedRow(statements, "ibt_header", "ibt_no", textValue(number), std::move(header));

        connection().execute("UPDATE ibt_detail SET deleted_at = ?, sync_status = 'SYNCED', "
                             "last_modified_source = 'SYNC' WHERE ibt_header_id = ?",
                             {textValue(now), static_cast<long long>(id)});

        for (const IbtLine& line : record.lines) {
            const QString detailNo = number + QLatin1Char('-') + QString::number(line.line);
            Columns columns = common;
            columns.insert(columns.end(), {
                                              {"ibt_header_id", static_cast<long long>(id)},
                                              {"ibt_no", textValue(number)},
                                              {"ibt_detail_no", textValue(detailNo)},
                                              {"line", static_cast<long long>(line.line)},
                                              {"product_id", static_cast<long long>(line.productId)},
                                              {"ean", textValue(line.ean)},
                                              {"description", textValue(line.description)},
                                              {"quantity", decimalValue(line.quantity)},
                                              {"cost", decimalValue(line.cost)},
                                              {"price", decimalValue(line.price)},
                                              {"total_bt", decimalValue(line.totalBt)},
                                              {"vat", decimalValue(line.vat)},
                                              {"total_at", decimalValue(line.totalAt)},
                                              {"confirmed", line.confirmed},
                                          });
            // Without a tag in the record the column is not set, so a tag stored earlier stays on
            // the line.
            if (line.rfidTagId) columns.emplace_back("rfidtag_id", static_cast<long long>(*line.rfidTagId));
            upsertPostedRow(statements, "ibt_detail", "ibt_detail_no", textValue(detailNo), std::move(columns));
        }
        return id;
    });
    return readStored(headerId);
}

QCoro::Task<bool> SqliteLocalIbtRepository::rfidTagPendingSync(QString tagId, qint64 branchId)
{
    co_return readRfidTagPendingSync(tagId, branchId);
}

// Answers whether an undeleted row of this tag at the branch has a status other than "SYNCED". One
// row is enough for the answer, so the query stops there.
bool SqliteLocalIbtRepository::readRfidTagPendingSync(const QString& tagId, qint64 branchId)
{
    return !connection()
                .query("SELECT 1 FROM rfid_tag WHERE tag_id = ? AND branch_id = ? AND deleted_at IS NULL "
                       "AND sync_status <> 'SYNCED' LIMIT 1",
                       {textValue(tagId), static_cast<long long>(branchId)})
                .empty();
}

// ---- Reads ----------------------------------------------------------------------------------------

QList<IbtRecord> SqliteLocalIbtRepository::queryHeaders(const std::string& whereAndOrder, const sqlite::Params& params)
{
    // `whereAndOrder` is joined to the SQL text, so it must hold fixed SQL with "?" marks; the
    // values belong in `params`. The records come back without lines.
    QList<IbtRecord> records;
    for (const sqlite::Row& row : connection().query(std::string(headerSelect) + whereAndOrder, params))
        records.append(headerRecord(row));
    return records;
}

QList<IbtLine> SqliteLocalIbtRepository::queryLines(qint64 headerId)
{
    QList<IbtLine> lines;
    // Sorted by line number; the id settles the order of lines that share one.
    for (const sqlite::Row& row : connection().query(
             "SELECT d.id, d.line, d.product_id, d.ean, d.description, d.quantity, d.cost, d.price, d.total_bt, "
             "d.vat, d.total_at, d.confirmed, d.rfidtag_id FROM ibt_detail d "
             "WHERE d.ibt_header_id = ? AND d.deleted_at IS NULL ORDER BY d.line, d.id",
             {static_cast<long long>(headerId)}))
        lines.append(lineRecord(row));
    return lines;
}

// The single read that gives a transfer together with its lines. One marked as deleted counts as
// not found.
std::optional<IbtRecord> SqliteLocalIbtRepository::readById(qint64 id)
{
    QList<IbtRecord> found =
        queryHeaders("WHERE h.id = ? AND h.deleted_at IS NULL LIMIT 1", {static_cast<long long>(id)});
    if (found.isEmpty()) return std::nullopt;
    IbtRecord record = found.takeFirst();
    record.lines = queryLines(record.id);
    return record;
}

// For the saves, which have just written the row: not finding it is an error here and not an empty
// answer.
IbtRecord SqliteLocalIbtRepository::readStored(qint64 id)
{
    auto record = readById(id);
    if (!record) throw std::runtime_error("The stored transfer could not be read back.");
    return std::move(*record);
}

QCoro::Task<std::optional<IbtRecord>> SqliteLocalIbtRepository::findById(qint64 id)
{
    co_return readById(id);
}

QCoro::Task<QList<IbtRecord>> SqliteLocalIbtRepository::loadHistory(TerminalRegistration terminal)
{
    // Transfers sent from the terminal's branch, newest first, with the id deciding between equal
    // dates. They carry no lines; findById() loads them for one transfer.
    co_return queryHeaders("WHERE h.branch_id = ? AND h.deleted_at IS NULL ORDER BY h.date DESC, h.id DESC",
                           {static_cast<long long>(terminal.branchId)});
}

QCoro::Task<QList<IbtRecord>> SqliteLocalIbtRepository::loadPendingReceipts(TerminalRegistration terminal)
{
    // Unconfirmed transfers addressed to the terminal's branch, oldest first, so the one waiting
    // longest heads the list. These have no lines either.
    co_return queryHeaders("WHERE CAST(h.branch_to AS INTEGER) = ? AND h.confirmed = 0 AND h.deleted_at IS NULL "
                           "ORDER BY h.date, h.id",
                           {static_cast<long long>(terminal.branchId)});
}

QCoro::Task<QList<IbtBranch>> SqliteLocalIbtRepository::loadDestinationBranches(LocalEmployee employee,
                                                                                TerminalRegistration terminal)
{
    co_return readDestinationBranches(employee, terminal);
}

// Follows the employee's branch groups to the branches in them, passing over anything marked as
// deleted on the way. A branch that belongs to several of the groups appears once, and the
// terminal's own branch is left out because it is the sender.
QList<IbtBranch> SqliteLocalIbtRepository::readDestinationBranches(const LocalEmployee& employee,
                                                                   const TerminalRegistration& terminal)
{
    QList<IbtBranch> branches;
    for (const sqlite::Row& row :
         connection().query(R"sql(
SELECT DISTINCT b.id, b.branch_code, b.branch_name
  FROM employee_branch eb
  JOIN branch_group bg ON bg.id = eb.branch_group_id AND bg.deleted_at IS NULL
  JOIN branch_set bs ON bs.branch_group_id = bg.id AND bs.deleted_at IS NULL
  JOIN branch b ON b.id = bs.branch_id AND b.deleted_at IS NULL
 WHERE eb.deleted_at IS NULL AND eb.employee_id = ? AND b.id <> ?
 ORDER BY b.branch_name, b.branch_code, b.id
)sql",
                            {static_cast<long long>(employee.id), static_cast<long long>(terminal.branchId)}))
        branches.append(IbtBranch{integer(row["id"]), text(row["branch_code"]), text(row["branch_name"])});
    return branches;
}

// Id, branch and terminal number must all agree, so a registration that no longer matches the
// stored terminal gives no printer. A blank name counts as none configured.
std::optional<QString> SqliteLocalIbtRepository::loadSlipPrinter(const TerminalRegistration& terminal)
{
    const auto rows =
        connection().query("SELECT slip_printer FROM branch_terminal WHERE id = ? AND branch_id = ? "
                           "AND terminal_no = ? AND deleted_at IS NULL",
                           {static_cast<long long>(terminal.id), static_cast<long long>(terminal.branchId),
                            static_cast<long long>(terminal.terminalNo)});
    if (rows.empty()) return std::nullopt;
    const QString name = text(rows.front()["slip_printer"]);
    if (name.isEmpty()) return std::nullopt;
    return name;
}

// ---- What needs the ERP ---------------------------------------------------------------------------

QCoro::Task<IbtScanResult> SqliteLocalIbtRepository::resolveScan(QString, qint64, TerminalRegistration)
{
    // The co_return after the throw is never reached, but it makes the function a coroutine. The
    // exception therefore arrives when the task is awaited and not at the call itself; the three
    // operations below work the same way.
    throw IbtOnlineRequiredException();
    co_return IbtScanResult{};
}

QCoro::Task<CreatedIbt> SqliteLocalIbtRepository::createIbt(CreateIbtCommand)
{
    throw IbtOnlineRequiredException();
    co_return CreatedIbt{};
}

QCoro::Task<IbtConfirmationResult> SqliteLocalIbtRepository::confirmIbt(QString, LocalEmployee, QString, LocalShift,
                                                                        TerminalRegistration)
{
    throw IbtOnlineRequiredException();
    co_return IbtConfirmationResult{};
}

QCoro::Task<QList<IbtBranch>> SqliteLocalIbtRepository::loadOwnerBranches(qint64)
{
    throw IbtOnlineRequiredException();
    co_return QList<IbtBranch>{};
}

} // namespace valtora
