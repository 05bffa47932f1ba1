/*
 * Keeps money commands and their card operations as rows of two SQLite tables and turns those rows
 * back into domain values. A command has to be prepared before a card operation can be written,
 * because the operation's insert copies its terminal and shift from the open command's row. State
 * rules sit in the WHERE clauses: a write asks for the touched key with RETURNING, and an empty
 * result leads to a refusal or a closer look at why. Reads pass through readCommand() and
 * readOperation(), which yield either the value or the column that could not be read. open() hands
 * such rows on as unreadable, while the single lookups answer nullopt and paidOut() skips them.
 */
#include "money/data/sqlite_money_journal.h"

#include "core/database/recovery/app_database.h"

#include <QJsonDocument>

#include <string>
#include <variant>

namespace valtora {

namespace {

std::string utf8(const QString& text)
{
    return text.toStdString();
}

// A value without text reads as an empty string, so a caller that needs the column filled has to
// check the result itself.
QString textOf(const sqlite::Value& value)
{
    return QString::fromStdString(value.toText().value_or(std::string()));
}

// Keeps a missing text apart from an empty one; the reversed id relies on this, being compared
// with IS in SQL and tested with isNull() when read.
std::optional<std::string> optionalText(const std::optional<QString>& text)
{
    if (!text) return std::nullopt;
    return utf8(*text);
}

// Anything but an integer, NULL included, gives nullopt. Zero is a valid time: 0 is 1970-01-01
// 00:00:00 UTC and 1500 is one and a half seconds later.
std::optional<QDateTime> timeOf(const sqlite::Value& value)
{
    if (!value.isInteger()) return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(value.integer(), Qt::UTC);
}

// Shared by the SELECTs on this table. readCommand() looks columns up by name, so a column it
// reads must be listed here too.
const char* const commandColumns =
    "command_key, command_kind, terminal_id, shift_no, reference, payload_json, state, created_at_utc_ms, "
    "updated_at_utc_ms, released_by, released_at_utc_ms, release_reason, release_reversed";

const char* const operationColumns =
    "terminal_transaction_id, command_key, operation_kind, amount, reverses_transaction_id, state, terminal_answer, "
    "terminal_id, shift_no, created_at_utc_ms, updated_at_utc_ms, paid_out_by, paid_out_at_utc_ms, paid_out_cashier";

// A command or operation as read, or the row that could not be.
template <typename T>
using Read = std::variant<T, UnreadableJournalRow>;

// Checks column by column and stops at the first one that fails, so a row with several bad columns
// is reported with just one of them.
Read<MoneyCommand> readCommand(const sqlite::Row& row)
{
    MoneyCommand command;
    command.key = textOf(row["command_key"]);
    // Captures the command by reference and is defined after the key is set, so that each report
    // can name its row.
    const auto unreadable = [&command](const char* column) {
        return UnreadableJournalRow{UnreadableJournalRow::Table::command, command.key, QString(),
                                    QString::fromLatin1(column)};
    };
    const auto kind = moneyCommandKindFromText(textOf(row["command_kind"]));
    if (!kind) return unreadable("command_kind");
    command.kind = *kind;
    const auto state = moneyCommandStateFromText(textOf(row["state"]));
    if (!state) return unreadable("state");
    command.state = *state;
    if (!row["terminal_id"].isInteger()) return unreadable("terminal_id");
    command.terminalId = row["terminal_id"].integer();
    command.shiftNo = textOf(row["shift_no"]);
    command.reference = textOf(row["reference"]);
    command.payloadJson = textOf(row["payload_json"]);
    // The same rule the writes enforce: an empty text or an array such as [] makes the row
    // unreadable.
    if (!QJsonDocument::fromJson(command.payloadJson.toUtf8()).isObject()) return unreadable("payload_json");
    const auto created = timeOf(row["created_at_utc_ms"]);
    if (!created) return unreadable("created_at_utc_ms");
    command.createdAt = *created;
    const auto updated = timeOf(row["updated_at_utc_ms"]);
    if (!updated) return unreadable("updated_at_utc_ms");
    command.updatedAt = *updated;
    // The release columns count only in these two states. In any other state command.release stays
    // unset, whatever the columns hold.
    if (command.state == MoneyCommandState::releasing || command.state == MoneyCommandState::released) {
        const auto at = timeOf(row["released_at_utc_ms"]);
        if (!at) return unreadable("released_at_utc_ms");
        command.release = MoneyCommandRelease{textOf(row["released_by"]), *at, textOf(row["release_reason"]),
                                              textOf(row["release_reversed"])};
    }
    return command;
}

// Works like readCommand(), but a report carries both the command key and the transaction id, so
// both are read before the first check.
Read<CardOperation> readOperation(const sqlite::Row& row)
{
    CardOperation operation;
    operation.terminalTransactionId = textOf(row["terminal_transaction_id"]);
    operation.commandKey = textOf(row["command_key"]);
    const auto unreadable = [&operation](const char* column) {
        return UnreadableJournalRow{UnreadableJournalRow::Table::cardOperation, operation.commandKey,
                                    operation.terminalTransactionId, QString::fromLatin1(column)};
    };
    const auto kind = cardOperationKindFromText(textOf(row["operation_kind"]));
    if (!kind) return unreadable("operation_kind");
    operation.kind = *kind;
    // The amount is kept as text and parsed back to a Decimal. Text that does not parse, zero and
    // negative amounts all make the row unreadable: 0.00 has signum 0 and is refused.
    const auto amount = Decimal::parse(row["amount"].toText().value_or(std::string()));
    if (!amount || amount->signum() <= 0) return unreadable("amount");
    operation.amount = *amount;
    // NULL means that nothing is reversed, which is acceptable for a purchase or refund but not
    // for a reversal.
    if (!row["reverses_transaction_id"].isNull()) operation.reverses = textOf(row["reverses_transaction_id"]);
    if (operation.kind == CardOperationKind::reversal && !operation.reverses)
        return unreadable("reverses_transaction_id");
    const auto state = cardOperationStateFromText(textOf(row["state"]));
    if (!state) return unreadable("state");
    operation.state = *state;
    operation.terminalAnswer = textOf(row["terminal_answer"]);
    if (!row["terminal_id"].isInteger()) return unreadable("terminal_id");
    operation.terminalId = row["terminal_id"].integer();
    operation.shiftNo = textOf(row["shift_no"]);
    const auto created = timeOf(row["created_at_utc_ms"]);
    if (!created) return unreadable("created_at_utc_ms");
    operation.createdAt = *created;
    const auto updated = timeOf(row["updated_at_utc_ms"]);
    if (!updated) return unreadable("updated_at_utc_ms");
    operation.updatedAt = *updated;
    // The time column decides whether money was paid out at all. When it is filled but is not an
    // integer, the row is reported instead of passing for one without a payout.
    if (!row["paid_out_at_utc_ms"].isNull()) {
        const auto at = timeOf(row["paid_out_at_utc_ms"]);
        if (!at) return unreadable("paid_out_at_utc_ms");
        operation.paidOut = CardMoneyPaidOut{textOf(row["paid_out_by"]), *at, textOf(row["paid_out_cashier"])};
    }
    return operation;
}

// Being noreturn, it lets callers go on after a failed check as if that check had held, as
// prepare() does before it dereferences the stored command.
[[noreturn]] void refuse(const QString& what)
{
    throw MoneyJournalRefusedException(what.toStdString());
}

} // namespace

SqliteMoneyJournal::SqliteMoneyJournal(AppDatabase& database, Clock now)
    : database_(database), now_(now ? std::move(now) : Clock([] { return QDateTime::currentDateTimeUtc(); }))
{
}

qint64 SqliteMoneyJournal::nowMs() const
{
    // Milliseconds since the epoch do not depend on the time zone, so a clock that returns local
    // time stores the same number as one in UTC.
    return now_().toMSecsSinceEpoch();
}

// Can be repeated with the same key: while the stored command is open, the second call changes
// nothing and returns the stored row, not the argument. If the journal holds payload {} and the
// call brings another payload, the caller gets {} back and must go on with that.
QCoro::Task<MoneyCommand> SqliteMoneyJournal::prepare(MoneyCommand command)
{
    command.key = command.key.trimmed();
    if (command.key.isEmpty()) throw std::invalid_argument("A money command needs its key.");
    if (command.terminalId <= 0) throw std::invalid_argument("A money command needs the terminal's row id.");
    // A blank payload becomes an empty object before the check below, which would otherwise refuse
    // it.
    if (command.payloadJson.trimmed().isEmpty()) command.payloadJson = QStringLiteral("{}");
    if (!QJsonDocument::fromJson(command.payloadJson.toUtf8()).isObject())
        throw std::invalid_argument("A money command's payload must be a JSON object.");
    if (!isOpen(command.state)) throw std::invalid_argument("A money command is written open.");

    const qint64 at = nowMs();
    // On a key conflict DO NOTHING makes RETURNING yield no row, so an empty result means that the
    // key is already in the table. Testing and inserting in one statement leaves no gap for a
    // second writer between them.
    const auto inserted = co_await database_.query(
        R"sql(INSERT INTO money_command_entries
  (command_key, command_kind, terminal_id, shift_no, reference, payload_json, state, created_at_utc_ms,
   updated_at_utc_ms)
VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)
ON CONFLICT (command_key) DO NOTHING
RETURNING command_key)sql",
        {utf8(command.key), utf8(toText(command.kind)), static_cast<long long>(command.terminalId),
         utf8(command.shiftNo), utf8(command.reference), utf8(command.payloadJson), utf8(toText(command.state)),
         static_cast<long long>(at), static_cast<long long>(at)});
    // The row is new, so the argument is completed to match it: both times are rebuilt from the
    // stored milliseconds, and the release is cleared because the insert does not write one.
    if (!inserted.empty()) {
        command.createdAt = command.updatedAt = QDateTime::fromMSecsSinceEpoch(at, Qt::UTC);
        command.release.reset();
        co_return command;
    }
    // The parameter named command hides the member function, hence this->.
    const auto stored = co_await this->command(command.key);
    // command() answers nullopt for an unreadable row as well as for a missing one. The conflict
    // has just shown that the key exists, so the message speaks of reading.
    if (!stored) refuse(QStringLiteral("The money command %1 is in the journal but cannot be read.").arg(command.key));
    // A key whose command is no longer open is not taken up again; new work needs a new key.
    if (!isOpen(stored->state))
        refuse(QStringLiteral("The money command %1 is already %2.").arg(command.key, toText(stored->state)));
    co_return *stored;
}

