/*
 * Looks up invoice lines and whole invoices and changes RFID tags in the till's operational
 * database, turning to the ERP when a tag to rehabilitate has no live local row. The public
 * coroutines wrap synchronous steps: the two invoice reads finish without suspending, while a tag
 * change first runs its checks and one local transaction. A success from the ERP is followed by a
 * refresh of the local tags and a check of the refreshed row. What must survive a suspended
 * request sits in Shared, held by shared_ptr, so the store itself may be destroyed meanwhile.
 */
#include "features/operations/data/sqlite_local_operations_repository.h"

#include "features/operations/data/operations_row_values.h"
#include "features/operations/domain/operations_exceptions.h"
#include "features/sync/data/sync_outbox_stamp.h"
#include "features/sync/domain/till_sync.h"
#include "till/data/sqlite_supervisor_authoriser.h"
#include "till/pos_functions.h"

#include <QStringList>

#include <algorithm>

namespace valtora {

using namespace operations_values;

namespace {

const QString defaultDisableReason = QStringLiteral("Manual disable from RFID tag control");

// Shared by the count and the page query, so both filter alike. The placeholders bind in this
// order: code, code, branch, window start. The OR yields a line once even when EAN and supplier
// reference both match. date() cuts the time from both sides, so a sale at any hour of the
// window's first day is included.
const char* const lookupJoin = " FROM invoice_detail d"
                               " JOIN invoice_header h ON h.invoice_no = d.invoice_no AND h.branch_id = d.branch_id"
                               " JOIN product p ON p.id = d.product_id"
                               " WHERE (p.ean = ? OR p.supp_ref = ?)"
                               " AND d.branch_id = ?"
                               " AND date(d.date) >= date(?)"
                               " AND d.deleted_at IS NULL AND COALESCE(d.void, 0) = 0"
                               " AND p.deleted_at IS NULL AND h.deleted_at IS NULL"
                               " AND h.status = 'I'";

std::string utf8(const QString& text)
{
    return text.toStdString();
}

// The tag's live row of the highest id, with the code of its branch when that branch is live.
std::optional<sqlite::Row> selectTag(sqlite::Connection& connection, const QString& tagId)
{
    // The LEFT JOIN keeps a tag whose branch is missing or deleted, with a null branch_code. An
    // inner join would report such a tag as not found and send its rehabilitation to the ERP.
    auto rows = connection.query(
        "SELECT t.id, t.tag_id, t.ean, t.enabled, t.disabled, t.date_disabled, t.branch_id, t.sold_date,"
        " t.sync_status, b.branch_code"
        " FROM rfid_tag t LEFT JOIN branch b ON b.id = t.branch_id AND b.deleted_at IS NULL"
        " WHERE t.deleted_at IS NULL AND t.tag_id = ?"
        " ORDER BY t.id DESC LIMIT 1",
        {utf8(tagId)});
    if (rows.empty()) return std::nullopt;
    return std::move(rows.front());
}

// Any of the four signs: disabled, not enabled, a disable date, a sale date.
bool isDisabled(const sqlite::Row& tag)
{
    // A null `enabled` counts as disabled. The signs are independent: a row with enabled 1,
    // disabled 0 and a sale date is still disabled.
    return asInt(tag["disabled"]) == 1 || tag["enabled"].isNull() || asInt(tag["enabled"]) != 1 ||
           !tag["date_disabled"].isNull() || !tag["sold_date"].isNull();
}

// Copies the two flags as stored, without applying isDisabled: a sold tag can show enabled true
// and disabled false here and still be treated as disabled.
RfidTagSnapshot snapshotOf(const sqlite::Row& tag)
{
    RfidTagSnapshot snapshot;
    snapshot.tagId = text(tag["tag_id"], "rfid_tag.tag_id");
    snapshot.ean = optionalText(tag["ean"], "rfid_tag.ean");
    snapshot.enabled = asInt(tag["enabled"]) == 1;
    snapshot.disabled = asInt(tag["disabled"]) == 1;
    snapshot.dateDisabled = asUtcDate(tag["date_disabled"]);
    snapshot.branchId = nullableInt(tag["branch_id"]);
    snapshot.soldDate = asUtcDate(tag["sold_date"]);
    return snapshot;
}

// The one supervisor check for RFID tag control. A grant of a deleted POS function authorises
// nothing here either.
OperationsAuthoriser checkAuthoriser(sqlite::Connection& connection, const QString& code)
{
    Supervisor supervisor;
    // Only a refusal is translated. Other failures, such as a database error, pass through
    // unchanged and are not mistaken for a wrong code.
    try {
        supervisor = SqliteSupervisorAuthoriser(connection).authorise(code, PosFunction::rfidTagControl);
    } catch (const SupervisorRefusedException&) {
        throw InvalidOperationsAuthoriserException();
    }
    // Blank name parts are dropped so that no double blanks appear: "Ann", " " and "Lee" give "Ann
    // Lee". With no part left, the login name stands in.
    QStringList parts;
    for (const QString& stored : {supervisor.firstName, supervisor.middleName, supervisor.surname}) {
        const QString part = stored.trimmed();
        if (!part.isEmpty()) parts.append(part);
    }
    if (!parts.isEmpty()) return OperationsAuthoriser{parts.join(QLatin1Char(' '))};
    return OperationsAuthoriser{supervisor.loginName};
}

} // namespace

// Coroutines and retries hold this by shared_ptr instead of pointing at the store. The database
// and the clock are only borrowed and must outlive every holder. The braced initialisers fill the
// fields by position, so their order matters.
struct SqliteLocalOperationsRepository::Shared {
    OperationalDatabase& database;
    const Clock& clock;
    std::shared_ptr<OnlineRfidRehab> onlineRehab;
    // None: nothing is refreshed after an online rehabilitation.
    std::shared_ptr<TillSync> sync;

