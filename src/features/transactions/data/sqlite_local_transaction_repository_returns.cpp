// Recording a posted return: the strict checks of the ERP's snapshot against the request and the
// original invoice, then one immediate transaction that upserts the return's rows as synchronised
// and, for refunds and credit notes, marks the original lines and restocks the goods once.

#include "features/transactions/data/sqlite_local_transaction_repository.h"

#include "core/database/sqlite.h"
#include "features/sync/data/sync_schema.h"
#include "features/transactions/data/transaction_row_values.h"
#include "features/transactions/domain/return_failures.h"

#include <QSet>
#include <QStringList>

#include <map>
#include <utility>
#include <vector>

namespace valtora {

using json = nlohmann::ordered_json;
using transactionvalues::bindableOf;
using transactionvalues::decimalOf;
using transactionvalues::integerOf;
using transactionvalues::shownOf;
using transactionvalues::switchOf;
using transactionvalues::textOf;

namespace {

// Serves the failure texts only; the comparisons work on the exact Decimal values. A value with no
// finite decimal form, such as 1/3, is cut by truncated(12) before it is printed.
QString decimalText(const Decimal& value)
{
    return QString::fromStdString(value.isTerminating() ? value.toString() : value.truncated(12).toString());
}

QString typeNameOf(const json& value)
{
    return QString::fromLatin1(value.type_name());
}

// A missing key, a JSON null and a parent that is not an object all give the same shared null, so
// callers need no separate presence test. The result is a reference into the given object, never a
// copy, and is valid only while that object lives.
const json& member(const json& object, const char* key)
{
    static const json null;
    if (!object.is_object()) return null;
    const auto found = object.find(key);
    return found == object.end() ? null : *found;
}

[[noreturn]] void fail(const QString& field, const QString& expected, const QString& actual)
{
    throw InvalidReturnException(field, expected, actual);
}

// An empty array passes, because how many elements are required depends on the disposition and is
// checked later. A missing list arrives as null and fails as "array" against "null".
void requireObjectList(const json& value, const QString& field)
{
    if (!value.is_array()) fail(field, QStringLiteral("array"), typeNameOf(value));
    for (const json& element : value) {
        if (!element.is_object()) fail(field, QStringLiteral("object"), typeNameOf(element));
    }
}

// The text that the posted header's type must equal exactly. The empty string after the switch is
// reached only by a value outside the three cases.
QString expectedType(ReturnDisposition disposition)
{
    switch (disposition) {
    case ReturnDisposition::refund:
        return QStringLiteral("RFD");
    case ReturnDisposition::creditNote:
        return QStringLiteral("CNT");
    case ReturnDisposition::debtorReturn:
        return QStringLiteral("DRS");
    }
    return QString();
}

// What checkSnapshot hands on to the writing step. The pointers borrow from the result's posted
// snapshot, so that result must outlive this struct; the selected lines are copies in the order of
// the original invoice.
struct CheckedReturn {
    QString returnNo;
    const json* header = nullptr;
    const json* details = nullptr;
    const json* payments = nullptr;
    const json* creditNote = nullptr; // null when there is none
    QList<ReturnInvoiceLine> selectedLines;
};

// The checks that run before anything is written, in their fixed order.
CheckedReturn checkSnapshot(const ReturnCommand& command, const ReturnInvoice& invoice, const ReturnResult& result)
{
    // An absent snapshot is reported as "null", one of the wrong kind by its JSON type name.
    if (!result.postedSnapshot || !result.postedSnapshot->is_object()) {
        fail(QStringLiteral("snapshot"), QStringLiteral("object"),
             result.postedSnapshot ? typeNameOf(*result.postedSnapshot) : QStringLiteral("null"));
    }
    const json& snapshot = *result.postedSnapshot;
    CheckedReturn checked;
    checked.header = &member(snapshot, "header");
    checked.details = &member(snapshot, "details");
    checked.payments = &member(snapshot, "payments");
    const json& creditNote = member(snapshot, "creditNote");
    const json& header = *checked.header;
    const json& details = *checked.details;
    const json& payments = *checked.payments;

    if (!header.is_object()) fail(QStringLiteral("invoice_header"), QStringLiteral("object"), typeNameOf(header));
    requireObjectList(details, QStringLiteral("invoice_detail"));
    requireObjectList(payments, QStringLiteral("invoice_payment"));
    // A missing credit note and an explicit null are both accepted here; whether one is required
    // is decided further down by disposition.
    if (!creditNote.is_null() && !creditNote.is_object()) {
        fail(QStringLiteral("credit_note"), QStringLiteral("object"), typeNameOf(creditNote));
    }
    if (creditNote.is_object()) checked.creditNote = &creditNote;

    const bool debtorReturn = command.disposition == ReturnDisposition::debtorReturn;
    // A return on account settles against the customer, so the original must be a DRS invoice with
    // a positive customer id, the posted header must name that same customer, and neither a
    // payment nor a credit note may come with it.
    if (debtorReturn) {
        if (invoice.invoiceType != QLatin1String("DRS") || invoice.customerId <= 0) {
            fail(QStringLiteral("original_invoice.type"), QStringLiteral("DRS with customer"), invoice.invoiceType);
        }
        if (integerOf(member(header, "customer_id")) != invoice.customerId) {
            fail(QStringLiteral("invoice_header.customer_id"), QString::number(invoice.customerId),
                 shownOf(header, "customer_id"));
        }
        if (checked.creditNote || !payments.empty()) {
            fail(QStringLiteral("debtor_return.payments"), QStringLiteral("no payment or credit note"),
                 QString::number(payments.size()));
        }
    }

    checked.returnNo = result.invoiceNo.trimmed();
    const QString& returnNo = checked.returnNo;
    if (returnNo.isEmpty()) fail(QStringLiteral("invoice_no.length"), QStringLiteral("> 0"), QStringLiteral("0"));
    // Compared only when the command carries a number. The posted number has been trimmed by now,
    // the command's is taken as it stands.
    if (command.returnInvoiceNo && returnNo != *command.returnInvoiceNo) {
        fail(QStringLiteral("invoice_no"), *command.returnInvoiceNo, returnNo);
    }
    // The uuid is one of the two keys by which recordOnlineReturnNow recognises a return it
    // already holds, so a blank one is refused.
    if (command.transactionUuid.trimmed().isEmpty()) {
        fail(QStringLiteral("transaction_uuid.length"), QStringLiteral("> 0"),
             QString::number(command.transactionUuid.size()));
    }

    // Filled in step with checked.selectedLines: the same index in both lists means the same line,
    // which the quantity check relies on.
    QStringList selectedNumbers;
    for (const ReturnInvoiceLine& line : invoice.lines) {
        if (command.selectedLineIds.count(line.lineId) != 0) {
            checked.selectedLines.append(line);
            selectedNumbers.append(line.originalInvoiceDetNo);
        }
    }
    const auto lineCount = checked.selectedLines.size();
    if (lineCount == 0) fail(QStringLiteral("selected_lines.count"), QStringLiteral("> 0"), QStringLiteral("0"));
    // A selected id that is not on the invoice shows up as a shortfall: three ids selected and two
    // lines found fails with 3 against 2.
    if (static_cast<std::size_t>(lineCount) != command.selectedLineIds.size()) {
        fail(QStringLiteral("selected_lines.count"), QString::number(command.selectedLineIds.size()),
             QString::number(lineCount));
    }
    // Posted details are matched to lines by original number, and indexOf finds only the first
    // match, so two selected lines sharing a number could not be told apart.
    const QSet<QString> distinctNumbers(selectedNumbers.cbegin(), selectedNumbers.cend());
    if (distinctNumbers.size() != lineCount) {
        fail(QStringLiteral("selected_lines.distinct_numbers"), QString::number(lineCount),
             QString::number(distinctNumbers.size()));
    }

    if (textOf(member(header, "invoice_no")) != returnNo) {
        fail(QStringLiteral("invoice_header.invoice_no"), returnNo, shownOf(header, "invoice_no"));
    }
    if (textOf(member(header, "transaction_uuid")) != command.transactionUuid) {
        fail(QStringLiteral("invoice_header.transaction_uuid"), command.transactionUuid,
             shownOf(header, "transaction_uuid"));
    }
    const QString type = expectedType(command.disposition);
    if (textOf(member(header, "type")) != type) fail(QStringLiteral("invoice_header.type"), type, shownOf(header, "type"));
    if (integerOf(member(header, "branch_id")) != command.terminal.branchId) {
        fail(QStringLiteral("invoice_header.branch_id"), QString::number(command.terminal.branchId),
             shownOf(header, "branch_id"));
    }
    // A return's header total must be strictly negative; zero fails too. Only the size is then
    // compared with the result, whose sign does not matter: a header of -150 agrees with a result
    // of 150 or -150.
    const Decimal headerTotal = decimalOf(member(header, "total_at"));
    if (headerTotal >= Decimal()) {
        fail(QStringLiteral("invoice_header.total_at"), QStringLiteral("< 0"), shownOf(header, "total_at"));
    }
    if (headerTotal.abs() != result.totalAt.abs()) {
        fail(QStringLiteral("invoice_header.total_at"), decimalText(-result.totalAt.abs()),
             shownOf(header, "total_at"));
    }

    // First of three tests that together pair details and selected lines one to one: equal counts,
    // each detail naming a selected line, and no line named twice.
    if (static_cast<qsizetype>(details.size()) != lineCount) {
        fail(QStringLiteral("invoice_detail.count"), QString::number(lineCount), QString::number(details.size()));
    }
    QSet<QString> detailNumbers;
    for (const json& detail : details) {
        if (textOf(member(detail, "invoice_no")) != returnNo) {
            fail(QStringLiteral("invoice_detail.invoice_no"), returnNo, shownOf(detail, "invoice_no"));
        }
        const QString originalNumber = textOf(member(detail, "original_invoice_detail_no"));
        const qsizetype position = selectedNumbers.indexOf(originalNumber);
        if (position < 0) {
            fail(QStringLiteral("invoice_detail.original_invoice_detail_no"), selectedNumbers.join(QStringLiteral(", ")),
                 shownOf(detail, "original_invoice_detail_no"));
        }
        if (debtorReturn) {
            const ReturnInvoiceLine& line = checked.selectedLines.at(position);
            // Without a returnQuantity the whole line goes back. For a line of 5 and a
            // returnQuantity of 2 the posted quantity must be exactly -2; a returnQuantity of 0 or
            // 6 fails whatever was posted. The same returnQuantity applies to each selected line.
            const Decimal q = command.returnQuantity.value_or(line.quantity);
            if (q <= Decimal() || q > line.quantity || decimalOf(member(detail, "quantity")) != -q) {
                fail(QStringLiteral("invoice_detail.quantity"), decimalText(-q), shownOf(detail, "quantity"));
            }
        }
        detailNumbers.insert(originalNumber);
    }
    // Catches what the count and the lookup let through: with lines A and B selected, details A
    // and A pass both, but the set holds 1 number instead of 2.
    if (detailNumbers.size() != lineCount) {
        fail(QStringLiteral("invoice_detail.distinct_original_numbers"), QString::number(lineCount),
             QString::number(detailNumbers.size()));
    }
    for (const json& payment : payments) {
        if (textOf(member(payment, "invoice_no")) != returnNo) {
            fail(QStringLiteral("invoice_payment.invoice_no"), returnNo, shownOf(payment, "invoice_no"));
        }
    }

    // A credit note return needs the credit note object, tied to this return's number and carrying
    // a number of its own, and must have no payment rows.
    if (command.disposition == ReturnDisposition::creditNote) {
        if (!checked.creditNote) fail(QStringLiteral("credit_note"), QStringLiteral("object"), QStringLiteral("null"));
        if (textOf(member(creditNote, "invoice_no")) != returnNo) {
            fail(QStringLiteral("credit_note.invoice_no"), returnNo, shownOf(creditNote, "invoice_no"));
        }
        const QString number = textOf(member(creditNote, "cred_note_number"));
        if (number.isEmpty()) {
            fail(QStringLiteral("credit_note.cred_note_number.length"), QStringLiteral("> 0"), QStringLiteral("0"));
        }
        if (!payments.empty()) {
            fail(QStringLiteral("invoice_payment.count"), QStringLiteral("0"), QString::number(payments.size()));
        }
    }
    // A refund is paid out in exactly one payment, whose amount equals the header total including
    // its sign: a total of -150 needs a payment of -150.
    if (command.disposition == ReturnDisposition::refund) {
        if (payments.size() != 1) {
            fail(QStringLiteral("invoice_payment.count"), QStringLiteral("1"), QString::number(payments.size()));
        }
        if (decimalOf(member(payments.front(), "amount")) != headerTotal) {
            fail(QStringLiteral("invoice_payment.amount"), shownOf(header, "total_at"),
                 shownOf(payments.front(), "amount"));
        }
    }
    return checked;
}

// The value list of one upsert, in the object's key order; later settings replace earlier ones.
class ColumnValues {
public:
    // Replacing keeps the entry's original position. The linear search is what guarantees that a
    // column occurs once, as an INSERT column list requires.
    void set(const std::string& column, sqlite::Value value)
    {
        for (auto& entry : entries_) {
            if (entry.first == column) {
                entry.second = std::move(value);
                return;
            }
        }
        entries_.emplace_back(column, std::move(value));
    }
    // The pointer allows the value to be changed in place. It is good only until a later set adds
    // a column, since the vector may then move its entries.
    sqlite::Value* find(const std::string& column)
    {
        for (auto& entry : entries_) {
            if (entry.first == column) return &entry.second;
        }
        return nullptr;
    }
    const std::vector<std::pair<std::string, sqlite::Value>>& entries() const { return entries_; }

private:
    std::vector<std::pair<std::string, sqlite::Value>> entries_;
};

// Writes what the ERP posted, in the recording's transaction.
class ReturnRowWriter {
public:
    // The connection is borrowed and must outlive the writer. One stamp serves all rows of a
    // recording, so they carry the same time.
    ReturnRowWriter(sqlite::Connection& connection, QString stamp, QString updatedBy)
        : connection_(connection), stamp_(std::move(stamp)), updatedBy_(std::move(updatedBy))
    {
    }

