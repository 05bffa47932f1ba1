// The debtor returns screen over its controller and the real workflow against erp-sim: the quantity
// typed once for every ticked line ("1,5" reads as 1.5) and the selected total following it, the
// retry state of a return that waits, the supervisor's release of a return whose refresh keeps
// failing (with the return number in the confirmation), and the Spanish screen.

#include "debtor_return_wire.h"
#include "features/transactions/tender_doubles.h"

#include "features/sales/session/session_fixture.h"
#include "features/transactions/view/debtor_returns_page.h"
#include "l10n/app_translations.h"
#include "support/decimal.h"
#include "support/doubles/fixed_clock.h"
#include "support/keyboard.h"
#include "support/page_fit.h"
#include "ui/format/pos_formatters.h"
#include "ui/widgets/metric_tile.h"
#include "ui/widgets/status_notice.h"

#include "erp-sim/transactions/returns_state.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <deque>

using namespace valtora;
using namespace valtora::test::debtorreturns;

namespace {

// Stands in for the supervisor's code prompt, so that a release can be tested without a modal
// dialog. The page keeps using this same object, so a test queues the answers in codes before it
// clicks release and reads afterwards, in asked, which return numbers the page put to the
// supervisor.
class ScriptedDialogs final : public DebtorReturnDialogs {
public:
    std::deque<std::optional<QString>> codes;
    QStringList asked;
    QCoro::Task<std::optional<QString>> releaseUnrefreshedReturn(QWidget*, QString returnInvoiceNo) override
    {
        asked.append(returnInvoiceNo);
        // Stays empty when nothing is queued, which the page takes as a cancelled prompt; an
        // unexpected prompt therefore releases nothing, though its number is still in asked.
        std::optional<QString> code;
        if (!codes.empty()) {
            code = codes.front();
            codes.pop_front();
        }
        co_return code;
    }
};

// Looks a widget up by object name and by type, at any depth below the page. A miss ends the whole
// run through qFatal: QVERIFY cannot be used in a function that returns a value, and a null
// pointer would only crash in the caller.
template <typename T = QWidget> T* find(QWidget& page, const QString& name)
{
    T* found = page.findChild<T*>(name);
    if (!found) qFatal("no widget %s", qPrintable(name));
    return found;
}

// One debtor returns page over its own wire, journal and doubles. The page is declared last so
// that it is destroyed first, while the dialogs, the journal and the list its callback appends to
// still exist.
struct PageWire {
    DebtorReturnWire wire;
    test::FakeSalesRepository sales;
    test::RecordingReceiptPrinter printer;
    FixedClock clock{QDateTime(QDate(2026, 12, 15), QTime(10, 0), Qt::UTC)};
    test::JournalOnDisk journal;
    ScriptedDialogs dialogs;
    // What the page told its owner about a pending recovery, in order: true when a return starts
    // to wait, false when it is settled.
    QList<bool> reported;
    std::unique_ptr<DebtorReturnsPage> page;

    explicit PageWire(QSize size = QSize(1280, 900))
    {
        sales.configuration = test::vatConfiguration();
        // The key is a constant, so every return made here would carry the same UUID. That is
        // enough while each test hands in one return; a test with two needs a generator that
        // counts, or the second would share the first one's key.
        page = std::make_unique<DebtorReturnsPage>(
            wire.controllerParts(
                wire.workflow, journal, sales, printer,
                [] { return QStringLiteral("9e8d7c6b-5a49-4382-9170-6f5e4d3c2b1a"); }, clock),
            dialogs, [this](bool pending) { reported.append(pending); });
        page->resize(size);
        page->show();
        waitIdle();
    }

    void waitIdle()
    {
        // Not being busy is not enough just after construction, when the configuration may not
        // have arrived yet, so both are waited for. The macro runs the event loop meanwhile, which
        // lets the network answers in.
        QTRY_VERIFY_WITH_TIMEOUT(!page->controller().state().busy && page->controller().state().configuration, 30000);
    }

    // Replaces the field's text through key events, as a cashier would, so the page's edit
    // handling runs. An empty text presses no key and leaves the old content in place.
    void type(const QString& name, const QString& text)
    {
        QLineEdit* field = find<QLineEdit>(*page, name);
        field->selectAll();
        QTest::keyClicks(field, text);
    }

