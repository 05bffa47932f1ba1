// Post and print: on the sale screen's terminal-sized file (1,000,000 products), a 20-line sale
// paid part on the card terminal (card-terminal-sim on loopback) and the rest in cash with change;
// timed from the click on the payment dialog's Complete sale to the posted dialog shown and the
// receipt rendered and handed to the print service (a recording one, in place of the printing
// system). The lines and tenders are entered untimed before each click.
//
// The baseline: the bare inserts of the same rows (the header, lines and tenders our post wrote,
// read back, inserted again under new numbers in one transaction) plus the bare rendering of the
// same receipt document to PDF.

#include "bench_sales_catalogue.h"
#include "bench_support.h"
#include "bench_till.h"
#include "bench_till_screen.h"

#include "card_terminal_sim.h"
#include "core/database/sqlite.h"
#include "support/doubles/recording_print_service.h"
#include "core/printing/slip_print_job.h"
#include "money/data/card_terminal/kavo_card_payment_terminal.h"
#include "features/sales/data/receipts/native_pdf_receipt_printer.h"
#include "features/sales/data/receipts/receipt_pdf_builder.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace valtora;

namespace valtora::bench {

namespace {

// Products in the catalogue file and the modulus of the product walk in prepareSale, so each
// number it yields lies in 1 to 1,000,000.
constexpr int productCount = 1'000'000;
constexpr int saleLines = 20;
const char* const printerName = "Receipts";
// Each table here must have an invoice_no column, since completeSale selects the posted rows by
// it. The order is also the insert order of bareInserts: the header goes in before its lines and
// tenders.
const std::vector<std::string> postedTables = {"invoice_header", "invoice_detail", "invoice_payment"};

// Keeps the document of the last receipt, then prints it as the terminal does.
class KeepingReceiptPrinter final : public NativeReceiptPrinter {
public:
    // Holds the inner printer by reference, so that printer must outlive this one; PostSetup
    // declares it earlier for that reason.
    explicit KeepingReceiptPrinter(NativeReceiptPrinter& inner) : inner_(inner) {}

    QCoro::Task<void> printReceipt(ReceiptDocument document, ConfirmNextReceipt confirm) override
    {
        // Copied before the move below, which would leave nothing to keep. The copy is made before
        // printing starts, so it is there whatever the print then does.
        last = document;
        co_await inner_.printReceipt(std::move(document), std::move(confirm));
    }

    std::optional<ReceiptDocument> last;

private:
    NativeReceiptPrinter& inner_;
};

// Finds a shown window by object name, first among the top-level widgets and then among their
// descendants. The isWindow check passes over an embedded widget of the same name. Answers null
// when there is none yet, which lets waitUntil poll it.
QWidget* visibleWindow(const QString& name)
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->objectName() == name && top->isVisible()) return top;
        for (QWidget* child : top->findChildren<QWidget*>(name))
            if (child->isVisible() && child->isWindow()) return child;
    }
    return nullptr;
}

// Polls the condition between short passes of the event loop. A condition that already holds
// returns at once without handling any event; one that fails for more than 30 s throws with the
// given text. The passes do not sleep for new events, so a timed wait gains little from the
// polling itself.
template <typename Condition> void waitUntil(Condition condition, const char* what)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > 30000) throw std::runtime_error(std::string("timed out waiting for ") + what);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

// All that one till needs, kept across the iterations of both benchmarks. Members are destroyed in
// reverse order, so each user goes before what it refers to: the keeping printer before the PDF
// printer, the terminal client before its simulator.
struct PostSetup {
    QString path;
    std::unique_ptr<OperationalDatabase> database;
    std::unique_ptr<CardTerminalSim> terminalSim;
    std::unique_ptr<KavoCardPaymentTerminal> terminal;
    // Shared because the slip print job gets it too, while completeSale reads its job list to see
    // a receipt arrive.
    std::shared_ptr<RecordingPrintService> printService = std::make_shared<RecordingPrintService>();
    std::unique_ptr<NativePdfReceiptPrinter> printer;
    std::unique_ptr<KeepingReceiptPrinter> keeping;
    std::unique_ptr<TillScreen> screen;
    LocalPayType card;
    LocalPayType cash;
    // Runs on from sale to sale, so a later sale scans other products than the ones before it.
    int next = 1;
    // What the first post wrote, table by table, for the bare inserts.
    std::vector<std::pair<std::string, std::vector<sqlite::Row>>> postedRows;
    int bareRound = 0;