    // Inserts or updates one snapshot object; answers the local row id. A row with local work in
    // hand is left as it is.
    qint64 upsert(const std::string& table, const json& object, const std::string& identityColumn,
                  const std::string& numberColumn)
    {
        // All three texts are needed to find an existing row. The failure names each empty one
        // together, for example "credit_note.guid_credit_note,invoice_no".
        const QString identity = textOf(member(object, identityColumn.c_str()));
        const QString number = textOf(member(object, numberColumn.c_str()));
        const QString invoiceNo = textOf(member(object, "invoice_no"));
        QStringList empty;
        if (identity.isEmpty()) empty.append(QString::fromStdString(identityColumn));
        if (number.isEmpty()) empty.append(QString::fromStdString(numberColumn));
        if (invoiceNo.isEmpty()) empty.append(QStringLiteral("invoice_no"));
        if (!empty.isEmpty()) {
            fail(QString::fromStdString(table) + QLatin1Char('.') + empty.join(QLatin1Char(',')),
                 QStringLiteral("length > 0"), QStringLiteral("null/empty"));
        }

        // Table and column names cannot be bound as SQL parameters, so they go through
        // SyncSchema::identifier before being joined into the statement; values are bound.
        const std::string quotedTable = SyncSchema::identifier(table);
        const std::string quotedIdentity = SyncSchema::identifier(identityColumn);
        const std::string quotedNumber = SyncSchema::identifier(numberColumn);
        // A row matches by its guid, or by its own number within the same invoice, so a row stored
        // under a different guid is still found and updated instead of being inserted twice.
        const auto found = connection_.query("SELECT id, invoice_no, sync_status FROM " + quotedTable + " WHERE " +
                                                 quotedIdentity + " = ?1 OR (" + quotedNumber +
                                                 " = ?2 AND invoice_no = ?3)",
                                             {identity.toStdString(), number.toStdString(), invoiceNo.toStdString()});
        // Two matches mean that guid and number point at different rows; one match under another
        // invoice number means that the guid belongs to another document. Neither can be updated
        // without overwriting the wrong row.
        if (found.size() > 1 || (found.size() == 1 && textOf(found.front()["invoice_no"]) != invoiceNo)) {
            QStringList numbers;
            for (const auto& row : found) numbers.append(textOf(row["invoice_no"]));
            fail(QString::fromStdString(table) + QStringLiteral(".identity"), number + QStringLiteral(" / ") + invoiceNo,
                 numbers.join(QStringLiteral(", ")));
        }
        // A NULL status reads as an empty text here and so counts as local work as well. The
        // existing id is still answered, so the caller goes on as if the row had been written.
        if (found.size() == 1 && found.front()["sync_status"].toText().value_or("") != "SYNCED") {
            return found.front()["id"].integer();
        }

        const auto columns = tableInfo(quotedTable);
        ColumnValues values;
        for (const auto& [key, value] : object.items()) {
            // Keys without a column in the local table are dropped, so extra snapshot fields do
            // not break the statement. The snapshot's row ids are not taken over: id stays local,
            // and invoice_header_id is written as null just below.
            if (key == "id" || key == "invoice_header_id" || !columns.contains(key)) continue;
            values.set(key, bindableOf(value));
        }
        if (columns.contains("invoice_header_id")) values.set("invoice_header_id", sqlite::Value());
        const long long version = integerOf(member(object, "sync_version"));
        // Set after the snapshot's own fields so that these values win over any the object carried
        // under the same names. The local and the server version start out equal.
        values.set("sync_status", "SYNCED");
        values.set("sync_version", version);
        values.set("server_version", version);
        values.set("last_modified_source", "SERVER");
        values.set("last_synced_at", stamp_.toStdString());
        values.set("sync_error", sqlite::Value());
        // Has to run once the values are complete and before they are copied into the parameters,
        // because it may still turn some of them into null.
        dropMissingOptionalReferences(quotedTable, columns, values);

        sqlite::Params params;
        std::string assignments;
        std::string names;
        std::string placeholders;
        // Builds the pieces for both statements in one pass, sharing one parameter list. Three
        // columns give ?1, ?2 and ?3, each used once in whichever statement runs.
        for (const auto& [column, value] : values.entries()) {
            const std::string quoted = SyncSchema::identifier(column);
            params.push_back(value);
            const std::string placeholder = "?" + std::to_string(params.size());
            if (!assignments.empty()) {
                assignments += ", ";
                names += ", ";
                placeholders += ", ";
            }
            assignments += quoted + " = " + placeholder;
            names += quoted;
            placeholders += placeholder;
        }
        if (found.size() == 1) {
            const qint64 id = found.front()["id"].integer();
            // Added after the column values so their numbers stay put: with three columns the id
            // becomes ?4.
            params.push_back(static_cast<long long>(id));
            connection_.execute("UPDATE " + quotedTable + " SET " + assignments + " WHERE id = ?" +
                                    std::to_string(params.size()),
                                params);
            return id;
        }
        connection_.execute("INSERT INTO " + quotedTable + " (" + names + ") VALUES (" + placeholders + ")", params);
        return connection_.lastInsertRowId();
    }

