// The invoice lookup screen driven offscreen over a scripted store: the search and its blank
// check, the pager over 120 matches, the empty result, the table's cells and the details dialog.

#include "scripted_operations_store.h"

#include "features/operations/view/invoice_lookup_page.h"
#include "l10n/app_translations.h"
#include "ui/theme/company_theme.h"
#include "ui/widgets/data_table.h"
#include "ui/widgets/status_notice.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using namespace valtora;
using namespace valtora::test;

namespace {

// The branch id 10 is what each lookup must pass on to the store.
SignedInSession access()
{
    SignedInSession session;
    session.terminal =
        TerminalRegistration{.id = 20, .branchId = 10, .branchName = QStringLiteral("Rosebank"), .terminalNo = 2};
    session.employee = LocalEmployee{7, QStringLiteral("casey"), QStringLiteral("Casey")};
    return session;
}

QString labelText(const QWidget& page, const char* name)
{
    const auto* label = page.findChild<QLabel*>(QLatin1String(name));
    return label && label->isVisibleTo(&page) ? label->text() : QStringLiteral("<none>");
}

// Here a missing or hidden notice gives an empty text, the same as no error.
QString notice(const QWidget& page, const char* name)
{
    const auto* shown = page.findChild<StatusNotice*>(QLatin1String(name));
    return shown && shown->isVisibleTo(&page) ? shown->message() : QString();
}

QToolButton* pagerButton(const QWidget& page, const char* name)
{
    return page.findChild<QToolButton*>(QLatin1String(name));
}

// The texts of one table row, by the labels of its cells in reading order.
QStringList cellsOf(const DataTable& table, const QString& invoiceNo)
{
    QStringList cells;
    const QList<QLabel*> labels = table.table()->findChildren<QLabel*>();
    QList<QLabel*> row;
    for (QLabel* label : labels) {
        // The invoice number marks the row. If no label shows it yet, the answer is an empty list,
        // which a test can poll until the table is there.
        if (label->text() == invoiceNo) row.append(label);
    }
    if (row.isEmpty()) return cells;
    // The row is found by position: labels whose vertical centre lies within 4 pixels of the
    // number's belong to it. Positions are relative to a label's parent, so this counts on the
    // cells sharing one, and on the layout having been done.
    const int y = row.first()->geometry().center().y();
    QList<QLabel*> same;
    for (QLabel* label : labels) {
        if (qAbs(label->geometry().center().y() - y) < 4) same.append(label);
    }
    // Left to right is column order. Empty labels are kept, so an index in the result is the
    // column's number.
    std::sort(same.begin(), same.end(), [](QLabel* a, QLabel* b) { return a->x() < b->x(); });
    for (QLabel* label : same)
        cells.append(label->text());
    return cells;
}

// The state holder the wiring hands the page, over the scripted store.
std::unique_ptr<InvoiceLookupController> lookupOver(LocalOperationsRepository& store)
{
    // The controller works on the caller's store, not on a copy, so hooks and counters changed
    // later are seen by both. The store has to outlive the page.
    return std::make_unique<InvoiceLookupController>(store, access().terminal.branchId);
}

} // namespace

class TestInvoiceLookupPage : public QObject {
    Q_OBJECT

private:
    // Shared by the tests and declared in the test object, so it outlives the page that each of
    // them creates.
    ScriptedOperationsStore store_;

    // Submits with the Return key; the paging test uses the button instead, so both ways are
    // covered.
    void type(InvoiceLookupPage& page, const QString& text)
    {
        auto* field = page.findChild<QLineEdit*>(QStringLiteral("invoice_lookup_search"));
        field->setText(text);
        QTest::keyClick(field, Qt::Key_Return);
    }

private slots:
    // Qt Test calls this before each test function and each data row, so counters, hooks and
    // scripted matches never carry over.
    void init() { store_ = ScriptedOperationsStore(); }

    void blankSearchKeepsTheTable()
    {
        store_.matches = 3;
        InvoiceLookupPage page(access(), lookupOver(store_));
        page.show();
        type(page, QStringLiteral(" 6009001 "));
        QCOMPARE(store_.lastCode, QStringLiteral(" 6009001 ")); // the store trims, the screen sends as typed
        QCOMPARE(store_.lastBranch, 10);
        type(page, QStringLiteral("   "));
        QCOMPARE(notice(page, "invoice_lookup_error"), QStringLiteral("Enter a value to search."));
        // The blank value was stopped before the store, so only the first search is counted, and
        // its table and record count are still shown.
        QCOMPARE(store_.lookups, 1);
        QVERIFY(page.findChild<DataTable*>(QStringLiteral("invoice_lookup_table")));
        QCOMPARE(labelText(page, "invoice_lookup_count"), QStringLiteral("3 record(s) found"));
    }

