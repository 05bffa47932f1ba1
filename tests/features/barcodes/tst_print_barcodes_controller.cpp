// The print barcodes controller over the stand-in store and printer: the state it publishes after
// each step, and what reaches the store and the printer.

#include "barcode_page_fakes.h"
#include "features/barcodes/application/print_barcodes_controller.h"
#include "support/await.h"

#include <QtTest>

#include <limits>
#include <memory>

using namespace valtora;
using namespace valtora::test;

namespace {

// Drives the controller through loading, lookups, changes to the queue and printing, with a fake
// store and a recording printer behind it. The fixture connects to stateChanged before the first
// step, so the tests can compare both the latest state and the list of states published on the
// way. Settings come first, then products are added by EAN. A print takes two calls: checkPrint
// examines the settings and queue and starts the wait for a code, and print then brings the code
// or cancels. Failures are set on the fakes beforehand, and the tests check what state and queue
// remain.
const QString linenEan = QStringLiteral("6001000000011");
// The EAN under which the store holds detailedProduct, whose product id is 2.
const QString chinoEan = QStringLiteral("6001000000028");
// The stand-in store's settings, and settings as a cashier typed them over those.
const BarcodeLabelSettings loadedSettings{QStringLiteral("Zebra ZD421"), 55, 30, 1, 2};
// Differs from loadedSettings in each field, so a comparison shows which of the two reached the
// store, the printer or the state.
const BarcodeLabelSettings typed{QStringLiteral("Shop Zebra"), 50, 25, 2, 3};

// No failure at all in a data table's failure column.
constexpr int noFailure = -1;
// A fault the feature does not name.
constexpr int fault = -2;

// Data columns are plain ints so that one column can hold a BarcodeFailure as well as the two
// marks above. The marks have to be sorted out before the cast, since they are not values of the
// enum. A fault becomes a failure with no BarcodeFailure in it, which differs from having no
// failure.
std::optional<PrintBarcodesFailure> failureOf(int column)
{
    if (column == noFailure) return std::nullopt;
    if (column == fault) return PrintBarcodesFailure{};
    return PrintBarcodesFailure{static_cast<BarcodeFailure>(column)};
}

// The store and printer are declared before the controller that is given them. Members are
// destroyed in reverse order, so the controller goes first and both outlast it. The connection
// captures this, so a fixture has to stay where it was built.
struct ControllerFixture {
    FakeBarcodeRepository repository;
    RecordingLabelPrinter printer;
    std::unique_ptr<PrintBarcodesController> controller;
    QList<PrintBarcodesState> published;

    ControllerFixture()
    {
        repository.products.insert(linenEan, sampleProduct(1, linenEan, QStringLiteral("Linen shirt")));
        repository.products.insert(chinoEan, detailedProduct());
        controller = std::make_unique<PrintBarcodesController>(PrintBarcodesControllerParts{
            repository, printer, TerminalRegistration{20, 10, QStringLiteral("Main Street"), 2}});
        // Each signal appends a copy, which keeps the steps in between that state() no longer
        // shows once an awaited call has ended.
        QObject::connect(controller.get(), &PrintBarcodesController::stateChanged,
                         [this](const PrintBarcodesState& state) { published.append(state); });
    }

    const PrintBarcodesState& state() const { return controller->state(); }

    void loaded()
    {
        await(controller->load());
        QVERIFY(!state().busy);
    }
    void add(const QString& ean) { await(controller->add(ean)); }
    // A print is only reached through a passed checkPrint, which puts the controller into its wait
    // for a code. An empty optional as the code stands for a cancelled request.
    void printWith(std::optional<QString> code)
    {
        QVERIFY(controller->checkPrint(typed));
        await(controller->print(std::move(code), BarcodePriceMode::promoOrPrice, QStringLiteral("Print barcodes")));
    }
};

} // namespace