    // Marks one returned line of the original invoice, and restocks its goods the first time the
    // return is recorded unless the line had been returned before.
    void mirrorReturnedLine(const ReturnInvoice& invoice, const ReturnInvoiceLine& line, qint64 branchId,
                            bool firstRecording)
    {
        // The order matters: the query reads these as ?1 to ?3, while the update appends them to
        // its own values and matches them to plain question marks by position.
        const sqlite::Params where{invoice.originalInvoiceNo.toStdString(), line.originalInvoiceDetNo.toStdString(),
                                   static_cast<long long>(invoice.branchId)};
        const auto before = connection_.query(
            "SELECT credit_note_ref_used FROM invoice_detail WHERE invoice_no = ?1 AND invoice_det_no = ?2 "
            "AND branch_id = ?3 AND deleted_at IS NULL AND void = 0 LIMIT 1",
            where);
        // Must be read before the update below sets the flag, or each line would look as if it had
        // been returned earlier. A line not found locally counts as not returned before.
        const bool usedBefore = !before.empty() && switchOf(before.front()["credit_note_ref_used"]);
        // The test for an unset flag makes a repeat change no row, so sync_version is not raised a
        // second time.
        updateCacheRow("invoice_detail", "credit_note_ref_used = 1", {},
                       "invoice_no = ? AND invoice_det_no = ? AND branch_id = ? "
                       "AND COALESCE(credit_note_ref_used, 0) = 0 AND void = 0",
                       where);
        // Both conditions guard against counting goods twice. With 8 on hand and a line of 2, the
        // first recording gives 10; recording the same return again leaves 10.
        if (firstRecording && !usedBefore) {
            // The goods go into the stock of the branch passed in, which is the terminal's, while
            // the line above is looked up under the original invoice's branch.
            updateCacheRow("stock", "on_hand = on_hand + ?", {bindableOf(line.quantity.abs())},
                           "branch_id = ? AND product_id = ?",
                           {static_cast<long long>(branchId), static_cast<long long>(line.productId)});
        }
    }

private:
    struct ColumnInfo {
        bool notNull = false;
    };

