#pragma once

// The sale screen of a till over its files, as a start of the till makes it: the operational
// database of the sales tests' seeded terminal (branch 10, terminal 2, its open shift, cash and
// card), the encrypted recovery database with the money journal and the sale's draft, the card
// terminal client and the sale screen's controller over them, started. The kill test's child sells
// on one until it is killed; the parent starts one over the same files after each kill and finishes
// the sale the child left.

#include "core/database/operational/operational_database.h"
#include "core/database/recovery/app_database.h"
#include "debtor_payment_flow.h"
#include "features/sales/application/local_sales_controller.h"
#include "features/sales/data/draft/recovery_local_sales_draft_store.h"
#include "features/sales/data/sqlite_local_sales_repository.h"
#include "features/sales/engine/posting_fixture.h"
#include "features/sales/engine/sales_database.h"
#include "ledger_sale.h"
#include "money/data/card_terminal/kavo_card_payment_terminal.h"
#include "money/data/sqlite_money_journal.h"
#include "support/await.h"
#include "support/doubles/fixed_clock.h"
#include "till_files.h"

#include <chrono>
#include <memory>

namespace valtora::test::ledgercrash {

using saleledger::cardTenderAt;
using saleledger::payTypeOf;

// The product every sale is of: apples, 12.50 each.
inline const QString saleProduct = QStringLiteral("600");
inline const char* const saleSupervisorCode = posting::supervisorCode;

// Sale `index` is of 1 to 3 apples; the card takes all of it where index / 2 is even, else half, the
// rest in cash. Every third sale the cashier gives the card back and leaves the sale instead.
inline int saleQuantity(qint64 index)
{
    return static_cast<int>(index % 3) + 1;
}
inline bool saleWhollyOnCard(qint64 index)
{
    return (index / 2) % 2 == 0;
}
inline bool saleAbandoned(qint64 index)
{
    return index % 3 == 2;
}

struct SalesTillOnFiles {
    SalesTillOnFiles(const QString& operational, const QString& recoveryFile, quint16 terminalPort,
                     std::chrono::milliseconds terminalWait)
        : database(OperationalDatabaseFactory(operational).open()),
          recovery(AppDatabase::openEncrypted(recoveryFile, recoveryKey)), journal(*recovery),
          terminal(terminalPort, std::chrono::milliseconds(2000), terminalWait), repository(*database, clock, newUuid),
          drafts(*recovery)
    {
    }

    ~SalesTillOnFiles()
    {
        if (controller) await(controller->close());
        controller.reset();
        await(recovery->close());
        database->close();
    }

    SalesTillOnFiles(const SalesTillOnFiles&) = delete;
    SalesTillOnFiles& operator=(const SalesTillOnFiles&) = delete;

    // The sale screen as the till opens it: the sale on its draft taken up, its card money with it.
    LocalSalesController& start()
    {
        if (controller) await(controller->close());
        controller = std::make_unique<LocalSalesController>(LocalSalesControllerParts{
            .repository = repository,
            .syncStatus = status,
            .cardTerminal = terminal,
            .receiptPrinter = receipts,
            .creditNotes = creditNotes,
            .creditNotePrinter = creditNotePrinter,
            .confirmNextReceipt = {},
            .registration = SalesDatabase::registration(),
            .employee = posting::cashier(),
            .shift = posting::openShift(),
            .newUuid = newUuid,
            .draftStore = drafts,
            .clock = clock,
            .journal = journal,
        });
        await(controller->initialize());
        return *controller;
    }

    std::unique_ptr<OperationalDatabase> database;
    std::unique_ptr<AppDatabase> recovery;
    SqliteMoneyJournal journal;
    KavoCardPaymentTerminal terminal;
    FixedClock clock{QDateTime(QDate(2026, 12, 15), QTime(10, 0), Qt::UTC)};
    SqliteLocalSalesRepository repository;
    RecoveryLocalSalesDraftStore drafts;
    ScriptedStatus status;
    NoReceiptPrinter receipts;
    saleledger::NoCreditNotes creditNotes;
    NoCreditNotePrinter creditNotePrinter;
    std::unique_ptr<LocalSalesController> controller;
};

} // namespace valtora::test::ledgercrash