QCoro::Task<> SqliteMoneyJournal::setState(QString commandKey, MoneyCommandState state)
{
    // This update writes no supervisor or time, and readCommand() cannot read a releasing or
    // released row without its release time.
    if (state == MoneyCommandState::releasing || state == MoneyCommandState::released)
        throw std::invalid_argument("A command is released through beginRelease() and release().");
    // Both done and the two release states are closed to this call, so setting done a second time
    // is refused too. A command under release can only move on through release().
    const auto changed = co_await database_.query(
        "UPDATE money_command_entries SET state = ?, updated_at_utc_ms = ? "
        "WHERE command_key = ? AND state NOT IN ('done', 'releasing', 'released') RETURNING command_key",
        {utf8(toText(state)), static_cast<long long>(nowMs()), utf8(commandKey.trimmed())});
    if (changed.empty()) refuse(QStringLiteral("The money command %1 is not open in the journal.").arg(commandKey));
}

QCoro::Task<> SqliteMoneyJournal::setPayload(QString commandKey, QString payloadJson)
{
    // Unlike prepare(), this does not turn a blank payload into {}; it throws.
    if (!QJsonDocument::fromJson(payloadJson.toUtf8()).isObject())
        throw std::invalid_argument("A money command's payload must be a JSON object.");
    // The payload may still change while the command is releasing, which setState() does not allow
    // for the state.
    const auto changed = co_await database_.query(
        "UPDATE money_command_entries SET payload_json = ?, updated_at_utc_ms = ? "
        "WHERE command_key = ? AND state NOT IN ('done', 'released') RETURNING command_key",
        {utf8(payloadJson), static_cast<long long>(nowMs()), utf8(commandKey.trimmed())});
    if (changed.empty()) refuse(QStringLiteral("The money command %1 is not open in the journal.").arg(commandKey));
}