    // Read from the database itself, so an upsert follows the columns the table really has. The
    // transparent comparator lets lookups use other string types without building a std::string.
    std::map<std::string, ColumnInfo, std::less<>> tableInfo(const std::string& quotedTable)
    {
        std::map<std::string, ColumnInfo, std::less<>> columns;
        for (const auto& row : connection_.query("PRAGMA table_info(" + quotedTable + ")")) {
            columns.emplace(row["name"].toText().value_or(""), ColumnInfo{integerOf(row["notnull"]) != 0});
        }
        return columns;
    }

    // A reference to a row this terminal does not hold is written as null where the column allows
    // it; a NOT NULL column is left to fail.
    void dropMissingOptionalReferences(const std::string& quotedTable,
                                       const std::map<std::string, ColumnInfo, std::less<>>& columns,
                                       ColumnValues& values)
    {
        for (const auto& key : connection_.query("PRAGMA foreign_key_list(" + quotedTable + ")")) {
            const std::string from = key["from"].toText().value_or("");
            const std::string target = key["table"].toText().value_or("");
            std::string to = key["to"].toText().value_or("");
            // SQLite gives a null here when the foreign key names no parent column and so means
            // the parent's primary key; the lookup then goes by rowid.
            if (to.empty()) to = "rowid";
            sqlite::Value* value = values.find(from);
            // Columns the upsert does not write, and values already null, have nothing to check.
            if (!value || value->isNull() || from == "invoice_header_id") continue;
            const bool present = !connection_
                                      .query("SELECT 1 FROM " + SyncSchema::identifier(target) + " WHERE " +
                                                 SyncSchema::identifier(to) + " = ?1 LIMIT 1",
                                             {*value})
                                      .empty();
            const auto column = columns.find(from);
            if (!present && column != columns.end() && !column->second.notNull) *value = sqlite::Value();
        }
    }

