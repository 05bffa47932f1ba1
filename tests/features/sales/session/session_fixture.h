#pragma once

// A sale controller on stand-ins: a repository in memory, the ERP's reachability and credit notes
// as values, printers that record, the real draft store on an encrypted recovery database in a
// temporary folder, and the real card terminal client against card-terminal-sim.

#include "card_terminal_sim.h"
#include "core/database/recovery/app_database.h"
#include "features/sales/application/local_sales_controller.h"
#include "features/sales/data/draft/recovery_local_sales_draft_store.h"
#include "features/sales/domain/local_sales_repository.h"
#include "features/sales/domain/receipts/credit_note_printer.h"
#include "features/sync/domain/external_sync_status.h"
#include "money/data/card_terminal/kavo_card_payment_terminal.h"
#include "money/data/sqlite_money_journal.h"
#include "money/domain/credit_note_service.h"
#include "support/doubles/fixed_clock.h"

#include <QCoro/QCoroSignal>
#include <QHash>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace valtora::test {

// Lets a suspended stand-in go on when the test says so.
class Gate : public QObject {
    Q_OBJECT
public:
    bool closed = false;
    void open() { emit opened(); }
signals:
    void opened();
};

class FakeSalesRepository final : public LocalSalesRepository {
public:
    std::optional<TerminalSalesConfiguration> configuration;
    QList<LocalPayType> payTypes;
    QString supervisorCode = QStringLiteral("4826");
    QList<LocalCheckoutCommand> posted;
    std::function<LocalPostedTransaction(const LocalCheckoutCommand&)> postAnswer;
    Gate postGate; // when closed, post waits for it to open
    int createCalls = 0;
    std::function<LocalCustomer(const LocalCustomerDraft&)> createAnswer;
    // The ERP's customer search: a blank text answers nothing without asking; without an answer the
    // search fails as on a repository without the ERP.
    std::function<QList<LocalCustomer>(const QString&)> searchAnswer;
    Gate searchGate; // when closed, a search waits for it to open
    int searchCalls = 0;
    std::function<LocalCustomer(const LocalCustomer&)> prepareAnswer; // none: the customer as given
    int prepareCalls = 0;

    QCoro::Task<TerminalSalesConfiguration> loadConfiguration(TerminalRegistration) override;
    QCoro::Task<QList<LocalPayType>> loadPaymentTypes(TerminalRegistration) override;
    QCoro::Task<QList<LocalPayType>> loadDebtorPaymentTypes(TerminalRegistration) override;
    QCoro::Task<LocalScanResult> resolveScan(QString, TerminalRegistration) override;
    QCoro::Task<QList<LocalSaleProduct>> searchBarcodes(QString, TerminalRegistration) override;
    QCoro::Task<QString> authorise(int, QString code) override;
    QCoro::Task<LocalSalesAuthoriser> authoriseDiscount(Decimal, QString code) override;
    QCoro::Task<LocalSalesperson> findSalesperson(QString, TerminalRegistration) override;
    QCoro::Task<QList<LocalCustomer>> searchCustomers(QString) override;
    QCoro::Task<LocalCustomer> prepareCustomerForSale(LocalCustomer, TerminalRegistration) override;
    QCoro::Task<LocalCustomer> createCustomer(LocalCustomerDraft draft, TerminalRegistration) override;
    QCoro::Task<LocalPostedTransaction> post(LocalCheckoutCommand command) override;
    // The sales posted here, and any the test says are recorded, by transaction UUID.
    QHash<QString, LocalPostedTransaction> recorded;
    QCoro::Task<std::optional<LocalPostedTransaction>> findRecorded(QString transactionUuid) override;
};

class FakeSyncStatus final : public ExternalSyncStatusPort {
public:
    ExternalSyncState state = ExternalSyncState::online;
    QCoro::Task<ExternalSyncState> currentState() override { co_return state; }
};

class FakeCreditNotes final : public CreditNoteService {
public:
    QHash<QString, ValidatedCreditNote> notes; // by upper-cased number
    int lookups = 0;
    QCoro::Task<ValidatedCreditNote> lookup(QString number) override;
};

class RecordingReceiptPrinter final : public NativeReceiptPrinter {
public:
    bool fails = false;
    QList<ReceiptDocument> printed;
    QCoro::Task<void> printReceipt(ReceiptDocument document, ConfirmNextReceipt) override;
};

class RecordingCreditNotePrinter final : public CreditNotePrinter {
public:
    QList<CreditNotePrintDocument> printed;
    QCoro::Task<void> printCreditNote(CreditNotePrintDocument document) override;
};

// The real store, which a test can make fail.
class SwitchableDraftStore final : public LocalSalesDraftStore {
public:
    explicit SwitchableDraftStore(AppDatabase& db) : store(db) {}
    RecoveryLocalSalesDraftStore store;
    bool fails = false;
    Gate saveGate; // when closed, saves wait for it to open
    int saves = 0;
    int removes = 0;
    QCoro::Task<> save(LocalSalesDraft draft, QString shiftNo, qint64 terminalId, QDateTime now) override;
    QCoro::Task<std::optional<LocalSalesDraft>> load(QString shiftNo, qint64 terminalId) override;
    QCoro::Task<> remove(QString shiftNo, qint64 terminalId) override;
    QCoro::Task<std::optional<QString>> setAside(QString shiftNo, qint64 terminalId, QDateTime now) override;
    bool takeLostOnOpen() override { return store.takeLostOnOpen(); }
};

TerminalSalesConfiguration vatConfiguration();
LocalSaleProduct product(qint64 id, const char* price);
LocalScanResult scanOf(const LocalSaleProduct& product);

struct SessionFixture {
    SessionFixture();
    ~SessionFixture();

    QTemporaryDir folder;
    std::unique_ptr<AppDatabase> recovery;
    std::unique_ptr<SwitchableDraftStore> drafts;
    std::unique_ptr<SqliteMoneyJournal> journal;
    FakeSalesRepository repository;
    FakeSyncStatus syncStatus;
    FakeCreditNotes creditNotes;
    RecordingReceiptPrinter receiptPrinter;
    RecordingCreditNotePrinter creditNotePrinter;
    CardTerminalSim terminalSim;
    std::unique_ptr<KavoCardPaymentTerminal> terminal;
    FixedClock clock{QDateTime(QDate(2026, 12, 15), QTime(10, 0), Qt::UTC)};
    QString shiftNo = QStringLiteral("S-0007");
    int uuids = 0;

    // A new controller of the fixture's terminal and shift, initialised.
    std::unique_ptr<LocalSalesController> start();
    // The controller's parts, for a controller built by the test.
    LocalSalesControllerParts parts();
    // Closes the recovery database and opens it again with its draft store and money journal, as a
    // restart of the till does; controllers of the fixture must be gone.
    void reopenRecovery();
};

} // namespace valtora::test
