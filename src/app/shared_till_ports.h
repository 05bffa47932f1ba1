#pragma once

// The till's devices and the services that stand beside them, made once by the wiring and lent to
// every screen and workflow that takes money: the sale screen, the returns, the payments on
// account and the lay-bys. One card terminal talks to the one card machine, and one status port,
// one credit-note service and one pair of printers serve them all, so no screen or workflow makes
// copies of its own. Also the one source of transaction keys (version 4 UUID texts).
//
// Everything here borrows the gate's resources (the synchronisation API, the shared ERP client),
// which outlive it.

#include "app/operational_resources.h"

#include <QString>

#include <functional>
#include <memory>

namespace valtora {

class CardOperationRunner;
class CardPaymentTerminal;
class CreditNotePrinter;
class CreditNoteService;
class HttpCreditNoteService;
class LostJournalRecord;
class MoneyJournal;
class WatchedMoneyJournal;
class SupervisorAuthoriser;
class ExternalSyncStatusPort;
class NativeReceiptPrinter;
class TransactionIdSource;

class SharedTillPorts {
public:
    // Makes each port over the resources: ApiExternalSyncStatus on the synchronisation API, the
    // KavoCardPaymentTerminal on its standard port and waits, NativePdfReceiptPrinter and
    // NativePdfCreditNotePrinter on the one slip print job, HttpCreditNoteService on the shared ERP
    // client. `transactionIds` is the application's key source (never null).
    SharedTillPorts(const OperationalResources& resources, std::shared_ptr<TransactionIdSource> transactionIds);
    ~SharedTillPorts();

    SharedTillPorts(const SharedTillPorts&) = delete;
    SharedTillPorts& operator=(const SharedTillPorts&) = delete;

    ExternalSyncStatusPort& syncStatus() const { return *syncStatus_; }
    CardPaymentTerminal& cardTerminal() const { return *cardTerminal_; }
    NativeReceiptPrinter& receiptPrinter() const { return *receiptPrinter_; }
    CreditNoteService& creditNotes() const;
    // The same service, for what only the ERP's credit-note API offers (a note's balance also when
    // it is used up).
    HttpCreditNoteService& erpCreditNotes() const { return *creditNotes_; }
    CreditNotePrinter& creditNotePrinter() const { return *creditNotePrinter_; }
    TransactionIdSource& transactionIds() const { return *transactionIds_; }
    // The money journal on the encrypted recovery database, and every card operation of the money
    // sections through it (purchases, refunds and reversals, each under its own new id).
    MoneyJournal& moneyJournal() const;
    // The same journal, announcing each write: what holds the till is read again from it.
    WatchedMoneyJournal& watchedMoneyJournal() const { return *watchedJournal_; }
    CardOperationRunner& cardOperations() const { return *cardOperations_; }
    // The money journals the recovery database was made anew in place of, and the terminal's own
    // supervisor check (on the operational database) by which one is acknowledged.
    LostJournalRecord& lostJournals() const { return *lostJournals_; }
    SupervisorAuthoriser& supervisors() const { return *supervisors_; }
    // The key source as the plain function the sale controller takes; it keeps the source alive.
    std::function<QString()> newTransactionId() const;

private:
    std::unique_ptr<ExternalSyncStatusPort> syncStatus_;
    std::unique_ptr<CardPaymentTerminal> cardTerminal_;
    std::unique_ptr<NativeReceiptPrinter> receiptPrinter_;
    std::unique_ptr<HttpCreditNoteService> creditNotes_;
    std::unique_ptr<CreditNotePrinter> creditNotePrinter_;
    std::unique_ptr<MoneyJournal> moneyJournal_;
    std::unique_ptr<WatchedMoneyJournal> watchedJournal_;
    std::unique_ptr<CardOperationRunner> cardOperations_;
    std::unique_ptr<LostJournalRecord> lostJournals_;
    std::unique_ptr<SupervisorAuthoriser> supervisors_;
    std::shared_ptr<TransactionIdSource> transactionIds_;
};

} // namespace valtora
