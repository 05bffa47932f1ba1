// The print barcodes page driven offscreen through its controls, over a stand-in store and printer.

#include "barcode_page_fakes.h"
#include "features/barcodes/view/print_barcodes_page.h"
#include "l10n/app_translations.h"
#include "ui/dialogs/supervisor_code_dialog.h"
#include "ui/widgets/status_notice.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>

using namespace valtora;
using namespace valtora::test;

namespace {

// Operates the real page, with its controller behind it, by typing, clicking and pressing Return,
// and reads the result from the widgets, the queue and the fakes. Controls are found by object
// name, so those names are part of what these tests rely on. A test prepares the store and
// printer, opens the page, which then loads its settings, scans products and prints through the
// supervisor dialog. The work is asynchronous, so the helpers wait for the page to stop being busy
// before the test looks at the outcome.
const QString linenEan = QStringLiteral("6001000000011");
const QString chinoEan = QStringLiteral("6001000000028");

// The page is made in open() and not in the constructor, so a test can first add products, hold
// the settings or set a failure. It is declared after the store and printer and is therefore
// destroyed before them.
struct PageFixture {
    FakeBarcodeRepository repository;
    RecordingLabelPrinter printer;
    std::unique_ptr<PrintBarcodesPage> page;

    PageFixture()
    {
        repository.products.insert(linenEan, sampleProduct(1, linenEan, QStringLiteral("Linen shirt")));
        repository.products.insert(chinoEan, detailedProduct());
    }

    // With waitForSettings false the call returns while the page is still loading, for tests that
    // hold the settings. Waiting there would only run into the timeout.
    void open(bool waitForSettings = true)
    {
        page =
            std::make_unique<PrintBarcodesPage>(std::make_unique<PrintBarcodesController>(PrintBarcodesControllerParts{
                repository, printer, TerminalRegistration{20, 10, QStringLiteral("Main Street"), 2}}));
        page->resize(1000, 900);
        page->show();
        page->activateWindow();
        // Keyboard focus needs an active window, and the check that the EAN field has focus after
        // a scan depends on it. qFatal ends the run here, since a return would let the test go on
        // with a page that can't have focus.
        if (!QTest::qWaitForWindowActive(page.get())) qFatal("the page did not become the active window");
        if (waitForSettings) QTRY_VERIFY(!page->isBusy());
    }

    // Stops the run on a missing name, so callers can use the result without a null check. With T
    // as QWidget it finds a control of whatever kind by its name alone.
    template <typename T>
    T* find(const QString& key)
    {
        auto* widget = page->findChild<T*>(key);
        if (!widget) qFatal("no control %s", qPrintable(key));
        return widget;
    }
    QLineEdit* field(const QString& key) { return find<QLineEdit>(key); }
    void click(const QString& key) { QTest::mouseClick(find<QPushButton>(key), Qt::LeftButton); }

    // Enters an EAN the way a scanner does, ending with Return. setText replaces what a failed
    // scan left in the field. The wait ends on a refusal as well as on a success, so the caller
    // has to check which it was.
    void scan(const QString& ean)
    {
        // The local variable hides the method of the same name, hence the call through this.
        QLineEdit* field = this->field(QStringLiteral("barcode_ean"));
        field->setText(ean);
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_VERIFY(!page->isBusy());
    }

    QString error()
    {
        auto* notice = find<StatusNotice>(QStringLiteral("barcode_error"));
        // A hidden notice counts as no message, even if it still holds the text of an earlier one.
        return notice->isVisible() ? notice->message() : QString();
    }
    QString success()
    {
        auto* notice = find<StatusNotice>(QStringLiteral("barcode_success"));
        return notice->isVisible() ? notice->message() : QString();
    }

    // Null while the page has no dialog, which some tests rely on. Others have to wait for it
    // before using it.
    SupervisorCodeDialog* dialog() { return page->findChild<SupervisorCodeDialog*>(); }