    // Searching for QAbstractButton lets one helper serve the line check boxes and the push
    // buttons alike.
    void click(const QString& name) { QTest::mouseClick(find<QAbstractButton>(*page, name), Qt::LeftButton); }

    // The line check boxes are looked up by line id, so the search must have finished before a
    // test clicks one; hence the wait at the end.
    void findInvoice()
    {
        type(QStringLiteral("debtor_return_invoice_search"), QString::fromLatin1(invoiceNo));
        click(QStringLiteral("debtor_return_search"));
        waitIdle();
    }

    // Reads the total from the tile and not from the state, so the tests also cover the page's own
    // formatting and its updates.
    QString selectedTotal() { return find<MetricTile>(*page, QStringLiteral("debtor_return_selected_total"))->value(); }
    QString processText() { return find<QPushButton>(*page, QStringLiteral("debtor_return_process"))->text(); }
};

} // namespace

// Each test builds its own PageWire. The installed language belongs to the whole process, so it is
// set again around every test and a Spanish row cannot change the texts the next one expects.
class TestDebtorReturnsPage : public QObject {
    Q_OBJECT

private slots:
    void init() { installAppLocalization(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void cleanup() { installAppLocalization(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void theQuantityTypedOnceCountsOnEveryTickedLine()
    {
        PageWire w;
        w.findInvoice();
        QCOMPARE(find<QLineEdit>(*w.page, QStringLiteral("debtor_return_quantity"))->text(), QStringLiteral("1"));
        w.click(QStringLiteral("debtor_return_line_61"));
        w.click(QStringLiteral("debtor_return_line_62"));
        w.type(QStringLiteral("debtor_return_quantity"), QStringLiteral("1,5"));
        // The language here is US English, where a comma groups thousands, yet "1,5" must read as
        // 1.5 and not as 15.
        QCOMPARE(w.page->controller().state().parsedQuantity(), std::optional<Decimal>(test::dec("1.5")));
        QCOMPARE(w.selectedTotal(), formatPosMoney(87.5));
        w.type(QStringLiteral("debtor_return_quantity"), QStringLiteral("abc"));
        // A quantity that cannot be read shows zero and not the last valid total, 87.50.
        QCOMPARE(w.selectedTotal(), formatPosMoney(0.0));
        w.type(QStringLiteral("debtor_return_quantity"), QStringLiteral("1,5"));
        w.type(QStringLiteral("debtor_return_authorisation"), QStringLiteral("4826"));
        w.click(QStringLiteral("debtor_return_process"));
        w.waitIdle();

        QVERIFY(find(*w.page, QStringLiteral("debtor_return_notice"))->isVisible());
        QCOMPARE(w.wire.erp.returns().postedCount(), 1);
        // The balance falls from 170 to 82.50, by exactly the total the tile showed before the
        // return was sent.
        QCOMPARE(w.wire.erpBalance(), 170 - 87.5);
        QCOMPARE(w.printer.printed.size(), 1);
        QCOMPARE(find<QLineEdit>(*w.page, QStringLiteral("debtor_return_quantity"))->text(), QStringLiteral("1"));
        QVERIFY(find<QLineEdit>(*w.page, QStringLiteral("debtor_return_invoice_search"))->text().isEmpty());
    }

    void aWaitingReturnIsRetriedWithTheSameCommand()
    {
        PageWire w;
        w.findInvoice();
        w.click(QStringLiteral("debtor_return_line_61"));
        w.type(QStringLiteral("debtor_return_authorisation"), QStringLiteral("4826"));
        // With 2, the first attempt and one retry leave the return waiting, and the second retry
        // finds it.
        w.wire.erp.returns().postNextLater(2);
        w.click(QStringLiteral("debtor_return_process"));
        w.waitIdle();
        QCOMPARE(w.processText(), QStringLiteral("Retry debtor return updates"));
        // The inputs are locked while a return waits, so that a retry cannot hand in something
        // other than what was first sent.
        QVERIFY(!find(*w.page, QStringLiteral("debtor_return_invoice_search"))->isEnabled());
        QVERIFY(!find(*w.page, QStringLiteral("debtor_return_quantity"))->isEnabled());
        QVERIFY(!find(*w.page, QStringLiteral("debtor_return_line_61"))->isEnabled());
        QVERIFY(find(*w.page, QStringLiteral("debtor_return_pending_notice"))->isVisible());
        QVERIFY2(find<StatusNotice>(*w.page, QStringLiteral("debtor_return_pending_notice"))->kind() ==
                     StatusNoticeKind::warning,
                 "a return left open is not shown as a warning");
        QCOMPARE(w.reported, QList<bool>{true});
        const auto pendingNotice = [&w] {
            return find<StatusNotice>(*w.page, QStringLiteral("debtor_return_pending_notice"))->message();
        };
        // Nothing has gone wrong yet that the cashier could be told of, so the first notice
        // carries no HTTP status.
        QVERIFY2(!pendingNotice().contains(QLatin1String("HTTP")), qPrintable(pendingNotice()));

        // The posted return is not found yet: the notice says what the look for it met.
        w.click(QStringLiteral("debtor_return_process"));
        w.waitIdle();
        QCOMPARE(w.processText(), QStringLiteral("Retry debtor return updates"));
        QVERIFY2(pendingNotice().contains(QLatin1String("HTTP 404")), qPrintable(pendingNotice()));
        w.click(QStringLiteral("debtor_return_process"));
        w.waitIdle();
        QCOMPARE(w.processText(), QStringLiteral("Process return"));
        // The retries looked for the posted return and did not post another. The retry that failed
        // reported nothing new either, so the list holds one true and one false.
        QCOMPARE(w.wire.erp.returns().postedCount(), 1);
        QCOMPARE(w.reported, (QList<bool>{true, false}));
    }

    // Without the release a return whose refresh can never succeed keeps sign-out and the shift
    // close refused until a restart.
    void aSupervisorReleasesAReturnWhoseRefreshKeepsFailing()
    {
        PageWire w;
        w.findInvoice();
        w.click(QStringLiteral("debtor_return_line_63"));
        w.type(QStringLiteral("debtor_return_authorisation"), QStringLiteral("4826"));
        // Far more failures than this test can use up, so no refresh succeeds and release is the
        // way out.
        w.wire.refresh.failuresLeft = 1000;
        w.click(QStringLiteral("debtor_return_process"));
        w.waitIdle();
        // Copied while the return is pending, since the release clears it from the state.
        const QString number = w.page->controller().state().pending->returnInvoiceNo;
        QVERIFY(find(*w.page, QStringLiteral("debtor_return_release"))->isVisible());
        QCOMPARE(w.reported, QList<bool>{true});

        w.dialogs.codes.push_back(std::nullopt); // cancelled
        w.click(QStringLiteral("debtor_return_release"));
        w.waitIdle();
        QCOMPARE(w.reported, QList<bool>{true});

        w.dialogs.codes.push_back(QStringLiteral("4826"));
        w.click(QStringLiteral("debtor_return_release"));
        w.waitIdle();
        // The cancelled prompt and the confirmed one both named the same return.
        QCOMPARE(w.dialogs.asked, (QStringList{number, number}));
        QCOMPARE(w.reported, (QList<bool>{true, false}));
        QVERIFY(!find(*w.page, QStringLiteral("debtor_return_release"))->isVisible());
        QVERIFY(find<StatusNotice>(*w.page, QStringLiteral("debtor_return_notice"))->isVisible());
        QCOMPARE(w.processText(), QStringLiteral("Process return"));
        // Releasing gives up on the refresh only: the return stays posted, once.
        QCOMPARE(w.wire.erp.returns().postedCount(), 1);
    }

    // In the room the dashboard leaves it, with an invoice found and its lines ticked, nothing
    // scrolls sideways and no text is cut.
    void fitsTheWindow_data()
    {
        // The shared rows have to supply the columns window and language, as QSize and QLocale,
        // that the test fetches by name.
        test::addWindowAndLanguageRows();
    }

    void fitsTheWindow()
    {
        QFETCH(QSize, window);
        QFETCH(QLocale, language);
        // Installed before the page is built, so that its texts are laid out in this language from
        // the start.
        installAppLocalization(language);
        PageWire w(test::pageRoomIn(window));
        w.findInvoice();
        w.click(QStringLiteral("debtor_return_line_61"));
        w.click(QStringLiteral("debtor_return_line_62"));
        const QStringList misfits = test::misfits(*w.page);
        QVERIFY2(misfits.isEmpty(), qPrintable(misfits.join(QLatin1Char('\n'))));
    }

    // Search, tick a line, process the return and back to the search, from the keyboard alone, in
    // a short window: the focus stays on the page, in sight, and never needs the mouse.
    void aReturnFromTheKeyboardAlone()
    {
        PageWire w(test::pageRoomIn(QSize(800, 600)));
        w.page->activateWindow();
        // Without an active window Qt has no focus widget, and the focus checks below would
        // dereference null.
        QVERIFY(QTest::qWaitForWindowActive(w.page.get()));
        QTRY_COMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("debtor_return_invoice_search"));
        test::type(*w.page, QString::fromLatin1(invoiceNo));
        test::press(*w.page, Qt::Key_Return);
        w.waitIdle();
        QTRY_COMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("debtor_return_line_61"));
        test::press(*w.page, Qt::Key_Space);
        w.waitIdle();
        QVERIFY(w.page->controller().state().selection.contains(61));
        // Ticking a line must not throw the focus off its check box, or the next Tab would start
        // from somewhere else.
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("debtor_return_line_61"));
        // The limit of 12 makes a focus chain that never reaches the code field fail at the
        // comparison below and not loop for ever.
        for (int tabs = 0; tabs < 12 && QApplication::focusWidget()->objectName() != QLatin1String("debtor_return_authorisation");
             ++tabs) {
            test::press(*w.page, Qt::Key_Tab);
            QWidget* focused = QApplication::focusWidget();
            QVERIFY2(w.page->isAncestorOf(focused), qPrintable(focused->objectName() + QStringLiteral(" is not on the page")));
            QVERIFY2(test::inSight(focused), qPrintable(focused->objectName() + QStringLiteral(" is out of sight")));
        }
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("debtor_return_authorisation"));
        test::type(*w.page, QStringLiteral("4826"));
        test::press(*w.page, Qt::Key_Return);
        w.waitIdle();
        QCOMPARE(w.wire.erp.returns().postedCount(), 1);
        QVERIFY(find(*w.page, QStringLiteral("debtor_return_notice"))->isVisible());
        // The focus may move after the page has gone idle, so this is polled. It ends where it
        // began, ready for the next invoice number.
        QTRY_COMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("debtor_return_invoice_search"));
        QTRY_VERIFY(test::inSight(QApplication::focusWidget()));
    }

    // A search that finds nothing leaves the keyboard in the search field, its text selected so that
    // the next number replaces it.
    void aSearchThatFindsNothingKeepsTheSearchField()
    {
        PageWire w(test::pageRoomIn(QSize(700, 900)));
        w.page->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.page.get()));
        QTRY_COMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("debtor_return_invoice_search"));
        test::type(*w.page, QStringLiteral("INVNOTHERE01"));
        test::press(*w.page, Qt::Key_Return);
        w.waitIdle();
        QVERIFY(w.page->controller().state().failure);
        auto* field = find<QLineEdit>(*w.page, QStringLiteral("debtor_return_invoice_search"));
        QTRY_COMPARE(QApplication::focusWidget(), field);
        QCOMPARE(field->selectedText(), QStringLiteral("INVNOTHERE01"));
    }

    void theSpanishScreenSpeaksSpanish()
    {
        installAppLocalization(QLocale(QLocale::Spanish, QLocale::Spain));
        PageWire w;
        w.findInvoice();
        QCOMPARE(w.processText(), QStringLiteral("Procesar devolución"));
        w.click(QStringLiteral("debtor_return_process"));
        // Read straight after the click with no wait: the missing selection must be found before
        // the click returns. The state holds only the kind of failure, and failureText() puts it
        // into the installed language.
        QCOMPARE(DebtorReturnsPage::failureText(*w.page->controller().state().failure),
                 QStringLiteral("Seleccione una o más líneas."));
    }
};

// Widgets need a QApplication, which this macro creates. The .moc include below it is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestDebtorReturnsPage)
#include "tst_debtor_returns_page.moc"