class TestPrintBarcodesController : public QObject {
    Q_OBJECT

private slots:
    void loadingTheSettings_data()
    {
        QTest::addColumn<int>("failure");
        QTest::addRow("loaded") << noFailure;
        QTest::addRow("no terminal") << static_cast<int>(BarcodeFailure::unavailable);
    }

    // The controller is busy until the settings come, and nothing is looked up meanwhile.
    void loadingTheSettings()
    {
        QFETCH(int, failure);
        ControllerFixture f;
        // Has to be set before load, which otherwise gets its settings without waiting for the
        // gate.
        f.repository.holdSettings = true;
        if (failure != noFailure) f.repository.settingsFailure = static_cast<BarcodeFailure>(failure);
        // QCoro tasks start at once, so load runs up to the held settings and control comes back
        // here. The task is kept in order to be awaited after the gate has opened.
        QCoro::Task<> loading = f.controller->load();
        QVERIFY(f.state().busy);
        // Dropped, not put off: the await ends while the settings are still held, and the final
        // state compared below has an empty queue.
        f.add(linenEan);
        QVERIFY(f.published.isEmpty());

        // Has to come before the await, because load can't finish while the gate is shut.
        emit f.repository.gate.opened();
        await(std::move(loading));

        PrintBarcodesState expected;
        expected.busy = false;
        // A refusal keeps no settings: the screen stays with its defaults.
        if (failure == noFailure) expected.settings = loadedSettings;
        expected.failure = failureOf(failure);
        QCOMPARE(f.state(), expected);
        // One state is published for the whole load, whether the settings came or were refused.
        QCOMPARE(f.published, QList<PrintBarcodesState>{expected});
    }

    void refusedLookupsLeaveTheQueue_data()
    {
        QTest::addColumn<QString>("ean");
        QTest::addColumn<int>("failure");
        QTest::addRow("unknown") << QStringLiteral("999") << static_cast<int>(BarcodeFailure::notFound);
        QTest::addRow("empty") << QString() << static_cast<int>(BarcodeFailure::invalidBarcode);
        // Unlike the other two, this product is in the store. Its price of -1 gets it refused
        // after it has been found.
        QTest::addRow("negative price") << QStringLiteral("777") << static_cast<int>(BarcodeFailure::invalidQueue);
    }

    void refusedLookupsLeaveTheQueue()
    {
        QFETCH(QString, ean);
        QFETCH(int, failure);
        ControllerFixture f;
        f.repository.products.insert(QStringLiteral("777"),
                                     sampleProduct(7, QStringLiteral("777"), QStringLiteral("Belt"), "-1"));
        f.loaded();
        f.add(linenEan);
        const QList<BarcodeQueueEntry> queue = f.state().queue;
        // Drops the states of the load and the first add, so the two counted below belong to the
        // refused lookup alone.
        f.published.clear();

        f.add(ean);
        // First the lookup runs with its EAN, then it ends refused.
        QCOMPARE(f.published.size(), 2);
        // For the empty row this is an optional that holds an empty string, which is not the same
        // as no lookup. Even an empty EAN is published as a running lookup before it is refused.
        QCOMPARE(f.published.first().lookingUp, std::optional<QString>(ean));
        QVERIFY(f.published.first().busy);
        QCOMPARE(f.state().failure, failureOf(failure));
        QCOMPARE(f.state().lookingUp, std::nullopt);
        QVERIFY(!f.state().busy);
        QCOMPARE(f.state().queue, queue);
    }

