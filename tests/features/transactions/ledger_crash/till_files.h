#pragma once

// What every section of a till over its files stands on, as a start of the till makes it: the
// operational database, the encrypted recovery database with the money journal, the transaction
// repository, the card terminal client and the card operations through the journal, and the
// terminal's configuration (the card terminal at 127.0.0.1, cash and card, the supervisor code
// "4826"). The kill test's children run a section over them until they are killed; the parent
// starts one over the same files after each kill and settles what the child left open. Each section
// adds its workflow and its controller, which go before these.

#include "core/database/operational/operational_database.h"
#include "core/database/recovery/app_database.h"
#include "core/support/clock.h"
#include "debtor_payments/debtor_payments_bench.h"
#include "features/sales/domain/receipts/credit_note_printer.h"
#include "features/sales/domain/receipts/native_receipt_printer.h"
#include "features/sales/domain/receipts/receipt_document.h"
#include "features/transactions/data/sqlite_local_transaction_repository.h"
#include "money/application/card_operation_runner.h"
#include "money/data/card_terminal/kavo_card_payment_terminal.h"
#include "money/data/sqlite_money_journal.h"
#include "support/await.h"
#include "support/doubles/scripted_till_sync.h"
#include "transaction_database.h"

#include <QUuid>

#include <chrono>
#include <memory>

namespace valtora::test::ledgercrash {

// The key of the recovery database.
inline const QString recoveryKey = QStringLiteral("7b2e6c0b9d8f7e6d5c4b3a2918273645f0e1d2c3b4a5968778695a4b3c2d1e0f");
inline const QString supervisorCode = QStringLiteral("4826");

inline QString newUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// A run of the ERP's invoices, one for each index: its number ("<prefix>0000007"), its id and the ids
// of its two lines.
struct InvoiceSeries {
    const char* prefix;
    qint64 firstId;
    qint64 firstLine;

    QString number(qint64 index) const
    {
        return QString::fromLatin1(prefix) + QStringLiteral("%1").arg(index, 7, 10, QLatin1Char('0'));
    }
    qint64 id(qint64 index) const { return firstId + index; }
    qint64 firstLineId(qint64 index) const { return firstLine + 2 * index; }
};

class NoReceiptPrinter final : public NativeReceiptPrinter {
public:
    QCoro::Task<void> printReceipt(ReceiptDocument, ConfirmNextReceipt) override { co_return; }
};

class NoCreditNotePrinter final : public CreditNotePrinter {
public:
    QCoro::Task<void> printCreditNote(CreditNotePrintDocument) override { co_return; }
};

struct TillFiles {
    TillFiles(const QString& operational, const QString& recoveryFile, quint16 terminalPort,
              std::chrono::milliseconds terminalWait)
        : database(OperationalDatabaseFactory(operational).open()),
          recovery(AppDatabase::openEncrypted(recoveryFile, recoveryKey)), repository(*database, clock),
          journal(*recovery), terminal(terminalPort, std::chrono::milliseconds(2000), terminalWait),
          runner(journal, terminal, newUuid), sales(makeDebtorPaymentsRepository())
    {
        configurationOf(*sales)->useRefund = true;
    }

    ~TillFiles()
    {
        await(recovery->close());
        database->close();
    }

    TillFiles(const TillFiles&) = delete;
    TillFiles& operator=(const TillFiles&) = delete;

    // The seeded terminal (branch 10, terminal 2 with row id 20, returns on), its cashier and its
    // open shift, as the transaction tests' database holds them.
    static ReturnCommand sample()
    {
        ReturnCommand command = returns::refundCommand();
        command.terminal.useRefund = true;
        return command;
    }

    std::unique_ptr<OperationalDatabase> database;
    std::unique_ptr<AppDatabase> recovery;
    SystemClock clock;
    SqliteLocalTransactionRepository repository;
    SqliteMoneyJournal journal;
    KavoCardPaymentTerminal terminal;
    CardOperationRunner runner;
    std::unique_ptr<LocalSalesRepository> sales;
    NoReceiptPrinter receiptPrinter;
    // Synchronisation that answers at once: the ledger looks at the money, not at what comes back.
    ScriptedTillSync sync;
};

} // namespace valtora::test::ledgercrash