namespace {

// The reason and the reversed text may be empty; only the supervisor and a valid time are
// required.
void checkRelease(const MoneyCommandRelease& release)
{
    if (release.supervisor.trimmed().isEmpty()) throw std::invalid_argument("A release needs its supervisor.");
    if (!release.at.isValid()) throw std::invalid_argument("A release needs its time.");
}

} // namespace

// Can be called again while the release is under way. SQLite evaluates the right-hand sides of an
// UPDATE against the old row, so the CASE tests see the earlier state although state is assigned
// first. If A began the release at 1000 and B calls at 2000, the row keeps A and 1000.
QCoro::Task<> SqliteMoneyJournal::beginRelease(QString commandKey, MoneyCommandRelease release)
{
    checkRelease(release);
    // A release already under way keeps who began it and why; only its time of change moves.
    const auto changed = co_await database_.query(
        "UPDATE money_command_entries SET state = 'releasing', updated_at_utc_ms = ?, "
        "released_by = CASE WHEN state = 'releasing' THEN released_by ELSE ? END, "
        "released_at_utc_ms = CASE WHEN state = 'releasing' THEN released_at_utc_ms ELSE ? END, "
        "release_reason = CASE WHEN state = 'releasing' THEN release_reason ELSE ? END, "
        "release_reversed = CASE WHEN state = 'releasing' THEN release_reversed ELSE ? END "
        "WHERE command_key = ? AND state NOT IN ('done', 'released') RETURNING command_key",
        {static_cast<long long>(nowMs()), utf8(release.supervisor), static_cast<long long>(release.at.toMSecsSinceEpoch()),
         utf8(release.reason), utf8(release.reversed), utf8(commandKey.trimmed())});
    if (changed.empty()) refuse(QStringLiteral("The money command %1 is not open in the journal.").arg(commandKey));
}