    // One long path through the controller: refused and good lookups, a rescan, a change of
    // copies, a removal, the print, and the changes after it. The refusals in between show that a
    // failure neither alters the queue nor blocks the next step.
    void aQueueIsBuiltAndPrinted()
    {
        ControllerFixture f;
        f.loaded();
        f.add(QStringLiteral("999")); // a refusal first, cleared by the next step
        f.add(linenEan);
        // A second add of the same product raises its copies to 2 and makes no second entry.
        f.add(linenEan);
        f.add(chinoEan);
        QCOMPARE(f.state().failure, std::nullopt);
        // Copies are set by product id, not by position in the queue: 2 is the id of
        // detailedProduct.
        f.controller->setCopies(2, 4);
        f.add(QStringLiteral("6001000000035"));
        QCOMPARE(f.state().failure, PrintBarcodesFailure{BarcodeFailure::notFound});
        f.repository.products.insert(QStringLiteral("333"),
                                     sampleProduct(3, QStringLiteral("333"), QStringLiteral("Tee")));
        f.add(QStringLiteral("333"));
        f.controller->remove(3);
        const QList<BarcodeQueueEntry> queue{
            {sampleProduct(1, linenEan, QStringLiteral("Linen shirt")), 2},
            {detailedProduct(), 4},
        };
        QCOMPARE(f.state().queue, queue);

        QVERIFY(f.controller->checkPrint(typed));
        QVERIFY(f.state().busy);
        QCOMPARE(f.state().awaitingCode, std::optional<BarcodeLabelSettings>(typed));
        // The passed check alone sends nothing to the store. That waits until print brings the
        // code.
        QVERIFY(f.repository.prepared.isEmpty());
        await(f.controller->print(QStringLiteral("4321"), BarcodePriceMode::promoOrPrice, QStringLiteral("Labels")));

        QCOMPARE(f.repository.prepared.size(), 1);
        const auto& prepared = f.repository.prepared.first();
        QCOMPARE(prepared.code, QStringLiteral("4321"));
        QCOMPARE(prepared.queue, queue);
        QCOMPARE(prepared.mode, BarcodePriceMode::promoOrPrice);
        QCOMPARE(prepared.settings, typed);
        QCOMPARE(f.printer.printed.size(), 1);
        QCOMPARE(f.printer.printed.first().first, (BarcodePrintJob{typed, queue}));
        QCOMPARE(f.printer.printed.first().second, QStringLiteral("Labels"));

        // The state still has the loaded settings after the print. The typed ones travel with the
        // job and do not replace them.
        PrintBarcodesState expected;
        expected.settings = loadedSettings;
        expected.queue = queue;
        expected.busy = false;
        expected.printed = true;
        QCOMPARE(f.state(), expected);

        // A change of copies takes the word of the print away; clearing empties the queue.
        f.controller->setCopies(1, 3);
        QVERIFY(!f.state().printed);
        f.controller->clear();
        QVERIFY(f.state().queue.isEmpty());
        // The settings are the ones that passed before, so it is the emptied queue that is
        // refused.
        QVERIFY(!f.controller->checkPrint(typed));
    }

    // A print can fail at the store, before the printer is involved, or at the printer, by a named
    // refusal or by a fault without a name. The last column is the failure the state should show.
    void aFailedPrintKeepsTheQueue_data()
    {
        QTest::addColumn<int>("prepareFailure");
        QTest::addColumn<int>("printerFailure");
        QTest::addColumn<int>("failure");
        QTest::addRow("code without the permission") << static_cast<int>(BarcodeFailure::unauthorised) << noFailure
                                                     << static_cast<int>(BarcodeFailure::unauthorised);
        QTest::addRow("printer refused") << noFailure << static_cast<int>(BarcodeFailure::printing)
                                         << static_cast<int>(BarcodeFailure::printing);
        QTest::addRow("spooler gone") << noFailure << fault << fault;
    }