    // The local date can differ from the UTC one: at 23:30 UTC, two hours ahead, it is already
    // 01:30 of the next day. Both the lookup window and the written timestamps start from this
    // value.
    QDateTime localNow() const { return clock.nowUtc().toLocalTime(); }
};

namespace {

using Shared = SqliteLocalOperationsRepository::Shared;

// Shared keeps a reference to its clock, so the default one needs static storage to outlast the
// stores and retries using it.
const SystemClock& systemClock()
{
    static const SystemClock clock;
    return clock;
}

// Step F of an online rehabilitation: refresh, then check that the tag is usable locally.
QCoro::Task<RfidMutationResult> finishOnline(std::shared_ptr<Shared> shared, RfidMutationResult erpResult,
                                             TerminalRegistration terminal)
{
    // Without synchronisation the ERP's answer is final, and no local row is checked.
    if (!shared->sync) co_return erpResult;
    std::string cause;
    try {
        co_await shared->sync->refreshRfidTags(SyncTerminal{terminal.branchId, terminal.id});
        const std::optional<sqlite::Row> tag = selectTag(shared->database.connection(), erpResult.snapshot.tagId);
        // A completed refresh is not enough: the row must be live, on this terminal's branch,
        // marked SYNCED and free of every disabled sign. With any other sync status the tag counts
        // as not ready.
        const bool ready = tag && nullableInt((*tag)["branch_id"]) == terminal.branchId &&
                           (*tag)["sync_status"].toText() == std::optional<std::string>("SYNCED") && !isDisabled(*tag);
        if (ready) {
            // The outcome and the authoriser stay the ERP's; only the snapshot is replaced by the
            // local row.
            RfidMutationResult result = erpResult;
            result.snapshot = snapshotOf(*tag);
            co_return result;
        }
        cause = "The rehabilitated RFID tag is not available locally.";
    } catch (const std::exception& failure) {
        // A failed refresh or read joins the not-ready case, so both leave through the one throw
        // below and offer a retry.
        cause = failure.what();
    }
    // The lambda owns copies of the shared state, the ERP result and the terminal, so a retry
    // still works after the store and this coroutine are gone. It starts again at the refresh; if
    // that fails too, the new exception carries a retry of its own.
    throw RfidRehabRefreshException(
        erpResult, cause, [shared, erpResult, terminal]() { return finishOnline(shared, erpResult, terminal); });
}

// A free function taking its arguments by value: they live in the coroutine frame across the
// request, and no `this` is needed after it.
QCoro::Task<RfidMutationResult> mutate(std::shared_ptr<Shared> shared, std::optional<RfidMutationResult> local,
                                       QString authCode, QString tagId, TerminalRegistration terminal)
{
    // Every disable ends here at the latest, because a tag to disable that is not found has
    // already thrown. Only a rehabilitation arrives without a local result.
    if (local) co_return *local;
    // A store made without the ERP's client cannot reach it.
    if (!shared->onlineRehab) throw OnlineRfidRehabException(OnlineRfidRehabFailure::unavailable);
    // The transaction was rolled back before this point: nothing is held across the request.
    const RfidMutationResult erpResult =
        co_await shared->onlineRehab->rehab(authCode.trimmed(), tagId.trimmed().toUpper());
    co_return co_await finishOnline(shared, erpResult, terminal);
}

} // namespace

QDate invoiceLookupWindowStart(const QDate& today)
{
    // Building the same day directly could give an invalid date. For 29 February 2024 the first is
    // 1 February 2022, and 28 days on is 1 March 2022.
    const int year = today.year() - 2;
    const QDate firstOfMonth(year, today.month(), 1);
    // addDays from the 1st rolls a day past the month's end into the next month.
    return firstOfMonth.addDays(today.day() - 1);
}

SqliteLocalOperationsRepository::SqliteLocalOperationsRepository(OperationalDatabase& database,
                                                                 std::shared_ptr<OnlineRfidRehab> onlineRehab)
    : SqliteLocalOperationsRepository(database, std::move(onlineRehab), systemClock())
{
}

// The null sync makes finishOnline return the ERP's answer as it is; only withOnlineRehabRefresh
// sets one.
SqliteLocalOperationsRepository::SqliteLocalOperationsRepository(OperationalDatabase& database,
                                                                 std::shared_ptr<OnlineRfidRehab> onlineRehab,
                                                                 const Clock& clock)
    : shared_(std::make_shared<Shared>(Shared{database, clock, std::move(onlineRehab), nullptr}))
{
}

SqliteLocalOperationsRepository::SqliteLocalOperationsRepository(std::shared_ptr<Shared> shared)
    : shared_(std::move(shared))
{
}

std::unique_ptr<SqliteLocalOperationsRepository>
SqliteLocalOperationsRepository::withOnlineRehabRefresh(std::shared_ptr<TillSync> sync) const
{
    // Builds a new Shared rather than changing the current one, so this store and its running
    // requests go on without the refresh. Plain `new` is used because make_unique cannot reach the
    // private constructor.
    return std::unique_ptr<SqliteLocalOperationsRepository>(new SqliteLocalOperationsRepository(
        std::make_shared<Shared>(Shared{shared_->database, systemClock(), shared_->onlineRehab, std::move(sync)})));
}

QCoro::Task<InvoiceLookupResult> SqliteLocalOperationsRepository::lookupInvoices(qint64 branchId, int page,
                                                                                 int pageSize, QString code)
{
    Q_UNUSED(pageSize); // always 50 rows a page
    co_return findInvoiceLines(branchId, page, code);
}

QCoro::Task<InvoiceDetails> SqliteLocalOperationsRepository::loadInvoiceDetails(qint64 branchId, QString invoiceNo)
{
    co_return readInvoiceDetails(branchId, invoiceNo);
}

QCoro::Task<RfidMutationResult> SqliteLocalOperationsRepository::mutateRfidTag(RfidTagAction action, QString authCode,
                                                                               QString reason, LocalEmployee employee,
                                                                               QString tagId,
                                                                               TerminalRegistration terminal)
{
    // Everything before the first await: the store may be gone once the request is out.
    const std::shared_ptr<Shared> shared = shared_;
    // Takes the strings by reference and must run before the next line moves them away. Its
    // exceptions reach the caller through the task.
    std::optional<RfidMutationResult> local = mutateLocally(action, authCode, reason, employee, tagId, terminal);
    co_return co_await mutate(shared, std::move(local), std::move(authCode), std::move(tagId), std::move(terminal));
}

InvoiceLookupResult SqliteLocalOperationsRepository::findInvoiceLines(qint64 branchId, int page, const QString& code)
{
    const QString trimmed = code.trimmed();
    if (trimmed.isEmpty()) return InvoiceLookupResult::empty();
    if (branchId < 1) throw InvalidOperationsInputException();

    // The window follows the till's local day, not the UTC day.
    const QDate start = invoiceLookupWindowStart(shared_->localNow().date());
    const std::string windowStart =
        utf8(start.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("T00:00:00.000"));
    const sqlite::Params filter{utf8(trimmed), utf8(trimmed), branchId, windowStart};

    sqlite::Connection& connection = shared_->database.connection();
    const auto counted = connection.query(std::string("SELECT COUNT(*) AS row_count") + lookupJoin, filter);
    // No match skips the page query. A page past the end still reports the total: with 120
    // matches, page 3 starts at offset 150 and has no rows, but total stays 120.
    const qint64 total = counted.empty() ? 0 : asInt(counted.front()["row_count"]);
    if (total == 0) return InvoiceLookupResult::empty();

    // LIMIT and OFFSET are the last placeholders of the page query, so their values go after the
    // filter's four. Pages count from zero: page 2 skips 100 rows, and a negative page is read as
    // page 0. Widening to qint64 before multiplying keeps a large page number from overflowing
    // int.
    sqlite::Params params = filter;
    params.emplace_back(InvoiceLookupResult::pageSize);
    params.emplace_back(static_cast<qint64>(std::max(page, 0)) * InvoiceLookupResult::pageSize);
    // Invoice number and line break ties between equal times, so that lines sold at the same
    // moment keep their order from one page to the next.
    const auto rows = connection.query(
        std::string("SELECT d.invoice_no, d.date, h.first_name, h.surname, p.ean, p.supp_ref,"
                    " p.description AS product_description, d.description AS line_description,"
                    " COALESCE(d.quantity, 0) AS quantity, COALESCE(d.total_at, 0) AS line_total_at") +
            lookupJoin + " ORDER BY datetime(d.date) DESC, d.invoice_no DESC, d.line ASC LIMIT ? OFFSET ?",
        params);

    InvoiceLookupResult result;
    result.total = static_cast<int>(total);
    result.rows.reserve(static_cast<qsizetype>(rows.size()));
    for (const sqlite::Row& row : rows) {
        InvoiceLookupRow line;
        line.invoiceNo = text(row["invoice_no"], "invoice_detail.invoice_no");
        line.date = requiredDate(row["date"], "invoice_detail.date");
        line.firstName = optionalText(row["first_name"], "invoice_header.first_name");
        line.surname = optionalText(row["surname"], "invoice_header.surname");
        line.ean = optionalText(row["ean"], "product.ean");
        line.suppRef = optionalText(row["supp_ref"], "product.supp_ref");
        line.productDescription = optionalText(row["product_description"], "product.description");
        line.lineDescription = optionalText(row["line_description"], "invoice_detail.description");
        line.quantity = asDouble(row["quantity"]);
        line.lineTotalAt = asDouble(row["line_total_at"]);
        result.rows.append(std::move(line));
    }
    return result;
}

// Wider than the lookup: the header may have any status, and voided lines are included. A line
// whose product is missing or deleted stays, without EAN and product description.
InvoiceDetails SqliteLocalOperationsRepository::readInvoiceDetails(qint64 branchId, const QString& invoiceNo)
{
    sqlite::Connection& connection = shared_->database.connection();
    const auto headers = connection.query(
        "SELECT h.invoice_no, h.date, COALESCE(h.total_bt, 0) AS total_bt, COALESCE(h.vat, 0) AS vat,"
        " COALESCE(h.total_at, 0) AS total_at, h.first_name, h.surname"
        " FROM invoice_header h WHERE h.invoice_no = ? AND h.branch_id = ? AND h.deleted_at IS NULL LIMIT 1",
        {utf8(invoiceNo.trimmed()), branchId});
    // An unknown number, a deleted header and an invoice of another branch all end in this same
    // exception.
    if (headers.empty()) throw InvoiceNotFoundException();
    const sqlite::Row& row = headers.front();

    InvoiceDetails details;
    details.header.invoiceNo = text(row["invoice_no"], "invoice_header.invoice_no");
    details.header.date = requiredDate(row["date"], "invoice_header.date");
    details.header.totalBt = asDouble(row["total_bt"]);
    details.header.vat = asDouble(row["vat"]);
    details.header.totalAt = asDouble(row["total_at"]);
    details.header.firstName = optionalText(row["first_name"], "invoice_header.first_name");
    details.header.surname = optionalText(row["surname"], "invoice_header.surname");

    // The lines of the number as the header stores it, not as it was typed.
    const auto lines = connection.query(
        "SELECT d.line, p.ean, p.description AS product_description, d.description AS line_description,"
        " COALESCE(d.quantity, 0) AS quantity, COALESCE(d.price, 0) AS price,"
        " COALESCE(d.discount, 0) AS discount, COALESCE(d.total_at, 0) AS total_at"
        " FROM invoice_detail d LEFT JOIN product p ON p.id = d.product_id AND p.deleted_at IS NULL"
        " WHERE d.invoice_no = ? AND d.branch_id = ? AND d.deleted_at IS NULL"
        " ORDER BY d.line IS NULL, d.line ASC, d.id ASC",
        {row["invoice_no"], branchId});
    // Lines without a number come last: `d.line IS NULL` sorts as 0 for numbered lines and 1 for
    // the rest, whereas SQLite would otherwise put nulls first. The id settles equal numbers.
    for (const sqlite::Row& stored : lines) {
        InvoiceDetailsLine line;
        line.line = nullableInt(stored["line"]);
        line.ean = optionalText(stored["ean"], "product.ean");
        line.productDescription = optionalText(stored["product_description"], "product.description");
        line.lineDescription = optionalText(stored["line_description"], "invoice_detail.description");
        line.quantity = asDouble(stored["quantity"]);
        line.price = asDouble(stored["price"]);
        line.discount = asDouble(stored["discount"]);
        line.totalAt = asDouble(stored["total_at"]);
        details.lines.append(std::move(line));
    }
    return details;
}

std::optional<RfidMutationResult>
SqliteLocalOperationsRepository::mutateLocally(RfidTagAction action, const QString& authCode, const QString& reason,
                                               const LocalEmployee& employee, const QString& tagId,
                                               const TerminalRegistration& terminal)
{
    const QString tag = tagId.trimmed().toUpper();
    const QString code = authCode.trimmed();
    if (tag.isEmpty() || code.isEmpty()) throw InvalidOperationsInputException();

    sqlite::Connection& connection = shared_->database.connection();
    // Runs before the tag is read, for both actions, so a refused code changes nothing and never
    // leads to a request to the ERP.
    const OperationsAuthoriser authoriser = checkAuthoriser(connection, code);
    try {
        // Taking the write lock before the read keeps another connection from changing the row
        // between the check and the update. An exception thrown inside rolls the change back.
        return connection.immediateTransaction([&]() -> RfidMutationResult {
            const std::optional<sqlite::Row> found = selectTag(connection, tag);
            if (!found) throw RfidTagNotFoundException();
            const sqlite::Row& row = *found;
            const bool disabled = isDisabled(row);
            if (action == RfidTagAction::rehab) {
                // A missing or deleted branch gives an empty code, which passes. Only
                // rehabilitation is barred by the transit branch; a tag there can still be
                // disabled.
                const QString branchCode =
                    row["branch_code"].isNull()
                        ? QString()
                        : QString::fromStdString(row["branch_code"].toText().value_or("")).toUpper();
                if (branchCode == QStringLiteral("TRN")) throw RfidTransitBranchException();
            }

            const std::string now = utf8(localTimestamp(shared_->localNow()));
            // The common tail of the three updates. Its values must come last in each parameter
            // list, as time, employee and row id; pendingUpdate gets no value of its own.
            const std::string marks = ", updated_at = ?, updated_by = ?, " + syncstamp::pendingUpdate + " WHERE id = ?";
            const sqlite::Value rowId = row["id"];
            RfidMutationOutcome outcome;
            // Clears all four signs that isDisabled tests. Leaving one set, such as the sale date,
            // would keep the tag disabled after its rehabilitation.
            if (action == RfidTagAction::rehab && disabled) {
                connection.execute("UPDATE rfid_tag SET branch_id = ?, enabled = 1, disabled = 0,"
                                   " disabled_reason = NULL, date_enabled = ?, date_disabled = NULL,"
                                   " sold_date = NULL, client_id = NULL" +
                                       marks,
                                   {terminal.branchId, now, now, employee.id, rowId});
                outcome = RfidMutationOutcome::rehabbed;
            } else if (action == RfidTagAction::rehab) {
                // An active tag still moves to this terminal's branch and is marked for
                // synchronisation, but keeps its enable date.
                connection.execute("UPDATE rfid_tag SET branch_id = ?" + marks,
                                   {terminal.branchId, now, employee.id, rowId});
                outcome = RfidMutationOutcome::alreadyActive;
            } else if (disabled) {
                // Nothing is written: the first disable's reason and date stay, and the new reason
                // is dropped. A sold tag ends here too.
                outcome = RfidMutationOutcome::alreadyDisabled;
            } else {
                const QString trimmedReason = reason.trimmed();
                const QString stored = trimmedReason.isEmpty() ? defaultDisableReason : trimmedReason;
                connection.execute("UPDATE rfid_tag SET enabled = 0, disabled = 1, disabled_reason = ?,"
                                   " date_disabled = ?" +
                                       marks,
                                   {utf8(stored), now, now, employee.id, rowId});
                outcome = RfidMutationOutcome::disabled;
            }
            // Read again because `row` still holds the values from before the update.
            const std::optional<sqlite::Row> after = selectTag(connection, tag);
            if (!after) throw RfidTagNotFoundException();
            return RfidMutationResult{outcome, snapshotOf(*after), authoriser};
        });
    } catch (const RfidTagNotFoundException&) {
        // Only not-found becomes an empty result, which makes mutate ask the ERP. A transit
        // refusal is not caught here, so it never goes on to the ERP.
        if (action != RfidTagAction::rehab) throw;
        return std::nullopt;
    }
}

} // namespace valtora