    PostSetup()
    {
        const QString fixture = ensureSalesCatalogue(
            {QStringLiteral("sale-screen-1m.sqlite3"), "sale-screen-fixture-1", "sale screen", productCount, false});
        // The run works on a copy because it writes sales, and the fixture must stay as built for
        // later runs. The process id in the name keeps two runs at once apart.
        path = QDir(benchFolder()).filePath(
            QStringLiteral("till-post-run-%1.sqlite3").arg(QCoreApplication::applicationPid()));
        // QFile::copy does not overwrite, so a file left under this name has to go first.
        removeDatabase(path);
        if (!QFile::copy(fixture, path)) throw std::runtime_error("could not copy the fixture");
        database = OperationalDatabaseFactory(path).open();
        auto& db = database->connection();
        db.exec("INSERT INTO device_type (id, code, description) VALUES (1, 'PAYTERM', 'Payment terminal');"
                "INSERT INTO device (id, code, description, device_type_id) VALUES (1, 'KAVO1', 'Card terminal', 1);"
                "INSERT INTO terminal_device (id, branch_terminal_id, device_id, ip_address) VALUES "
                "(1, 20, 1, '127.0.0.1');");
        // The terminal's slip printer and the print service's only entry carry the same name, so
        // the receipt finds its printer.
        db.execute("UPDATE branch_terminal SET slip_printer = ? WHERE id = 20", {printerName});
        printService->printers = {PrinterEntry{QString::fromLatin1(printerName), true, true}};

        terminalSim = std::make_unique<CardTerminalSim>();
        // Port 0 leaves the choice of a free port to the system; the client below asks the
        // simulator which one it got.
        if (!terminalSim->listen(0)) throw std::runtime_error("card-terminal-sim could not listen");
        terminal = std::make_unique<KavoCardPaymentTerminal>(terminalSim->port(), std::chrono::milliseconds(5000),
                                                             std::chrono::milliseconds(30000));
        // A receipt passes from the controller to the keeping printer, on to the PDF printer, and
        // through the slip print job to the recording service.
        printer = std::make_unique<NativePdfReceiptPrinter>(makeSlipPrintJob(printService));
        keeping = std::make_unique<KeepingReceiptPrinter>(*printer);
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
        screen = std::make_unique<TillScreen>(TillScreenParts{
            *database, *terminal, *keeping, registration,
            LocalEmployee{1, QStringLiteral("cara"), QStringLiteral("Cara Cashier")}, shift});
        bool haveCard = false;
        bool haveCash = false;
        // Takes the first card and the first cash tender on offer, as copies, so they stay valid
        // while the controller's state changes.
        for (const LocalPayType& payType : screen->controller().state().payTypes) {
            if (payType.isCard() && !haveCard) card = payType, haveCard = true;
            if (payType.isCash && !haveCash) cash = payType, haveCash = true;
        }
        if (!haveCard || !haveCash) throw std::runtime_error("the terminal offers no card or no cash tender");
    }

    ~PostSetup()
    {
        // The screen uses the database by reference and closes its controller on the way out, so
        // it goes first. The file is removed only after the connection is closed.
        screen.reset();
        database->close();
        removeDatabase(path);
    }