QCoro::Task<> SqliteMoneyJournal::release(QString commandKey, MoneyCommandRelease release)
{
    checkRelease(release);
    // Ends the command from any open state, whether or not beginRelease() came first. The release
    // details given here replace those that beginRelease() stored, and a second release() is
    // refused.
    const auto changed = co_await database_.query(
        "UPDATE money_command_entries SET state = 'released', updated_at_utc_ms = ?, released_by = ?, "
        "released_at_utc_ms = ?, release_reason = ?, release_reversed = ? "
        "WHERE command_key = ? AND state NOT IN ('done', 'released') RETURNING command_key",
        {static_cast<long long>(nowMs()), utf8(release.supervisor), static_cast<long long>(release.at.toMSecsSinceEpoch()),
         utf8(release.reason), utf8(release.reversed), utf8(commandKey.trimmed())});
    if (changed.empty()) refuse(QStringLiteral("The money command %1 is not open in the journal.").arg(commandKey));
}

// Tries up to three statements in turn: insert a new row, reopen a declined one, then find out
// which refusal applies. The state, answer, terminal and shift in the argument are not used. The
// id is only trimmed here, not shortened as cardTerminalTransactionId() does it.
QCoro::Task<> SqliteMoneyJournal::writeCardOperation(CardOperation operation)
{
    const QString id = operation.terminalTransactionId.trimmed();
    if (id.isEmpty()) throw std::invalid_argument("A card operation needs its terminal transaction id.");
    if (operation.amount.signum() <= 0 || !operation.amount.isTerminating())
        throw std::invalid_argument("A card operation needs an amount above zero.");
    // readOperation() reports a reversal with a NULL reversed id as unreadable, so such a row must
    // not be written.
    if (operation.kind == CardOperationKind::reversal && (!operation.reverses || operation.reverses->trimmed().isEmpty()))
        throw std::invalid_argument("A reversal needs the id of the purchase it gives back.");

    // One time serves both writes below: a new row gets it as created and updated time, a reopened
    // row only as updated time.
    const qint64 at = nowMs();
    // The command's terminal and shift go with the operation; only an open command takes one.
    const auto inserted = co_await database_.query(
        R"sql(INSERT INTO card_operation_entries
  (terminal_transaction_id, command_key, operation_kind, amount, reverses_transaction_id, state, terminal_answer,
   terminal_id, shift_no, created_at_utc_ms, updated_at_utc_ms)
SELECT ?, command_key, ?, ?, ?, 'pending', '', terminal_id, shift_no, ?, ?
FROM money_command_entries WHERE command_key = ? AND state NOT IN ('done', 'released')
ON CONFLICT (terminal_transaction_id) DO NOTHING
RETURNING terminal_transaction_id)sql",
        {utf8(id), utf8(toText(operation.kind)), operation.amount.toString(), optionalText(operation.reverses),
         static_cast<long long>(at), static_cast<long long>(at), utf8(operation.commandKey.trimmed())});
    // No row came back, either because the id is already in the table or because the key has no
    // open command.
    if (!inserted.empty()) co_return;
    // The sale screen sends a declined purchase (or reversal) again under its id: the row goes back
    // to pending with the new amount, and keeps the decline's answer (or "declined" when it had none)
    // as the mark of a second attempt until the new answer replaces it.
    const auto again = co_await database_.query(
        R"sql(UPDATE card_operation_entries
SET state = 'pending', amount = ?, updated_at_utc_ms = ?,
    terminal_answer = CASE WHEN terminal_answer = '' THEN 'declined' ELSE terminal_answer END
WHERE terminal_transaction_id = ? AND state = 'declined' AND command_key = ? AND operation_kind = ?
  AND reverses_transaction_id IS ? AND paid_out_at_utc_ms IS NULL
  AND command_key IN (SELECT command_key FROM money_command_entries
                      WHERE command_kind = 'sale' AND state NOT IN ('done', 'released'))
RETURNING terminal_transaction_id)sql",
        {operation.amount.toString(), static_cast<long long>(at), utf8(id), utf8(operation.commandKey.trimmed()),
         utf8(toText(operation.kind)), optionalText(operation.reverses)});
    // The reopening matches only the same command, kind and reversed id, so an id cannot move to
    // other work. IS is needed there because a purchase has NULL on both sides, which = would not
    // match. A purchase declined at 10.00 and sent again at 8.00 is now pending at 8.00.
    if (!again.empty()) co_return;
    const auto existing =
        co_await database_.query("SELECT 1 FROM card_operation_entries WHERE terminal_transaction_id = ?", {utf8(id)});
    // The id is taken by a row that could not be reopened, for instance one still pending,
    // approved or belonging to another command.
    if (!existing.empty())
        refuse(QStringLiteral("The card terminal transaction id %1 was already used.").arg(id));
    // No row has this id, so the insert failed because its SELECT found no open command under the
    // key.
    refuse(QStringLiteral("The money command %1 is not open in the journal.").arg(operation.commandKey));
}