    void pagesThroughOneHundredAndTwenty()
    {
        store_.matches = 120;
        InvoiceLookupPage page(access(), lookupOver(store_));
        page.show();
        page.findChild<QLineEdit*>(QStringLiteral("invoice_lookup_search"))->setText(QStringLiteral("SR-1"));
        QTest::mouseClick(page.findChild<QPushButton*>(QStringLiteral("invoice_lookup_submit")), Qt::LeftButton);
        // The range is worked out from the page number and the total: the first page starts at 1,
        // the second at 51, and the third starts at 101 and stops at the total of 120 instead of
        // 150.
        QTRY_COMPARE(labelText(page, "invoice_lookup_range"), QStringLiteral("1-50 of 120"));
        // Each pager button is disabled at its own end of the list and enabled elsewhere.
        QVERIFY(!pagerButton(page, "invoice_lookup_previous")->isEnabled());
        QVERIFY(pagerButton(page, "invoice_lookup_next")->isEnabled());
        QTest::mouseClick(pagerButton(page, "invoice_lookup_next"), Qt::LeftButton);
        QTRY_COMPARE(labelText(page, "invoice_lookup_range"), QStringLiteral("51-100 of 120"));
        QTest::mouseClick(pagerButton(page, "invoice_lookup_next"), Qt::LeftButton);
        QTRY_COMPARE(labelText(page, "invoice_lookup_range"), QStringLiteral("101-120 of 120"));
        QVERIFY(!pagerButton(page, "invoice_lookup_next")->isEnabled());
        QVERIFY(pagerButton(page, "invoice_lookup_previous")->isEnabled());
        // The last page holds what is left: 120 - 100 = 20 rows.
        QCOMPARE(page.state().result->rows.size(), 20);
    }

    // The store starts with no matches, so the search succeeds with an empty result. The page then
    // moves from its idle view to the no-results view, and the range label is not shown.
    void emptyResultHasNoPager()
    {
        InvoiceLookupPage page(access(), lookupOver(store_));
        page.show();
        QVERIFY(page.findChild<QWidget*>(QStringLiteral("invoice_lookup_idle")));
        type(page, QStringLiteral("nothing"));
        QVERIFY(page.findChild<QWidget*>(QStringLiteral("invoice_lookup_no_results")));
        QCOMPARE(labelText(page, "invoice_lookup_range"), QStringLiteral("<none>"));
    }

    void failureKeepsThePreviousResult()
    {
        store_.matches = 4;
        InvoiceLookupPage page(access(), lookupOver(store_));
        page.show();
        type(page, QStringLiteral("6009001"));
        // Set after the first search, so only the second one fails. The exception is not one of
        // the domain's own, so the page shows its general text and not the message inside.
        store_.lookupFailure = [] { throw std::runtime_error("disk I/O error"); };
        type(page, QStringLiteral("6009002"));
        QCOMPARE(notice(page, "invoice_lookup_error"),
                 QStringLiteral("The local database operation could not be completed."));
        QCOMPARE(labelText(page, "invoice_lookup_count"), QStringLiteral("4 record(s) found"));
        // The busy state must end on a failure as well as on success.
        QVERIFY(!page.state().busy);
    }

    void tableCells()
    {
        store_.matches = 4;
        InvoiceLookupPage page(access(), lookupOver(store_));
        // The cells are read by their positions, so the page gets a wide, fixed size and is shown
        // before they are looked up.
        page.resize(1400, 900);
        page.show();
        type(page, QStringLiteral("6009001"));
        auto* table = page.findChild<DataTable*>(QStringLiteral("invoice_lookup_table"));
        QVERIFY(table);
        QTRY_VERIFY(!cellsOf(*table, QStringLiteral("INV0000")).isEmpty());
        // Ann's invoice; then a line described on its own; then a line with no description at all.
        QCOMPARE(cellsOf(*table, QStringLiteral("INV0000")),
                 QStringList({"INV0000", "2026-05-01 10:00", "Ann", "", "", "Leather belt", "1", "R 115.00"}));
        // The line's own description takes the place of the product's "Leather belt".
        QCOMPARE(cellsOf(*table, QStringLiteral("INV0001")).at(5), QStringLiteral("Belt, engraved"));
        QCOMPARE(cellsOf(*table, QStringLiteral("INV0002")).at(5), QString());
        // Without a name the table leaves the customer empty, whereas the details dialog writes
        // "Walk-in customer".
        QCOMPARE(cellsOf(*table, QStringLiteral("INV0002")).at(2), QString());
    }