    // The sale up to the payment dialog with both tenders in it; answers the Complete sale button.
    QAbstractButton* prepareSale()
    {
        LocalSalesController& controller = screen->controller();
        controller.startNewSale();
        QCoreApplication::processEvents();
        // 7919 shares no factor with 1,000,000, so the products do not repeat within a million
        // scans. Scan 1 gives product 7920; scan 127 gives 1,005,713, which wraps to product 5714.
        // Each scan returns only once its line is painted, so the total below covers all 20 lines.
        for (int i = 0; i < saleLines; ++i)
            screen->scan(QString::fromStdString(eanOf(1 + (next++ * 7919) % productCount)));
        const Decimal total = controller.state().total();
        const Decimal cardPart = Decimal::fromInt(100);
        runToEnd(controller.addPayment(cardPart, CardCaptureMode::terminal, card, QString()));
        if (controller.state().payments.size() != 1 || !controller.state().payments[0].cardEvidence)
            throw std::runtime_error("the card terminal did not approve the card tender");
        // The cash covers the rest, rounded to a whole amount, plus 20, so there is change to
        // give. With a total of 1234.56 the rest is 1134.56, the cash 1135 + 20 = 1155 and the
        // change 20.44. Rounding down takes off at most half a unit, so the cash still suffices.
        runToEnd(controller.addPayment((total - cardPart).roundedHalfAwayFromZero(0) + Decimal::fromInt(20),
                                       std::nullopt, cash, QString()));
        if (controller.state().payments.size() != 2) throw std::runtime_error("the cash tender was not taken");
        screen->window().findChild<QAbstractButton*>(QStringLiteral("sales_open_payments"))->click();
        QWidget* collection = nullptr;
        waitUntil([&] { return (collection = visibleWindow(QStringLiteral("payment_collection_dialog"))) != nullptr; },
                  "the payment dialog");
        auto* complete = collection->findChild<QAbstractButton*>(QStringLiteral("payment_complete_sale"));
        if (!complete) throw std::runtime_error("no Complete sale button");
        // A disabled button ignores mouse clicks, so the timed click must not come before this.
        waitUntil([&] { return complete->isEnabled(); }, "Complete sale to be enabled");
        return complete;
    }

    // Clicks Complete sale and waits for the posted dialog and the receipt's print job; answers
    // the milliseconds.
    double completeSale(QAbstractButton* complete)
    {
        // The spy and the job count are set up before the click, so nothing that happens during
        // the click is missed. Jobs pile up over the sales: with 3 recorded so far, the wait is
        // for a fourth.
        QSignalSpy posted(&screen->workspace(), &SalesWorkspace::postedDialogOpened);
        const qsizetype jobs = printService->jobs.size();
        QElapsedTimer clock;
        clock.start();
        QTest::mouseClick(complete, Qt::LeftButton);
        waitUntil([&] { return posted.size() == 1 && printService->jobs.size() > jobs; },
                  "the posted dialog and the receipt");
        // Read before the checks and queries below, which therefore stay out of the measure.
        const double ms = clock.nsecsElapsed() / 1e6;
        if (screen->controller().state().receiptPrintFailed) throw std::runtime_error("the receipt failed to print");
        // A copy, since the posted sale leaves the state once the next sale begins.
        const QString number = screen->controller().state().posted->number;
        // Only the first sale is read back; every bare round copies those same rows.
        if (postedRows.empty()) {
            for (const std::string& table : postedTables)
                postedRows.emplace_back(table, database->connection().query(
                                                   "SELECT * FROM " + table + " WHERE invoice_no = ?",
                                                   {number.toStdString()}));
        }
        // The signal's first argument is the dialog. Its new sale button ends this sale, and the
        // wait below keeps the next prepareSale from starting while the old one is still posted.
        auto* dialog = posted[0][0].value<QWidget*>();
        if (auto* again = dialog ? dialog->findChild<QAbstractButton*>(QStringLiteral("sales_posted_new_sale")) : nullptr)
            again->click();
        waitUntil([&] { return !screen->controller().state().posted; }, "the next sale");
        return ms;
    }