// Repeating the settled outcome succeeds and replaces the answer, so a caller may report the same
// result twice. Approved to declined is refused, and so is approved to unknown. A declined
// operation returns to pending only through writeCardOperation().
QCoro::Task<> SqliteMoneyJournal::setCardOperationState(QString terminalTransactionId, CardOperationState state,
                                                        QString terminalAnswer)
{
    // A settled operation is a fact of the terminal's: it never turns into the other outcome.
    const std::string stateText = utf8(toText(state));
    // The new state is bound twice, once to be stored and once to be compared with the present
    // one.
    const auto changed = co_await database_.query(
        "UPDATE card_operation_entries SET state = ?, terminal_answer = ?, updated_at_utc_ms = ? "
        "WHERE terminal_transaction_id = ? AND (state NOT IN ('approved', 'declined') OR state = ?) "
        "RETURNING terminal_transaction_id",
        {stateText, utf8(terminalAnswer), static_cast<long long>(nowMs()), utf8(terminalTransactionId.trimmed()),
         stateText});
    if (changed.empty())
        refuse(QStringLiteral("The card operation %1 is unknown or already settled otherwise.").arg(terminalTransactionId));
}

QCoro::Task<> SqliteMoneyJournal::recordPaidOut(QString terminalTransactionId, CardMoneyPaidOut paidOut)
{
    if (paidOut.supervisor.trimmed().isEmpty() || !paidOut.at.isValid())
        throw std::invalid_argument("Money paid out is recorded with its supervisor and time.");
    // Only an approved refund matches. The state of its command plays no part, and a second call
    // overwrites the earlier record.
    const auto changed = co_await database_.query(
        "UPDATE card_operation_entries SET paid_out_by = ?, paid_out_at_utc_ms = ?, paid_out_cashier = ?, "
        "updated_at_utc_ms = ? "
        "WHERE terminal_transaction_id = ? AND state = 'approved' AND operation_kind = 'refund' "
        "RETURNING terminal_transaction_id",
        {utf8(paidOut.supervisor), static_cast<long long>(paidOut.at.toMSecsSinceEpoch()), utf8(paidOut.cashier),
         static_cast<long long>(nowMs()), utf8(terminalTransactionId.trimmed())});
    if (changed.empty())
        refuse(QStringLiteral("The card operation %1 is not an approved refund.").arg(terminalTransactionId));
}

// Answers nullopt both for an unknown key and for a row that cannot be read; open() tells which
// column failed as long as the command is not done or released.
QCoro::Task<std::optional<MoneyCommand>> SqliteMoneyJournal::command(QString commandKey)
{
    const auto rows = co_await database_.query(std::string("SELECT ") + commandColumns +
                                                   " FROM money_command_entries WHERE command_key = ?",
                                               {utf8(commandKey.trimmed())});
    if (rows.empty()) co_return std::nullopt;
    const auto read = readCommand(rows.front());
    if (const auto* command = std::get_if<MoneyCommand>(&read)) co_return *command;
    co_return std::nullopt;
}

