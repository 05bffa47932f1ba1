// The sale screen on a terminal-sized file (1,000,000 products): from the key events of a barcode
// and Enter in the scan field to its line painted in the cart, through the real screen, the real
// sale controller, the sales repository on the operational database and the draft store on the
// encrypted recovery database. Two measures, each reported with its median and 99th percentile:
// - a scan into a sale of a few lines (the sale starts again every 20 lines);
// - the 100th line of a sale (the 99 before it are scanned untimed).
// Offscreen; the fixture is built once and kept while the schema asset's fingerprint stays the same.

#include "bench_sales_catalogue.h"
#include "bench_scan_keys.h"
#include "bench_support.h"

#include "core/database/operational/operational_database.h"
#include "core/database/recovery/app_database.h"
#include "core/database/sqlite.h"
#include "features/sales/application/local_sales_controller.h"
#include "features/sales/data/draft/recovery_local_sales_draft_store.h"
#include "features/sales/data/sqlite_local_sales_repository.h"
#include "features/sales/domain/receipts/credit_note_printer.h"
#include "features/sales/view/modal_sale_dialogs.h"
#include "features/sales/view/sales_workspace.h"
#include "features/sync/domain/external_sync_status.h"
#include "money/data/card_terminal/kavo_card_payment_terminal.h"
#include "money/data/sqlite_money_journal.h"
#include "money/domain/credit_note_service.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QUuid>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace valtora;
using valtora::bench::benchFolder;
using valtora::bench::eanOf;
using valtora::bench::removeDatabase;
using valtora::bench::scanToLinePainted;

namespace {

constexpr int productCount = 1'000'000;
const char* const fixtureLayout = "sale-screen-fixture-1";

QString ensureFixture()
{
    return bench::ensureSalesCatalogue(
        {QStringLiteral("sale-screen-1m.sqlite3"), fixtureLayout, "sale screen", productCount, false});
}

class OfflineStatus final : public ExternalSyncStatusPort {
public:
    QCoro::Task<ExternalSyncState> currentState() override { co_return ExternalSyncState::offline; }
};

class NoCreditNotes final : public CreditNoteService {
public:
    QCoro::Task<ValidatedCreditNote> lookup(QString) override
    {
        throw std::runtime_error("not used");
        co_return ValidatedCreditNote{};
    }
};

class NoReceipts final : public NativeReceiptPrinter {
public:
    QCoro::Task<void> printReceipt(ReceiptDocument, ConfirmNextReceipt) override { co_return; }
};

class NoCreditNoteSlips final : public CreditNotePrinter {
public:
    QCoro::Task<void> printCreditNote(CreditNotePrintDocument) override { co_return; }
};

QCoro::Task<> drive(QCoro::Task<> task, bool& done)
{
    co_await std::move(task);
    done = true;
}

void run(QCoro::Task<> task)
{
    bool done = false;
    auto driver = drive(std::move(task), done);
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// The terminal as it sells: the screen shown in a window, over the controller and the real stores.
struct Setup {
    QString path;
    QTemporaryDir recoveryFolder;
    std::unique_ptr<OperationalDatabase> database;
    std::unique_ptr<AppDatabase> recovery;
    std::unique_ptr<SqliteLocalSalesRepository> repository;
    std::unique_ptr<RecoveryLocalSalesDraftStore> drafts;
    std::unique_ptr<SqliteMoneyJournal> journal;
    OfflineStatus status;
    NoCreditNotes creditNotes;
    NoReceipts receipts;
    NoCreditNoteSlips creditNoteSlips;
    KavoCardPaymentTerminal terminal;
    SystemClock clock;
    std::unique_ptr<SaleDialogs> dialogs = makeModalSaleDialogs();
    std::unique_ptr<LocalSalesController> controller;
    std::unique_ptr<QWidget> window;
    SalesWorkspace* workspace = nullptr;
    int next = 1;

    Setup()
    {
        const QString fixture = ensureFixture();
        // A copy of this run's own: two runs on one machine must not write each other's file.
        path = QDir(benchFolder()).filePath(QStringLiteral("sale-screen-1m-run-%1.sqlite3")
                                                .arg(QCoreApplication::applicationPid()));
        removeDatabase(path);
        if (!QFile::copy(fixture, path)) throw std::runtime_error("could not copy the fixture");
        database = OperationalDatabaseFactory(path).open();
        repository = std::make_unique<SqliteLocalSalesRepository>(*database);
        recovery = AppDatabase::openEncrypted(recoveryFolder.filePath(QStringLiteral("recovery.sqlite")),
                                              QStringLiteral("00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff"));
        drafts = std::make_unique<RecoveryLocalSalesDraftStore>(*recovery);
        journal = std::make_unique<SqliteMoneyJournal>(*recovery);
        TerminalRegistration registration{.id = 20,
                                          .branchId = 10,
                                          .branchName = QStringLiteral("Main Street"),
                                          .terminalNo = 2,
                                          .useDebtor = false,
                                          .useLayBuy = false,
                                          .useRefund = false};
        LocalShift shift;
        shift.id = 5;
        shift.shiftNo = QStringLiteral("SFTMAIN2Z-000001");
        controller = std::make_unique<LocalSalesController>(LocalSalesControllerParts{
            *repository, status, terminal, receipts, creditNotes, creditNoteSlips, {}, registration,
            LocalEmployee{1, QStringLiteral("cara"), QStringLiteral("Cara Cashier")}, shift,
            [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); }, *drafts, clock, *journal});
        run(controller->initialize());
        if (!controller->state().configuration) throw std::runtime_error("the terminal's sales configuration did not load");
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        workspace = new SalesWorkspace(*controller, *dialogs);
        layout->addWidget(workspace);
        window->resize(1280, 800);
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get())) throw std::runtime_error("the window was not shown");
        QCoreApplication::processEvents();
    }

    ~Setup()
    {
        window.reset();
        run(controller->close());
        controller.reset();
        drafts.reset();
        run(recovery->close());
        repository.reset();
        database->close();
        removeDatabase(path);
    }

    // Types the next product's barcode and Enter as a scanner does, then waits for its line to be
    // painted; answers the milliseconds it took.
    double scanOne()
    {
        const int lines = static_cast<int>(controller->state().lines.size());
        const QString code = QString::fromStdString(eanOf(1 + (next++ * 7919) % productCount));
        return scanToLinePainted(*window, lines, code);
    }
};