    // Prints and answers the supervisor dialog with `code`.
    void printWith(const QString& code)
    {
        click(QStringLiteral("barcode_print"));
        // The null check has to come first, because the condition is polled and the dialog may not
        // exist at the first tries.
        QTRY_VERIFY(dialog() && dialog()->isVisible());
        auto* codeField = dialog()->findChild<QLineEdit*>(QStringLiteral("barcode_authorisation_code"));
        codeField->setText(code);
        QTest::mouseClick(dialog()->findChild<QPushButton*>(QStringLiteral("barcode_authorisation_confirm")),
                          Qt::LeftButton);
        // Covers the whole print, from the confirmed code to the answer of the store and printer.
        // It ends the same way for a success and a failure.
        QTRY_VERIFY(!page->isBusy());
    }

    // The copies field of a product: typed over as a person would.
    void typeCopies(qint64 id, const QString& text)
    {
        QLineEdit* copies = field(QStringLiteral("barcode_copies_%1").arg(id));
        copies->selectAll();
        // Empties the field even when no text follows, which is how the row with empty copies is
        // made. The digits then arrive one at a time, so 500 passes through 5 and 50.
        QTest::keyClick(copies, Qt::Key_Backspace);
        QTest::keyClicks(copies, text);
    }
};

// The controls that have to be disabled until the settings are there. A new input on the page
// belongs in this list to be covered.
const QStringList pageControls = {
    QStringLiteral("barcode_printer"), QStringLiteral("barcode_width"), QStringLiteral("barcode_height"),
    QStringLiteral("barcode_columns"), QStringLiteral("barcode_gap"),   QStringLiteral("barcode_ean"),
    QStringLiteral("barcode_price_mode"), QStringLiteral("barcode_add"), QStringLiteral("barcode_print"),
    QStringLiteral("barcode_clear"),
};

} // namespace

class TestPrintBarcodesPage : public QObject {
    Q_OBJECT

private slots:
    // The tests compare English texts, so the language is fixed here and doesn't depend on the
    // machine's locale.
    void initTestCase() { installAppLocalization(QLocale(QStringLiteral("en"))); }

    void everythingWaitsForTheSettings()
    {
        PageFixture f;
        // Has to be set before the page opens, or the settings could arrive before the disabled
        // controls are checked.
        f.repository.holdSettings = true;
        f.open(false);
        QVERIFY(f.page->isBusy());
        for (const QString& key : pageControls)
            QVERIFY2(!f.find<QWidget>(key)->isEnabled(), qPrintable(key + QStringLiteral(" is enabled while loading")));
        QVERIFY(f.find<QWidget>(QStringLiteral("barcode_progress"))->isVisible());

        emit f.repository.gate.opened();
        QTRY_VERIFY(!f.page->isBusy());
        QCOMPARE(f.field(QStringLiteral("barcode_printer"))->text(), QStringLiteral("Zebra ZD421"));
        // Loaded sizes are shown with one decimal, while the page's own defaults read "55", "30"
        // and "2". The text therefore tells whether the settings really arrived.
        QCOMPARE(f.field(QStringLiteral("barcode_width"))->text(), QStringLiteral("55.0"));
        QCOMPARE(f.field(QStringLiteral("barcode_height"))->text(), QStringLiteral("30.0"));
        QCOMPARE(f.field(QStringLiteral("barcode_gap"))->text(), QStringLiteral("2.0"));
        QCOMPARE(f.find<QComboBox>(QStringLiteral("barcode_columns"))->currentText(), QStringLiteral("1"));
        QVERIFY(f.field(QStringLiteral("barcode_ean"))->isEnabled());
        // Nothing queued yet: nothing to print or clear.
        QVERIFY(!f.find<QWidget>(QStringLiteral("barcode_print"))->isEnabled());
        QVERIFY(!f.find<QWidget>(QStringLiteral("barcode_progress"))->isVisible());
    }