// As with command(), nullopt does not tell a missing row from an unreadable one.
QCoro::Task<std::optional<CardOperation>> SqliteMoneyJournal::cardOperation(QString terminalTransactionId)
{
    const auto rows = co_await database_.query(std::string("SELECT ") + operationColumns +
                                                   " FROM card_operation_entries WHERE terminal_transaction_id = ?",
                                               {utf8(terminalTransactionId.trimmed())});
    if (rows.empty()) co_return std::nullopt;
    const auto read = readOperation(rows.front());
    if (const auto* operation = std::get_if<CardOperation>(&read)) co_return *operation;
    co_return std::nullopt;
}

// Gathers what a terminal still has to deal with. Commands come oldest first, and rowid settles
// the order of rows created in the same millisecond. States are excluded by name, so a row with an
// unfamiliar state text is still selected and can be reported.
QCoro::Task<MoneyJournalContents> SqliteMoneyJournal::open(qint64 terminalId)
{
    // A row whose terminal id cannot be read is shown to every terminal of the file rather than
    // to none.
    const auto commandRows = co_await database_.query(
        std::string("SELECT ") + commandColumns +
            " FROM money_command_entries WHERE (terminal_id = ? OR typeof(terminal_id) <> 'integer') "
            "AND state NOT IN ('done', 'released') ORDER BY created_at_utc_ms, rowid",
        {static_cast<long long>(terminalId)});
    // An unsettled operation is listed even when its command is closed, and a settled one only
    // while its command is open. A purchase in state unknown under a done command appears; an
    // approved one under it does not.
    const auto operationRows = co_await database_.query(
        std::string("SELECT ") + operationColumns +
            " FROM card_operation_entries WHERE (terminal_id = ? OR typeof(terminal_id) <> 'integer') "
            "AND (state NOT IN ('approved', 'declined') OR command_key IN "
            "(SELECT command_key FROM money_command_entries WHERE state NOT IN ('done', 'released'))) "
            "ORDER BY created_at_utc_ms, rowid",
        {static_cast<long long>(terminalId)});
    MoneyJournalContents contents;
    for (const sqlite::Row& row : commandRows) {
        auto read = readCommand(row);
        if (auto* command = std::get_if<MoneyCommand>(&read)) {
            contents.commands.append(std::move(*command));
        } else {
            contents.unreadable.append(std::get<UnreadableJournalRow>(read));
        }
    }
    // Unreadable operations join the same list as unreadable commands, after them; the table field
    // of each entry tells them apart.
    for (const sqlite::Row& row : operationRows) {
        auto read = readOperation(row);
        if (auto* operation = std::get_if<CardOperation>(&read)) {
            contents.cardOperations.append(std::move(*operation));
        } else {
            contents.unreadable.append(std::get<UnreadableJournalRow>(read));
        }
    }
    co_return contents;
}

// Lists payouts newest first, whatever state their command has reached by now.
QCoro::Task<QList<PaidOutCardMoney>> SqliteMoneyJournal::paidOut(qint64 terminalId)
{
    std::string sql = "SELECT ";
    sql += operationColumns;
    // Each subquery gives NULL when the command's row is missing. The column names are aliased
    // because readOperation() and the loop below look them up by name.
    sql += ", (SELECT command_kind FROM money_command_entries c WHERE c.command_key = o.command_key) AS paid_command_kind, "
           "(SELECT reference FROM money_command_entries c WHERE c.command_key = o.command_key) AS paid_command_reference, "
           "(SELECT release_reason FROM money_command_entries c WHERE c.command_key = o.command_key) "
           "AS paid_command_reason "
           "FROM card_operation_entries o WHERE terminal_id = ? AND paid_out_at_utc_ms IS NOT NULL "
           "ORDER BY paid_out_at_utc_ms DESC, rowid DESC";
    const auto rows = co_await database_.query(sql, {static_cast<long long>(terminalId)});
    QList<PaidOutCardMoney> paidOut;
    for (const sqlite::Row& row : rows) {
        const auto read = readOperation(row);
        const auto* refund = std::get_if<CardOperation>(&read);
        const auto kind = moneyCommandKindFromText(textOf(row["paid_command_kind"]));
        // Without a readable operation or a known command kind there is no complete entry to
        // build, so the row is left out and the rest of the list still comes back.
        if (refund == nullptr || !refund->paidOut || !kind) continue;
        paidOut.append(PaidOutCardMoney{*refund, *kind, textOf(row["paid_command_reference"]),
                                        textOf(row["paid_command_reason"])});
    }
    co_return paidOut;
}

} // namespace valtora