// Made on first use and dropped before the application goes, as the widgets it holds must be.
std::unique_ptr<Setup>& setupHolder()
{
    static std::unique_ptr<Setup> instance;
    return instance;
}

Setup& setup()
{
    std::unique_ptr<Setup>& instance = setupHolder();
    if (!instance) instance = std::make_unique<Setup>();
    return *instance;
}

void report(benchmark::State& state, std::vector<double> times)
{
    if (times.empty()) return;
    std::sort(times.begin(), times.end());
    state.counters["median_ms"] = times[times.size() / 2];
    state.counters["p99_ms"] = times[std::min(times.size() - 1, times.size() * 99 / 100)];
}

void BM_ScanToLinePainted(benchmark::State& state)
{
    Setup& s = setup();
    std::vector<double> times;
    for (auto _ : state) {
        if (s.controller->state().lines.size() >= 20) {
            state.PauseTiming();
            s.controller->startNewSale();
            QCoreApplication::processEvents();
            state.ResumeTiming();
        }
        const double ms = s.scanOne();
        times.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
    }
    report(state, times);
}

void BM_HundredthLinePainted(benchmark::State& state)
{
    Setup& s = setup();
    std::vector<double> times;
    for (auto _ : state) {
        state.PauseTiming();
        s.controller->startNewSale();
        QCoreApplication::processEvents();
        while (s.controller->state().lines.size() < 99)
            s.scanOne();
        state.ResumeTiming();
        const double ms = s.scanOne();
        times.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
    }
    report(state, times);
}

} // namespace

BENCHMARK(BM_ScanToLinePainted)->UseManualTime()->Iterations(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HundredthLinePainted)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int result = bench::runWithRatios(argc, argv, {});
    setupHolder().reset();
    return result;
}