    // A terminal without settings must leave a usable page: the message appears, the printer name
    // is empty, and the sizes are the page's defaults, recognisable by the missing decimal.
    void aMissingTerminalShowsItsTextAndKeepsTheDefaults()
    {
        PageFixture f;
        f.repository.settingsFailure = BarcodeFailure::unavailable;
        f.open();
        QCOMPARE(f.error(), PrintBarcodesPage::tr(
                                "Local barcode data is unavailable. Sync products and terminal settings, then try again."));
        QCOMPARE(f.field(QStringLiteral("barcode_printer"))->text(), QString());
        QCOMPARE(f.field(QStringLiteral("barcode_width"))->text(), QStringLiteral("55"));
        QCOMPARE(f.field(QStringLiteral("barcode_height"))->text(), QStringLiteral("30"));
        QCOMPARE(f.field(QStringLiteral("barcode_gap"))->text(), QStringLiteral("2"));
    }

    void rescansCountCopiesUpTo500()
    {
        PageFixture f;
        f.open();
        for (int i = 0; i < 3; ++i)
            f.scan(linenEan);
        QCOMPARE(f.page->queue().size(), 1);
        QCOMPARE(f.page->queue().first().copies, 3);
        QCOMPARE(f.field(QStringLiteral("barcode_copies_1"))->text(), QStringLiteral("3"));
        // A good scan empties the field and leaves the focus in it, so the next scan needs no
        // click.
        QCOMPARE(f.field(QStringLiteral("barcode_ean"))->text(), QString());
        QVERIFY(f.field(QStringLiteral("barcode_ean"))->hasFocus());

        // The queue follows the typing itself: the count is 500 in the next line without Return or
        // a change of focus.
        f.typeCopies(1, QStringLiteral("500"));
        QCOMPARE(f.page->queue().first().copies, 500);
        // One more scan would make 501. The count stays at 500, both in the queue and in the
        // field.
        f.scan(linenEan);
        QCOMPARE(f.page->queue().first().copies, 500);
        QCOMPARE(f.field(QStringLiteral("barcode_copies_1"))->text(), QStringLiteral("500"));

        f.scan(chinoEan);
        QCOMPARE(f.page->queue().size(), 2);
        QCOMPARE(f.page->queue().at(1).copies, 1);
    }

