#pragma once

// The sale screen as the till benchmarks drive it: the real screen in a shown window over the real
// controller, the sales repository on a given operational database and the draft store on an
// encrypted recovery database of its own. Scans are typed into the window as a keyboard-wedge
// scanner types them.

#include "core/database/operational/operational_database.h"
#include "core/database/recovery/app_database.h"
#include "features/sales/application/local_sales_controller.h"
#include "features/sales/data/draft/recovery_local_sales_draft_store.h"
#include "features/sales/data/sqlite_local_sales_repository.h"
#include "features/sales/domain/receipts/credit_note_printer.h"
#include "features/sales/domain/receipts/native_receipt_printer.h"
#include "features/sales/view/modal_sale_dialogs.h"
#include "features/sales/view/sales_workspace.h"
#include "features/sync/domain/external_sync_status.h"
#include "money/data/sqlite_money_journal.h"
#include "money/domain/card_payment_terminal.h"
#include "money/domain/credit_note_service.h"

#include "core/support/clock.h"

#include <QCoro/QCoroTask>
#include <QTemporaryDir>
#include <QWidget>

#include <memory>

namespace valtora::bench {

// Runs the event loop until the task has finished.
void runToEnd(QCoro::Task<> task);

struct TillScreenParts {
    OperationalDatabase& database;
    const CardPaymentTerminal& cardTerminal;
    NativeReceiptPrinter& receiptPrinter;
    TerminalRegistration registration;
    LocalEmployee employee;
    LocalShift shift;
};

class TillScreen {
public:
    explicit TillScreen(TillScreenParts parts);
    ~TillScreen();

    LocalSalesController& controller() { return *controller_; }
    SalesWorkspace& workspace() { return *workspace_; }
    QWidget& window() { return *window_; }

    // Types the code and Enter into the window, then waits until its line is painted; answers the
    // milliseconds it took. Throws when no line came within 10 s.
    double scan(const QString& code);

private:
    class OfflineStatus;
    class NoCreditNotes;
    class NoCreditNoteSlips;

    QTemporaryDir recoveryFolder_;
    std::unique_ptr<SqliteLocalSalesRepository> repository_;
    std::unique_ptr<AppDatabase> recovery_;
    std::unique_ptr<RecoveryLocalSalesDraftStore> drafts_;
    std::unique_ptr<SqliteMoneyJournal> journal_;
    std::unique_ptr<ExternalSyncStatusPort> status_;
    std::unique_ptr<CreditNoteService> creditNotes_;
    std::unique_ptr<CreditNotePrinter> creditNoteSlips_;
    SystemClock clock_;
    std::unique_ptr<SaleDialogs> dialogs_ = makeModalSaleDialogs();
    std::unique_ptr<LocalSalesController> controller_;
    std::unique_ptr<QWidget> window_;
    SalesWorkspace* workspace_ = nullptr;
};

} // namespace valtora::bench
