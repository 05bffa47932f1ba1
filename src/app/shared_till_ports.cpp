/*
 * Builds the devices and services that the money screens share and hands them out by reference.
 * The constructor makes them in order of need: the key source is checked first because the card
 * operation runner asks for its id function, and the journal is wrapped in the watched journal
 * before the runner is given it. A missing key source, recovery database or operational database
 * ends construction with std::invalid_argument.
 */
#include "app/shared_till_ports.h"

#include "core/printing/qt_print_service.h"
#include "core/printing/slip_print_job.h"
#include "core/support/transaction_id_source.h"
#include "features/sales/data/receipts/native_pdf_credit_note_printer.h"
#include "features/sales/data/receipts/native_pdf_receipt_printer.h"
#include "features/sync/data/api_external_sync_status.h"
#include "features/sync/data/http_sync_api.h"
#include "money/application/card_operation_runner.h"
#include "money/application/watched_money_journal.h"
#include "money/data/card_terminal/kavo_card_payment_terminal.h"
#include "money/data/http_credit_note_service.h"
#include "money/data/sqlite_lost_journal_record.h"
#include "money/data/sqlite_money_journal.h"
#include "till/data/sqlite_supervisor_authoriser.h"

#include <stdexcept>

namespace valtora {

SharedTillPorts::SharedTillPorts(const OperationalResources& resources,
                                 std::shared_ptr<TransactionIdSource> transactionIds)
    : transactionIds_(std::move(transactionIds))
{
    if (!transactionIds_) throw std::invalid_argument("The till needs a source of transaction keys.");
    syncStatus_ = std::make_unique<ApiExternalSyncStatus>(*resources.syncApi);
    cardTerminal_ = std::make_unique<KavoCardPaymentTerminal>();
    // Receipts and credit notes go out through the same slip print job.
    const auto printService = std::make_shared<QtPrintService>();
    receiptPrinter_ = std::make_unique<NativePdfReceiptPrinter>(makeSlipPrintJob(printService));
    creditNotes_ = std::make_unique<HttpCreditNoteService>(*resources.erpApiClient);
    creditNotePrinter_ = std::make_unique<NativePdfCreditNotePrinter>(makeSlipPrintJob(printService));
    if (!resources.recoveryDatabase) throw std::invalid_argument("The till needs its recovery database.");
    moneyJournal_ = std::make_unique<SqliteMoneyJournal>(*resources.recoveryDatabase);
    watchedJournal_ = std::make_unique<WatchedMoneyJournal>(*moneyJournal_);
    // The runner writes through the watched journal, so card operations are announced like other
    // journal writes. It needs transactionIds_, which the initialiser list has already set
    // although that member is declared last.
    cardOperations_ = std::make_unique<CardOperationRunner>(*watchedJournal_, *cardTerminal_, newTransactionId());
    lostJournals_ = std::make_unique<SqliteLostJournalRecord>(*resources.recoveryDatabase);
    if (!resources.operationalDatabase) throw std::invalid_argument("The till needs its operational database.");
    supervisors_ = std::make_unique<SqliteSupervisorAuthoriser>(resources.operationalDatabase->connection());
}

MoneyJournal& SharedTillPorts::moneyJournal() const
{
    // Answers the wrapper and not moneyJournal_: a write made straight on the inner journal would
    // go unannounced.
    return *watchedJournal_;
}

CreditNoteService& SharedTillPorts::creditNotes() const
{
    return *creditNotes_;
}

// Defaulted here, where the ports' types are complete; the header only declares them, and
// std::unique_ptr needs the full type to delete.
SharedTillPorts::~SharedTillPorts() = default;

std::function<QString()> SharedTillPorts::newTransactionId() const
{
    // Captures a share of the source and not this, so the function still works after the ports are
    // gone.
    return [source = transactionIds_] { return source->next(); };
}

} // namespace valtora