    void detailsDialog()
    {
        store_.matches = 1;
        // The header has no name and only one amount, so the dialog must fill in the rest: the
        // walk-in text for the customer and R 0.00 for the amounts that were not set.
        store_.details.header.date = QDateTime(QDate(2026, 5, 1), QTime(10, 0));
        store_.details.header.totalAt = 115;
        store_.details.lines.append(
            InvoiceDetailsLine{std::nullopt, std::nullopt, QStringLiteral("Belt"), std::nullopt, 1, 115, 0, 115});
        InvoiceLookupPage page(access(), lookupOver(store_));
        page.show();
        type(page, QStringLiteral("6009001"));
        page.openInvoice(QStringLiteral("INV0000"));
        QTRY_VERIFY(page.detailsDialog() && page.detailsDialog()->isVisible());
        // The page stays busy for as long as the dialog is open, not just while the details load.
        QVERIFY(page.state().busy);
        const auto* customer = page.detailsDialog()->findChild<QLabel*>(QStringLiteral("operations_metric_value"),
                                                                        Qt::FindChildrenRecursively);
        QVERIFY(customer);
        QStringList values;
        for (const QLabel* value :
             page.detailsDialog()->findChildren<QLabel*>(QStringLiteral("operations_metric_value")))
            values.append(value->text());
        // The values come in child order: date, customer, then the amounts with the total last.
        QCOMPARE(values, QStringList({"2026-05-01 10:00", "Walk-in customer", "R 0.00", "R 0.00", "R 115.00"}));
        QTest::mouseClick(page.detailsDialog()->findChild<QToolButton*>(QStringLiteral("invoice_details_close")),
                          Qt::LeftButton);
        // Closing the dialog is what ends the busy state; the wait allows for that arriving
        // through the event loop.
        QTRY_VERIFY(!page.state().busy);

        // The invoice is still listed in the table but its details can no longer be loaded. The
        // page then reports it in its own notice and is free again at once.
        store_.detailsFailure = [] { throw InvoiceNotFoundException(); };
        page.openInvoice(QStringLiteral("INV0000"));
        QCOMPARE(notice(page, "invoice_lookup_error"),
                 QStringLiteral("The invoice is no longer available for this branch."));
        QVERIFY(!page.state().busy);
    }

    // In the room the dashboard gives a page on an 800 x 600 screen, in both languages, the page
    // with its results fits the width: nothing runs past its right edge (the table scrolls sideways
    // inside its own frame).
    void fitsASmallScreensWidth_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("English") << "en";
        QTest::newRow("Spanish") << "es";
    }

    void fitsASmallScreensWidth()
    {
        QFETCH(QString, language);
        // Installed before the page is built, so its texts are created in the language under test.
        installAppLocalization(QLocale(language));
        store_.matches = 3;
        InvoiceLookupPage page(access(), lookupOver(store_));
        page.resize(680, 420);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        type(page, QStringLiteral("SR-BELT-01"));
        // English is put back before the width checks, because a failing check leaves the function
        // at once and would hand the other language to the tests that follow.
        installAppLocalization(QLocale(QStringLiteral("en")));
        QTRY_VERIFY(page.findChild<DataTable*>(QStringLiteral("invoice_lookup_table")));
        // Delivers layout requests that are still waiting, so the widths measured below are final.
        QCoreApplication::sendPostedEvents();
        for (const char* name : {"invoice_lookup_search", "invoice_lookup_submit", "invoice_lookup_branch",
                                 "invoice_lookup_count", "invoice_lookup_next"}) {
            auto* widget = page.findChild<QWidget*>(QString::fromLatin1(name));
            QVERIFY2(widget, name);
            // The widgets sit at different depths, so each right edge is converted to the page's
            // coordinates before it is compared with the page's width.
            const int right = widget->mapTo(&page, QPoint(widget->width(), 0)).x();
            QVERIFY2(
                right <= page.width(),
                qPrintable(
                    QStringLiteral("%1 ends at %2 of %3").arg(QString::fromLatin1(name)).arg(right).arg(page.width())));
        }
    }

    void speaksSpanish()
    {
        installAppLocalization(QLocale(QStringLiteral("es")));
        InvoiceLookupPage page(access(), lookupOver(store_));
        page.show();
        // A blank search brings up a translated text without needing an answer from the store.
        type(page, QStringLiteral(" "));
        QCOMPARE(notice(page, "invoice_lookup_error"), QStringLiteral("Ingrese un valor para buscar."));
        installAppLocalization(QLocale(QStringLiteral("en")));
    }
};

int main(int argc, char** argv)
{
    // Qt picks its platform when the application object is created, so this has to come first.
    // That is why the program has its own main.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The theme is applied before any page exists, so the pages are built and measured with it.
    applyCompanyTheme(app, buildCompanyTheme());
    TestInvoiceLookupPage test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_invoice_lookup_page.moc"
