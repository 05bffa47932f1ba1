// Recording a money command and its card operation in the money journal (the command written, the
// operation written before it is sent, its answer kept) against bare INSERTs of the same two rows
// and the same UPDATE on the same encrypted recovery database.

#include "bench_support.h"

#include "core/database/recovery/app_database.h"
#include "money/data/sqlite_money_journal.h"
#include "support/await.h"

#include <QCoreApplication>
#include <QTemporaryDir>

using namespace valtora;

namespace {

const QString key = QStringLiteral("00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff");
const QString payload = QStringLiteral(
    R"({"originalInvoiceNo":"INVJHB012-000123","originalInvoiceId":"9001","lineIds":["1","2","3"],)"
    R"("disposition":"refund","total":"57.75"})");

// Each benchmark call opens its own database file in a new folder, so the two sides do not see
// each other's rows.
struct Recovery {
    QTemporaryDir folder;
    // The folder is declared first because the path comes from it, and it is removed after the
    // database member is gone.
    std::unique_ptr<AppDatabase> db = AppDatabase::openEncrypted(folder.filePath(QStringLiteral("r.sqlite")), key);
    // Waiting for one query proves that the database answers before the timed loop starts.
    Recovery() { test::await(db->query("SELECT 1")); }
    // The close is awaited here, while the folder still exists, because the members are destroyed
    // after this body.
    ~Recovery() { test::await(db->close()); }
};

void BM_JournalCommandAndCardOperation(benchmark::State& state)
{
    Recovery recovery;
    SqliteMoneyJournal journal(*recovery.db);
    // The counter makes the command key and the transaction id unique within the database. It
    // restarts at 0 whenever the library calls the function again, which is harmless because the
    // database is new as well.
    qint64 n = 0;
    for (auto _ : state) {
        ++n;
        MoneyCommand command;
        command.kind = MoneyCommandKind::normalReturn;
        command.key = QStringLiteral("command-%1").arg(n);
        command.terminalId = 20;
        command.shiftNo = QStringLiteral("SHF-7-3-000042");
        command.reference = QStringLiteral("INVJHB012-000123");
        command.payloadJson = payload;
        command.state = MoneyCommandState::cardOperations;
        // The command is written first, as the card operation below refers to it by its key. Each
        // write is awaited before the next begins, so an iteration is three steps in sequence,
        // like the three queries of the bare side.
        test::await(journal.prepare(command));
        CardOperation operation;
        operation.terminalTransactionId = QStringLiteral("op%1").arg(n);
        operation.commandKey = command.key;
        operation.kind = CardOperationKind::refund;
        operation.amount = *Decimal::parse("57.75");
        test::await(journal.writeCardOperation(operation));
        test::await(journal.setCardOperationState(operation.terminalTransactionId, CardOperationState::approved,
                                                  QStringLiteral("approved")));
    }
}

void BM_BareInserts(benchmark::State& state)
{
    Recovery recovery;
    // The payload is converted once, outside the loop, so the bare side does not pay for it per
    // row.
    const std::string json = payload.toStdString();
    long long n = 0;
    for (auto _ : state) {
        ++n;
        const std::string command = "command-" + std::to_string(n);
        const std::string id = "op" + std::to_string(n);
        // The counter also stands in for both timestamps, so no clock is read.
        test::await(recovery.db->query(
            "INSERT INTO money_command_entries (command_key, command_kind, terminal_id, shift_no, reference, "
            "payload_json, state, created_at_utc_ms, updated_at_utc_ms) VALUES (?, 'normalReturn', 20, "
            "'SHF-7-3-000042', 'INVJHB012-000123', ?, 'cardOperations', ?, ?)",
            {command, json, n, n}));
        // The row starts as pending with an empty answer, and the update that follows moves it to
        // approved, mirroring the journal's last two calls.
        test::await(recovery.db->query(
            "INSERT INTO card_operation_entries (terminal_transaction_id, command_key, operation_kind, amount, state, "
            "terminal_answer, terminal_id, shift_no, created_at_utc_ms, updated_at_utc_ms) VALUES (?, ?, 'refund', "
            "'57.75', 'pending', '', 20, 'SHF-7-3-000042', ?, ?)",
            {id, command, n, n}));
        test::await(recovery.db->query("UPDATE card_operation_entries SET state = 'approved', terminal_answer = "
                                       "'approved', updated_at_utc_ms = ? WHERE terminal_transaction_id = ?",
                                       {n, id}));
    }
}

} // namespace

// Each side runs for at least two seconds, since a single iteration is short enough to be shown in
// microseconds.
BENCHMARK(BM_JournalCommandAndCardOperation)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_BareInserts)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return bench::runWithRatios(argc, argv, {{"BM_JournalCommandAndCardOperation", "BM_BareInserts", "<= 2"}});
}