    void failedAddsKeepTheirText_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << QString() << "Enter a valid Code 128 barcode: 1–80 printable ASCII characters.";
        QTest::newRow("unknown") << QStringLiteral("999")
                                 << "Product not found locally or no longer available. Check the EAN or sync products.";
    }

    void failedAddsKeepTheirText()
    {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        PageFixture f;
        f.open();
        f.scan(typed);
        QCOMPARE(f.error(), message);
        // The refused text stays so that it can be corrected, unlike after a good scan, which
        // clears the field.
        QCOMPARE(f.field(QStringLiteral("barcode_ean"))->text(), typed);
        QVERIFY(f.page->queue().isEmpty());
    }

    void checksComeBeforeTheDialog_data()
    {
        QTest::addColumn<QString>("width");
        QTest::addColumn<QString>("copies");
        QTest::addColumn<QString>("message");
        const QString settings = QStringLiteral(
            "Use width 20–110 mm, height 15–150 mm, 1–4 columns and gap 0–10 mm. Total roll width must not exceed 300 mm.");
        const QString queue =
            QStringLiteral("Use 1–500 whole copies per product, up to 1,000 products and 10,000 labels per job.");
        // A comma is not taken as a decimal sign. The text is refused as a whole and not read as
        // 55.
        QTest::newRow("decimal comma") << QStringLiteral("55,5") << QStringLiteral("1") << settings;
        QTest::newRow("empty width") << QString() << QStringLiteral("1") << settings;
        // The width is good here, spaces included. Settings are checked before the queue, so the
        // queue's message shows that " 55.5 " was read as a number.
        QTest::newRow("0 copies") << QStringLiteral(" 55.5 ") << QStringLiteral("0") << queue;
        // An empty field counts as a bad number of copies and does not fall back to the earlier
        // count of 1.
        QTest::newRow("empty copies") << QStringLiteral("55") << QString() << queue;
        QTest::newRow("501 copies") << QStringLiteral("55") << QStringLiteral("501") << queue;
    }

    void checksComeBeforeTheDialog()
    {
        QFETCH(QString, width);
        QFETCH(QString, copies);
        QFETCH(QString, message);
        PageFixture f;
        f.open();
        f.scan(linenEan);
        f.field(QStringLiteral("barcode_width"))->setText(width);
        f.typeCopies(1, copies);
        f.click(QStringLiteral("barcode_print"));
        QCOMPARE(f.error(), message);
        // The refusal comes before a supervisor is asked, so no dialog may exist, not even a
        // hidden one.
        QVERIFY(!f.dialog());
        QVERIFY(!f.page->isBusy());
        QVERIFY(f.repository.prepared.isEmpty());
    }

    void aCancelledDialogSaysNothing()
    {
        PageFixture f;
        f.open();
        f.scan(linenEan);
        f.click(QStringLiteral("barcode_print"));
        QTRY_VERIFY(f.dialog() && f.dialog()->isVisible());
        QVERIFY(f.page->isBusy());
        // The page is busy because it waits for a person, not for work, so it shows no progress.
        QVERIFY(!f.find<QWidget>(QStringLiteral("barcode_progress"))->isVisible());
        QTest::mouseClick(f.dialog()->findChild<QPushButton*>(QStringLiteral("barcode_authorisation_cancel")),
                          Qt::LeftButton);
        // The dialog's answer reaches the page through the event loop, so the end of the wait is
        // polled for.
        QTRY_VERIFY(!f.page->isBusy());
        QCOMPARE(f.error(), QString());
        QCOMPARE(f.success(), QString());
        QCOMPARE(f.page->queue().size(), 1);
        QVERIFY(f.repository.prepared.isEmpty());
        QVERIFY(f.find<QWidget>(QStringLiteral("barcode_print"))->isEnabled());
    }

    void aBlankCodeIsRefusedInTheDialog()
    {
        PageFixture f;
        f.open();
        f.scan(linenEan);
        f.click(QStringLiteral("barcode_print"));
        QTRY_VERIFY(f.dialog() && f.dialog()->isVisible());
        auto* code = f.dialog()->findChild<QLineEdit*>(QStringLiteral("barcode_authorisation_code"));
        code->setText(QStringLiteral("   "));
        // Return confirms the dialog. A code of spaces has to leave it open with its error, and
        // the store must not be asked.
        QTest::keyClick(code, Qt::Key_Return);
        QVERIFY(f.dialog()->isVisible());
        QCOMPARE(f.dialog()->findChild<QLabel*>(QStringLiteral("barcode_authorisation_error"))->text(),
                 PrintBarcodesPage::tr("Enter a valid supervisor authorisation code."));
        // The same dialog accepts a second try. The spaces around the code are cut off, so the
        // store gets "4321", and the single prepared print shows that the blank try never got
        // there.
        code->setText(QStringLiteral(" 4321 "));
        QTest::keyClick(code, Qt::Key_Return);
        QTRY_VERIFY(!f.page->isBusy());
        QCOMPARE(f.repository.prepared.size(), 1);
        QCOMPARE(f.repository.prepared.first().code, QStringLiteral("4321"));
    }

    void aPrintKeepsTheQueueAndCopiesClearOnlyTheSuccess()
    {
        PageFixture f;
        f.open();
        f.scan(linenEan);
        f.scan(chinoEan);
        // Index 0 is the mode that reaches the store as promoOrPrice.
        f.find<QComboBox>(QStringLiteral("barcode_price_mode"))->setCurrentIndex(0);
        // The columns start at 1, so index 1 is two columns.
        f.find<QComboBox>(QStringLiteral("barcode_columns"))->setCurrentIndex(1);
        f.field(QStringLiteral("barcode_printer"))->setText(QStringLiteral("  Shop Zebra "));
        f.printWith(QStringLiteral("4321"));

        QCOMPARE(f.success(), QStringLiteral("The labels were sent to the printer."));
        QCOMPARE(f.error(), QString());
        QCOMPARE(f.repository.prepared.size(), 1);
        const auto& prepared = f.repository.prepared.first();
        QCOMPARE(prepared.mode, BarcodePriceMode::promoOrPrice);
        // Mixes what was changed with what was loaded: the trimmed printer name and 2 columns are
        // from this test, while 55 x 30 mm and the gap of 2 are the loaded values.
        QCOMPARE(prepared.settings, (BarcodeLabelSettings{QStringLiteral("Shop Zebra"), 55, 30, 2, 2}));
        QCOMPARE(prepared.queue.size(), 2);
        QCOMPARE(f.printer.printed.size(), 1);
        // The job name is the page's translated text, which is why the Spanish test below expects
        // another one.
        QCOMPARE(f.printer.printed.first().second, QStringLiteral("Print barcodes"));
        QCOMPARE(f.page->queue().size(), 2);

        // The message spoke of the queue as it was printed, so it goes as soon as the copies
        // differ from that.
        f.typeCopies(1, QStringLiteral("4"));
        QCOMPARE(f.success(), QString());

        // An error stays when the copies change; a removal clears nothing but the success.
        f.repository.prepareFailure = BarcodeFailure::unauthorised;
        f.printWith(QStringLiteral("1111"));
        const QString refused = QStringLiteral("The authoriser code does not have barcode printing permission (PF34).");
        QCOMPARE(f.error(), refused);
        f.typeCopies(1, QStringLiteral("5"));
        QCOMPARE(f.error(), refused);
        // The buttons and fields of a row carry the product id in their names, so this removes
        // detailedProduct whatever its place in the queue.
        f.click(QStringLiteral("barcode_remove_2"));
        QCOMPARE(f.error(), refused);
        QCOMPARE(f.page->queue().size(), 1);

        // Clearing goes further than a removal: it takes the error away as well, and the hint for
        // an empty queue comes back.
        f.click(QStringLiteral("barcode_clear"));
        QVERIFY(f.page->queue().isEmpty());
        QCOMPARE(f.error(), QString());
        QVERIFY(f.find<QWidget>(QStringLiteral("barcode_queue_hint"))->isVisible());
    }

    void aPrinterFailureIsShown()
    {
        PageFixture f;
        f.open();
        f.scan(linenEan);
        // Set on the printer and not on the store, so the code is accepted and the print fails at
        // its last step.
        f.printer.failure = BarcodeFailure::printing;
        f.printWith(QStringLiteral("4321"));
        QCOMPARE(f.error(), QStringLiteral("The labels could not be printed. Check the printer name, label paper and "
                                           "connection, then try again."));
        QCOMPARE(f.success(), QString());
    }

    // A fault the feature does not name is worded as a plain "try again", and the page, queue kept,
    // prints once the fault is gone.
    void aFaultTheFeatureDoesNotNameIsShownAsTryAgain()
    {
        PageFixture f;
        f.open();
        f.scan(linenEan);
        f.printer.fault = true;
        f.printWith(QStringLiteral("4321"));
        QCOMPARE(f.error(), QStringLiteral("Could not prepare barcode labels. Try again."));
        QCOMPARE(f.success(), QString());
        QVERIFY(!f.page->isBusy());
        QCOMPARE(f.page->queue().size(), 1);

        // Only the printer is put right. Neither the page nor its queue is touched, so the second
        // print shows that the fault left nothing behind that blocks it.
        f.printer.fault = false;
        f.printWith(QStringLiteral("4321"));
        QCOMPARE(f.error(), QString());
        QCOMPARE(f.printer.printed.size(), 1);
    }

    void descriptionsAreShownAsPlainText()
    {
        PageFixture f;
        // A QLabel guesses its format by default and would show this description as bold text
        // without its tags. Product texts come from data and have to appear letter by letter.
        f.repository.products.insert(QStringLiteral("777"),
                                     sampleProduct(7, QStringLiteral("777"), QStringLiteral("<b>Tee</b> & co")));
        f.open();
        f.scan(QStringLiteral("777"));
        // The row is found by product id, and its label by the complete expected text, tags and
        // ampersand included.
        const auto labels = f.find<QWidget>(QStringLiteral("barcode_row_7"))->findChildren<QLabel*>();
        const auto line = std::find_if(labels.begin(), labels.end(), [](QLabel* label) {
            return label->text() == QStringLiteral("777 — <b>Tee</b> & co");
        });
        QVERIFY(line != labels.end());
        // The text alone proves little, because text() returns the source even of rich text. The
        // format decides how it is drawn.
        QCOMPARE((*line)->textFormat(), Qt::PlainText);
    }

    void theQueueHoldsAThousandProducts()
    {
        PageFixture f;
        // 100 to 1100 inclusive makes 1001 products in the store. The loop after opening stops
        // before 1100 and so queues exactly 1000, leaving one to go over the limit.
        for (int id = 100; id <= 1100; ++id) {
            const QString ean = QString::number(id);
            f.repository.products.insert(ean, sampleProduct(id, ean, QStringLiteral("Product %1").arg(id)));
        }
        f.open();
        for (int id = 100; id < 1100; ++id)
            f.scan(QString::number(id));
        QCOMPARE(f.page->queue().size(), 1000);
        QCOMPARE(f.error(), QString());

        // Known to the store and refused only because it would be entry 1001. The limit is applied
        // on adding, without waiting for a print.
        f.scan(QStringLiteral("1100"));
        QCOMPARE(f.error(), QStringLiteral("Use 1–500 whole copies per product, up to 1,000 products and 10,000 "
                                           "labels per job."));
        QCOMPARE(f.field(QStringLiteral("barcode_ean"))->text(), QStringLiteral("1100"));
        QCOMPARE(f.page->queue().size(), 1000);

        // A product already queued still counts a copy.
        f.scan(QStringLiteral("100"));
        QCOMPARE(f.error(), QString());
        // 100 was scanned first, so it heads the queue. The limit counts products and not scans,
        // so its copies go from 1 to 2.
        QCOMPARE(f.page->queue().first().copies, 2);
    }

    void closingThePageMidwayChangesNothing()
    {
        PageFixture loading;
        loading.repository.holdSettings = true;
        loading.open(false);
        loading.page.reset();
        // Nothing is compared for this half: the late settings only have to find no page without
        // bringing the test down.
        emit loading.repository.gate.opened(); // the settings arrive after the page has gone

        PageFixture authorising;
        authorising.open();
        authorising.scan(linenEan);
        authorising.click(QStringLiteral("barcode_print"));
        QTRY_VERIFY(authorising.dialog() && authorising.dialog()->isVisible());
        // The page is destroyed while its dialog still waits for an answer. That must count
        // neither as a confirmed code nor as a reason to print.
        authorising.page.reset();
        QVERIFY(authorising.repository.prepared.isEmpty());
        QVERIFY(authorising.printer.printed.isEmpty());
    }

    void theSpanishJobName()
    {
        // Comes before the page is built, so that its texts are looked up in Spanish from the
        // start.
        installAppLocalization(QLocale(QStringLiteral("es")));
        {
            PageFixture f;
            f.open();
            f.scan(linenEan);
            f.printWith(QStringLiteral("4321"));
            QCOMPARE(f.printer.printed.size(), 1);
            QCOMPARE(f.printer.printed.first().second, QStringLiteral("Imprimir códigos de barras"));
            QCOMPARE(f.success(), QStringLiteral("Las etiquetas se enviaron a la impresora."));
        }
        // The language belongs to the whole process, so English is put back for tests that run
        // afterwards. The block above ends first, so the Spanish page is gone by then.
        installAppLocalization(QLocale(QStringLiteral("en")));
    }
};

QTEST_MAIN(TestPrintBarcodesPage)
#include "tst_print_barcodes_page.moc"