    void aFailedPrintKeepsTheQueue()
    {
        QFETCH(int, prepareFailure);
        QFETCH(int, printerFailure);
        QFETCH(int, failure);
        ControllerFixture f;
        f.loaded();
        f.add(linenEan);
        f.add(chinoEan);
        const QList<BarcodeQueueEntry> queue = f.state().queue;
        if (prepareFailure != noFailure) f.repository.prepareFailure = static_cast<BarcodeFailure>(prepareFailure);
        if (printerFailure == fault)
            f.printer.fault = true;
        else if (printerFailure != noFailure)
            f.printer.failure = static_cast<BarcodeFailure>(printerFailure);
        f.printWith(QStringLiteral("4321"));

        QCOMPARE(f.state().failure, failureOf(failure));
        QVERIFY(!f.state().printed);
        QVERIFY(!f.state().busy);
        // The wait for a code has to end on a failure too, or the second print below could not
        // start from a fresh check.
        QCOMPARE(f.state().awaitingCode, std::nullopt);
        QCOMPARE(f.state().queue, queue);
        QVERIFY(f.printer.printed.isEmpty());

        // Once the cause is gone, the same queue prints.
        f.repository.prepareFailure.reset();
        f.printer.failure.reset();
        f.printer.fault = false;
        f.printWith(QStringLiteral("4321"));
        QCOMPARE(f.state().failure, std::nullopt);
        QVERIFY(f.state().printed);
        // A count of 1 after two attempts: the recording printer lists only the job that went
        // through.
        QCOMPARE(f.printer.printed.size(), 1);
        QCOMPARE(f.printer.printed.first().first.entries, queue);
    }

    void checksComeBeforeTheCode_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("copies");
        QTest::addColumn<int>("failure");
        QTest::addRow("width no number") << std::numeric_limits<double>::quiet_NaN() << 1
                                         << static_cast<int>(BarcodeFailure::invalidSettings);
        // The count goes in through setCopies first, and the refusal is looked for after
        // checkPrint, which holds it against the range of 1 to 500.
        QTest::addRow("0 copies") << 55.0 << 0 << static_cast<int>(BarcodeFailure::invalidQueue);
        QTest::addRow("501 copies") << 55.0 << 501 << static_cast<int>(BarcodeFailure::invalidQueue);
        QTest::addRow("cancelled") << 55.0 << 1 << noFailure;
    }

    // A refused check asks for no code; a cancelled code says nothing. Either way nothing reaches
    // the store and everything is kept.
    void checksComeBeforeTheCode()
    {
        QFETCH(double, width);
        QFETCH(int, copies);
        QFETCH(int, failure);
        ControllerFixture f;
        f.loaded();
        f.add(linenEan);
        f.controller->setCopies(1, copies);
        BarcodeLabelSettings settings = typed;
        // The rest of the settings stay valid, so a refused width is the width's own doing.
        settings.widthMm = width;
        const bool asked = f.controller->checkPrint(settings);
        QCOMPARE(asked, failure == noFailure);
        // print is called only after a passed check. The empty code is what a cancelled dialog
        // hands over, and it has to end the busy state without a failure.
        if (asked) await(f.controller->print(std::nullopt, BarcodePriceMode::price, QStringLiteral("Labels")));

        QCOMPARE(f.state().failure, failureOf(failure));
        QVERIFY(!f.state().printed);
        QVERIFY(!f.state().busy);
        QCOMPARE(f.state().awaitingCode, std::nullopt);
        QCOMPARE(f.state().queue.size(), 1);
        QVERIFY(f.repository.prepared.isEmpty());
    }

    // Settings that arrive after the controller has gone, or a lookup after it was closed, change
    // nothing.
    void aControllerGoneMidwayChangesNothing()
    {
        ControllerFixture f;
        f.repository.holdSettings = true;
        QCoro::Task<> loading = f.controller->load();
        // Destroyed while load is suspended on the gate. The task outlives its controller, so when
        // it resumes it must not touch the controller, yet it must still finish or the await below
        // would not return.
        f.controller.reset();
        emit f.repository.gate.opened();
        await(std::move(loading));
        QVERIFY(f.published.isEmpty());

        ControllerFixture closed;
        closed.loaded();
        closed.controller->close();
        closed.add(linenEan);
        QVERIFY(closed.state().queue.isEmpty());
        // The one state is from the load. Neither close nor the add after it publishes anything.
        QCOMPARE(closed.published.size(), 1);
    }
};

QTEST_MAIN(TestPrintBarcodesController)
#include "tst_print_barcodes_controller.moc"
