/*
 * Stores card terminal approvals as database rows and hands them back, per terminal, until their
 * command is released. keep checks an approval before it writes one, and pending checks the kind,
 * amount and time again on reading, because it turns column values back into typed fields. Both
 * ids are trimmed on writing, and release trims its argument the same way, so the texts match
 * exactly. The class holds no copy of the rows: the table is the state that its three operations
 * share.
 */
#include "features/transactions/data/sqlite_pending_card_evidence_store.h"

#include "core/database/recovery/app_database.h"

#include <string>

namespace valtora {

namespace {

std::string utf8(const QString& text)
{
    return text.toStdString();
}

QString textOf(const sqlite::Value& value)
{
    return QString::fromStdString(value.toText().value_or(std::string()));
}

} // namespace

// The three texts go into one arg call, which substitutes them in a single pass, so an id that
// itself contains %3 is not expanded. The order follows the placeholders: %1 is the transaction id
// and %2 the command UUID, the reverse of the parameters.
PendingCardEvidenceUnreadableException::PendingCardEvidenceUnreadableException(const QString& commandUuid,
                                                                               const QString& terminalTransactionId,
                                                                               const QString& column)
    : std::runtime_error(QStringLiteral("The pending card approval %1 of command %2 cannot be read: %3 is not valid.")
                             .arg(terminalTransactionId, commandUuid, column)
                             .toStdString()),
      commandUuid_(commandUuid), terminalTransactionId_(terminalTransactionId), column_(column)
{
}

QCoro::Task<> SqlitePendingCardEvidenceStore::keep(PendingCardEvidence evidence)
{
    // These trimmed ids form the conflict key of the insert below, so the same approval with stray
    // blanks updates its row rather than adding a second one. The reference, shift number and
    // terminal answer are written as given.
    const QString uuid = evidence.commandUuid.trimmed();
    const QString transactionId = evidence.terminalTransactionId.trimmed();
    if (uuid.isEmpty()) throw std::invalid_argument("A pending card approval needs its command's UUID.");
    if (transactionId.isEmpty())
        throw std::invalid_argument("A pending card approval needs the card terminal's transaction id.");
    // The amount is stored as its decimal text, and a fraction that does not terminate has no
    // finite one. Zero is refused here, just as pending refuses it on reading.
    if (evidence.amount.signum() <= 0 || !evidence.amount.isTerminating())
        throw std::invalid_argument("A pending card approval needs an amount above zero.");
    if (!evidence.approvedAt.isValid())
        throw std::invalid_argument("A pending card approval needs the time of approval.");
    if (evidence.terminalId <= 0) throw std::invalid_argument("A pending card approval needs the terminal's row id.");

    // Keeping the same approval again replaces it and keeps its place in the order.
    co_await database_.query(
        R"sql(INSERT INTO pending_card_evidence_entries
  (command_uuid, terminal_transaction_id, command_kind, amount, reference, shift_no, terminal_id,
   approved_at_utc_ms, terminal_answer)
VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)
ON CONFLICT (command_uuid, terminal_transaction_id) DO UPDATE SET
  command_kind = excluded.command_kind,
  amount = excluded.amount,
  reference = excluded.reference,
  shift_no = excluded.shift_no,
  terminal_id = excluded.terminal_id,
  approved_at_utc_ms = excluded.approved_at_utc_ms,
  terminal_answer = excluded.terminal_answer)sql",
        {utf8(uuid), utf8(transactionId), utf8(toText(evidence.kind)), evidence.amount.toString(),
         utf8(evidence.reference), utf8(evidence.shiftNo), static_cast<long long>(evidence.terminalId),
         static_cast<long long>(evidence.approvedAt.toMSecsSinceEpoch()), utf8(evidence.terminalAnswer)});
}

// One unreadable row fails the whole call: the exception leaves the loop and the approvals
// gathered so far are not returned.
QCoro::Task<QList<PendingCardEvidence>> SqlitePendingCardEvidenceStore::pending(qint64 terminalId)
{
    const auto rows = co_await database_.query(
        "SELECT command_uuid, terminal_transaction_id, command_kind, amount, reference, shift_no, terminal_id, "
        "approved_at_utc_ms, terminal_answer FROM pending_card_evidence_entries WHERE terminal_id = ? "
        "ORDER BY approved_at_utc_ms, rowid",
        {static_cast<long long>(terminalId)});
    QList<PendingCardEvidence> answer;
    for (const sqlite::Row& row : rows) {
        PendingCardEvidence evidence;
        // The two ids are filled in first because the lambda below reads them through its
        // reference to evidence to name the failing row.
        evidence.commandUuid = textOf(row["command_uuid"]);
        evidence.terminalTransactionId = textOf(row["terminal_transaction_id"]);
        const auto unreadable = [&evidence](const char* column) {
            return PendingCardEvidenceUnreadableException(evidence.commandUuid, evidence.terminalTransactionId,
                                                          QString::fromLatin1(column));
        };
        const auto kind = pendingCardCommandKindFromText(textOf(row["command_kind"]));
        if (!kind) throw unreadable("command_kind");
        evidence.kind = *kind;
        const auto amount = Decimal::parse(row["amount"].toText().value_or(std::string()));
        if (!amount || amount->signum() <= 0) throw unreadable("amount");
        evidence.amount = *amount;
        const auto approvedAt = row["approved_at_utc_ms"];
        // The type is tested before integer() is read, so a null or a text in this column is
        // reported instead of being taken for a time.
        if (!approvedAt.isInteger()) throw unreadable("approved_at_utc_ms");
        evidence.approvedAt = QDateTime::fromMSecsSinceEpoch(approvedAt.integer(), Qt::UTC);
        evidence.reference = textOf(row["reference"]);
        evidence.shiftNo = textOf(row["shift_no"]);
        evidence.terminalId = row["terminal_id"].integer();
        evidence.terminalAnswer = textOf(row["terminal_answer"]);
        answer.append(evidence);
    }
    co_return answer;
}

// Deletes by command UUID alone: if a command has two approvals with different transaction ids,
// both go. A UUID without rows deletes nothing and is not an error.
QCoro::Task<> SqlitePendingCardEvidenceStore::release(QString commandUuid)
{
    co_await database_.query("DELETE FROM pending_card_evidence_entries WHERE command_uuid = ?",
                             {utf8(commandUuid.trimmed())});
}

} // namespace valtora