    // The same rows inserted bare, under numbers and GUIDs of this round, in one transaction.
    void bareInserts()
    {
        ++bareRound;
        const std::string suffix = "-bare" + std::to_string(bareRound);
        auto& db = database->connection();
        // One transaction means one commit for all rows, whatever their number.
        db.immediateTransaction([&] {
            for (const auto& [table, rows] : postedRows) {
                for (const sqlite::Row& row : rows) {
                    std::string names;
                    std::string marks;
                    sqlite::Params values;
                    for (std::size_t i = 0; i < row.size(); ++i) {
                        const std::string& name = row.names()[i];
                        // Left out so that the database assigns a fresh id instead of meeting the
                        // one already stored.
                        if (name == "id") continue;
                        // The suffix is the same for all tables in a round, so a header and its
                        // lines still share a number: A1 becomes A1-bare2 in each of them. Nulls,
                        // empty texts and numeric columns are copied unchanged.
                        sqlite::Value value = row.at(i);
                        // Numbers, slip numbers, GUIDs and keys are unique; each round writes its own.
                        if ((name.ends_with("_no") || name.starts_with("guid_") || name == "transaction_uuid") &&
                            value.type() == sqlite::Value::Type::text && !value.text().empty())
                            value = sqlite::Value(*value.toText() + suffix);
                        names += (names.empty() ? "" : ", ") + sqlite::quoteIdentifier(name);
                        marks += marks.empty() ? "?" : ", ?";
                        values.push_back(std::move(value));
                    }
                    // Table and column names cannot be bound as parameters, so they are quoted
                    // into the text; the values are bound.
                    db.execute("INSERT INTO " + sqlite::quoteIdentifier(table) + " (" + names + ") VALUES (" + marks +
                                   ")",
                               values);
                }
            }
        });
    }
};

// A function-local holder instead of a plain static object, so that releasePostFixture can drop
// the widgets before the application ends.
std::unique_ptr<PostSetup>& holder()
{
    static std::unique_ptr<PostSetup> instance;
    return instance;
}

// Builds the till on first use. If the constructor throws, the holder stays empty and the next
// call tries again.
PostSetup& setup()
{
    if (!holder()) holder() = std::make_unique<PostSetup>();
    return *holder();
}

void BM_CompleteSaleToPostedAndPrinted(benchmark::State& state)
{
    PostSetup& s = setup();
    for (auto _ : state) {
        QAbstractButton* complete = s.prepareSale();
        // Only the time completeSale measured counts, turned from milliseconds to seconds: 250 ms
        // is reported as 0.25. Preparing the sale is left out.
        state.SetIterationTime(s.completeSale(complete) / 1000.0);
    }
}

void BM_BareInsertsAndReceiptRendering(benchmark::State& state)
{
    PostSetup& s = setup();
    // Both halves of the baseline come from a sale the other benchmark completed, so running this
    // one alone ends in a skip.
    if (s.postedRows.empty() || !s.keeping->last) {
        state.SkipWithError("no posted sale to copy (run the post first)");
        return;
    }
    const ReceiptDocument document = *s.keeping->last;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        s.bareInserts();
        const QByteArray pdf = ReceiptPdfBuilder::build(document);
        // Taken before the emptiness check; nanoseconds divided by 1e9 give the seconds that
        // manual timing expects.
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
        if (pdf.isEmpty()) {
            state.SkipWithError("the receipt rendered empty");
            break;
        }
    }
}

} // namespace

// Must run while the QApplication exists, because the teardown destroys widgets and turns the
// event loop. Does nothing if the till was never built.
void releasePostFixture()
{
    holder().reset();
}

} // namespace valtora::bench

using namespace valtora::bench;

// Registered ahead of its baseline, which needs the rows and the receipt it leaves behind. Ten
// iterations make ten sales, or 200 scans.
BENCHMARK(BM_CompleteSaleToPostedAndPrinted)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareInsertsAndReceiptRendering)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