    // Parameters are positional: set values, stamp, user, stamp, then condition values. For stock
    // that is quantity, stamp, user, stamp, branch, product. The condition is joined to a further
    // AND without brackets, so it must not contain a bare OR. A row still waiting for upload keeps
    // its source and last sync time, although its sync_version rises.
    void updateCacheRow(const std::string& table, const std::string& setClause, sqlite::Params setValues,
                        const std::string& condition, const sqlite::Params& conditionValues)
    {
        sqlite::Params params = std::move(setValues);
        params.push_back(stamp_.toStdString());
        params.push_back(updatedBy_.toStdString());
        params.push_back(stamp_.toStdString());
        params.insert(params.end(), conditionValues.begin(), conditionValues.end());
        const auto changed = connection_.execute(
            "UPDATE " + table + " SET " + setClause +
                ", updated_at = ?, updated_by = ?, sync_version = sync_version + 1, "
                "last_modified_source = CASE WHEN sync_status = 'SYNCED' THEN 'SERVER' ELSE last_modified_source END, "
                "last_synced_at = CASE WHEN sync_status = 'SYNCED' THEN ? ELSE last_synced_at END WHERE " +
                condition + " AND deleted_at IS NULL",
            params);
        // No changed row is accepted, since the terminal may not hold the line or the stock row;
        // more than one means that the condition did not single out a row.
        if (changed > 1) {
            fail(QString::fromStdString(table) + QStringLiteral(".updated_rows"), QStringLiteral("<= 1"),
                 QString::number(changed));
        }
    }

