#pragma once

// The returns section of a till over its files, as a start of the till makes it: the operational
// database, the encrypted recovery database with the money journal, the normal return workflow
// against the ERP, the card terminal client and the returns controller over them. The kill test's
// child runs one until it is killed; the parent starts one over the same files after each kill and
// settles what the child left open.

#include "core/database/operational/operational_database.h"
#include "core/database/recovery/app_database.h"
#include "core/support/clock.h"
#include "debtor_payments/debtor_payments_bench.h"
#include "features/sales/domain/receipts/credit_note_printer.h"
#include "features/sales/domain/receipts/native_receipt_printer.h"
#include "features/sales/domain/receipts/receipt_document.h"
#include "features/sales/data/card_terminal/kavo_card_payment_terminal.h"
#include "features/transactions/application/normal_return_workflow.h"
#include "features/transactions/application/returns_controller.h"
#include "features/transactions/data/http_online_return_gateway.h"
#include "features/transactions/data/sqlite_local_transaction_repository.h"
#include "money/application/card_operation_runner.h"
#include "money/data/sqlite_money_journal.h"
#include "support/await.h"
#include "transaction_database.h"

#include <QUuid>

#include <chrono>
#include <memory>

namespace valtora::test::ledgercrash {

// The key of the recovery database.
inline const QString recoveryKey = QStringLiteral("7b2e6c0b9d8f7e6d5c4b3a2918273645f0e1d2c3b4a5968778695a4b3c2d1e0f");
inline const QString supervisorCode = QStringLiteral("4826");

// The original invoice of the return of `index` ("INVJHB8Z0000007"): its own id and line ids.
inline QString originalNumber(qint64 index)
{
    return QStringLiteral("INVJHB8Z%1").arg(index, 7, 10, QLatin1Char('0'));
}
inline qint64 originalId(qint64 index)
{
    return 800000 + index;
}
inline qint64 firstLineId(qint64 index)
{
    return 900000 + 2 * index;
}
// Odd returns are refunded on card, even ones in cash.
inline bool onCard(qint64 index)
{
    return index % 2 == 1;
}

class NoReceiptPrinter final : public NativeReceiptPrinter {
public:
    QCoro::Task<void> printReceipt(ReceiptDocument, ConfirmNextReceipt) override { co_return; }
};

class NoCreditNotePrinter final : public CreditNotePrinter {
public:
    QCoro::Task<void> printCreditNote(CreditNotePrintDocument) override { co_return; }
};

struct ReturnsTillOnFiles {
    ReturnsTillOnFiles(const QString& operational, const QString& recoveryFile, std::shared_ptr<HttpClient> client,
                       quint16 terminalPort, std::chrono::milliseconds terminalWait)
        : database(OperationalDatabaseFactory(operational).open()),
          recovery(AppDatabase::openEncrypted(recoveryFile, recoveryKey)), repository(*database, clock),
          gateway(std::move(client)),
          workflow(repository, gateway, [](TerminalRegistration, qint64) -> QCoro::Task<> { co_return; }),
          journal(*recovery), terminal(terminalPort, std::chrono::milliseconds(2000), terminalWait),
          runner(journal, terminal, [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); }),
          sales(makeDebtorPaymentsRepository())
    {
        configurationOf(*sales)->useRefund = true;
    }

    ~ReturnsTillOnFiles()
    {
        controller.reset();
        await(recovery->close());
        database->close();
    }

    // A controller started over the till, as the returns page makes it.
    ReturnsController& start(ReprintSlipPrinter& slipPrinter)
    {
        const ReturnCommand sample = returns::refundCommand();
        TerminalRegistration registration = sample.terminal;
        registration.useRefund = true;
        controller = std::make_unique<ReturnsController>(ReturnsControllerParts{
            workflow, *sales, *sales, receiptPrinter, creditNotePrinter, journal, runner, slipPrinter, registration,
            sample.employee, sample.shift, [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); },
            clock});
        await(controller->initialize());
        return *controller;
    }

    std::unique_ptr<OperationalDatabase> database;
    std::unique_ptr<AppDatabase> recovery;
    SystemClock clock;
    SqliteLocalTransactionRepository repository;
    HttpOnlineReturnGateway gateway;
    NormalReturnWorkflow workflow;
    SqliteMoneyJournal journal;
    KavoCardPaymentTerminal terminal;
    CardOperationRunner runner;
    std::unique_ptr<LocalSalesRepository> sales;
    NoReceiptPrinter receiptPrinter;
    NoCreditNotePrinter creditNotePrinter;
    std::unique_ptr<ReturnsController> controller;
};

} // namespace valtora::test::ledgercrash