    sqlite::Connection& connection_;
    QString stamp_;
    QString updatedBy_;
};

} // namespace

ReturnResult SqliteLocalTransactionRepository::recordOnlineReturnNow(const ReturnCommand& command,
                                                                     const ReturnInvoice& invoice,
                                                                     const ReturnResult& result)
{
    // Done before the transaction opens, so a snapshot that fails these checks never takes the
    // write lock.
    const CheckedReturn checked = checkSnapshot(command, invoice, result);
    const QString& returnNo = checked.returnNo;
    try {
        return connection().immediateTransaction([&] {
            // Looks for an earlier recording by uuid or number. One row with this return's number
            // is a repeat and goes on as an update; two rows, or another number under the same
            // uuid, are a conflict.
            const auto recorded = connection().query(
                "SELECT id, invoice_no FROM invoice_header WHERE transaction_uuid = ?1 OR invoice_no = ?2",
                {command.transactionUuid.toStdString(), returnNo.toStdString()});
            if (recorded.size() > 1 || (recorded.size() == 1 && textOf(recorded.front()["invoice_no"]) != returnNo)) {
                QStringList numbers;
                for (const auto& row : recorded) numbers.append(textOf(row["invoice_no"]));
                fail(QStringLiteral("invoice_header.identity"), returnNo, numbers.join(QStringLiteral(", ")));
            }
            // Has to be settled before the header is upserted, because afterwards the header would
            // be found every time and stock would never be raised.
            const bool firstRecording = recorded.empty();
            // Local time with milliseconds and no zone offset.
            const QString stamp =
                clock_.nowUtc().toLocalTime().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"));
            ReturnRowWriter writer(connection(), stamp, command.employee.loginName);

            const qint64 headerId =
                writer.upsert("invoice_header", *checked.header, "guid_invoice_header", "invoice_no");
            for (const json& detail : *checked.details) {
                writer.upsert("invoice_detail", detail, "guid_invoice_detail", "invoice_det_no");
            }
            for (const json& payment : *checked.payments) {
                writer.upsert("invoice_payment", payment, "guid_invoice_payment", "invoice_payment_no");
            }
            if (checked.creditNote) writer.upsert("credit_note", *checked.creditNote, "guid_credit_note", "cred_note_number");
            // A return on account leaves the original lines and the local stock untouched here.
            if (command.disposition != ReturnDisposition::debtorReturn) {
                for (const ReturnInvoiceLine& line : checked.selectedLines) {
                    writer.mirrorReturnedLine(invoice, line, command.terminal.branchId, firstRecording);
                }
            }

            // The answer is rebuilt from what was recorded: the id is the local header row's and
            // the total is made positive, so a header of -150 gives 150. Credit note details,
            // authoriser and snapshot are carried over from the posted result.
            ReturnResult recordedResult;
            recordedResult.invoiceId = headerId;
            recordedResult.invoiceNo = returnNo;
            recordedResult.totalAt = decimalOf(member(*checked.header, "total_at")).abs();
            recordedResult.source = ReturnSource::online;
            if (checked.creditNote) recordedResult.creditNoteNo = textOf(member(*checked.creditNote, "cred_note_number"));
            recordedResult.issuedCreditNote = result.issuedCreditNote;
            recordedResult.authoriserName = result.authoriserName;
            recordedResult.authoriserId = result.authoriserId;
            recordedResult.postedSnapshot = result.postedSnapshot;
            return recordedResult;
        });
    } catch (const sqlite::Error& error) {
        // Database errors reach callers as a storage failure that keeps the error code and
        // message; failed checks are not translated here.
        throw ReturnStorageException(error.code(), QString::fromUtf8(error.what()));
    }
}

} // namespace valtora
