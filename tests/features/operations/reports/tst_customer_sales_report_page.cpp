// The customer sales report page driven through its controls offscreen, over a scripted port.

#include "features/operations/reports/report_fakes.h"
#include "features/operations/view/customer_sales_report_page.h"
#include "ui/widgets/data_table.h"
#include "ui/widgets/empty_state_card.h"
#include "ui/widgets/metric_tile.h"
#include "ui/widgets/status_notice.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>

using namespace valtora;
using namespace valtora::test;

namespace {

// Rows differ only in quantity and total and share one invoice and product, so a record count
// taken from them counts lines, not invoices. The markup in the description is there to show
// whether cells interpret it.
CustomerSalesRow line(double quantity, double totalAt)
{
    CustomerSalesRow row;
    row.invoiceNo = QStringLiteral("INVJHB1Z000201");
    row.productId = 31;
    row.ean = QStringLiteral("6009014800563");
    row.description = QStringLiteral("<b>Linen</b> shirt");
    row.date = QDateTime(QDate(2024, 3, 1), QTime(8, 0), Qt::UTC);
    row.quantity = quantity;
    row.totalAt = totalAt;
    return row;
}

// The fake is declared before the page, so it is built first and destroyed last, and outlives the
// page whose query is made from it.
struct Page {
    FakeCustomerSalesReport report;
    std::unique_ptr<CustomerSalesReportPage> page;

    Page()
    {
        page = std::make_unique<CustomerSalesReportPage>(makeCustomerSalesQuery(report));
        page->resize(1280, 900);
        page->show();
    }
    QLineEdit* field() const { return page->findChild<QLineEdit*>(QStringLiteral("customer_sales_search")); }
    // An empty result means either that no notice exists or that its message is empty.
    QString notice() const
    {
        auto* notice = page->findChild<StatusNotice*>(QStringLiteral("customer_sales_error"));
        return notice ? notice->message() : QString();
    }
    // Submits by the Return key rather than by calling the page, so the field's own wiring is
    // exercised too.
    void enter(const QString& text) const
    {
        field()->setText(text);
        QTest::keyClick(field(), Qt::Key_Return);
    }
    // Keyed by label, so two tiles with the same label would leave one entry; an empty map means
    // the page has no tiles.
    QMap<QString, QString> metrics() const
    {
        QMap<QString, QString> values;
        for (auto* metric : page->findChildren<MetricTile*>())
            values.insert(metric->label(), metric->value());
        return values;
    }
};

} // namespace

// Lets the enum travel through QVariant, which the test data table needs for its column and for
// QFETCH.
Q_DECLARE_METATYPE(CustomerSalesReportFailure)

class TestCustomerSalesReportPage : public QObject {
    Q_OBJECT

private slots:
    void sendsTheTrimmedNumberAndShowsTheLines()
    {
        Page page;
        QVERIFY(page.page->findChild<EmptyStateCard*>(QStringLiteral("customer_sales_ready")));
        page.report.answer = [](const QString&) {
            // The sums expected below are 1 + 2 + 0.5 = 3.5 and 100 + 200 + 50 = 350.
            return CustomerSalesReport{{line(1, 100), line(2, 200), line(0.5, 50)}};
        };
        page.enter(QStringLiteral("  D000001 "));
        // Checked without waiting: the task starts running when it is called, and the fake records
        // the number before its gate.
        QCOMPARE(page.report.requests, QStringList{QStringLiteral("D000001")});
        QCOMPARE(page.field()->text(), QStringLiteral("  D000001 ")); // the field keeps what was typed
        QTRY_VERIFY(page.page->findChild<DataTable*>(QStringLiteral("customer_sales_table")));
        const auto metrics = page.metrics();
        QCOMPARE(metrics.value(QStringLiteral("Records")), QStringLiteral("3"));
        QCOMPARE(metrics.value(QStringLiteral("Total quantity")), QStringLiteral("3.5"));
        QCOMPARE(metrics.value(QStringLiteral("Total incl. tax")), QStringLiteral("R 350.00"));
        // ERP texts are plain text, and the date is shown in the terminal's local time.
        QStringList cells;
        for (auto* label : page.page->findChild<DataTable*>()->table()->findChildren<QLabel*>()) {
            cells.append(label->text());
            // A QLabel left on its default format would detect the tags and render them as bold,
            // while text() would still return the raw string, so the format is checked as well.
            if (label->text() == QStringLiteral("<b>Linen</b> shirt")) QCOMPARE(label->textFormat(), Qt::PlainText);
        }
        // Guards the loop above, which would pass without comparing anything if no cell held this
        // text.
        QVERIFY(cells.contains(QStringLiteral("<b>Linen</b> shirt")));
        // The expected text goes through the same conversion, so the test holds in any time zone;
        // at UTC+2, for example, it is 2024-03-01 10:00.
        QVERIFY(cells.contains(QDateTime(QDate(2024, 3, 1), QTime(8, 0), Qt::UTC)
                                   .toLocalTime()
                                   .toString(QStringLiteral("yyyy-MM-dd HH:mm"))));
    }

    // In the smallest dashboard (a 1280 x 800 window less its margins and the navigation rail)
    // every cell reads whole: invoice numbers, dates and EANs included.
    void cellsReadWholeInTheSmallestDashboard()
    {
        Page page;
        page.page->resize(1148, 640);
        page.report.answer = [](const QString&) {
            // Long values in one row compete for the width, which puts the most pressure on the
            // columns beside them.
            CustomerSalesRow wide = line(12.5, 11999.95);
            wide.description = QStringLiteral("Linen shirt, short sleeve, with a button-down collar");
            wide.colour = QStringLiteral("Midnight navy");
            wide.size = QStringLiteral("One size");
            return CustomerSalesReport{{line(1, 100), wide}};
        };
        page.enter(QStringLiteral("D000001"));
        DataTable* table = nullptr;
        QTRY_VERIFY((table = page.page->findChild<DataTable*>(QStringLiteral("customer_sales_table"))));
        // Cell widths mean something only once the table is shown and laid out.
        QTRY_VERIFY(table->table()->isVisible());
        QDir().mkpath(QStringLiteral(VALTORA_TEST_ARTEFACTS_DIR));
        // Taken before the width checks, so a failing run still leaves a picture to look at.
        page.page->grab().save(
            QDir(QStringLiteral(VALTORA_TEST_ARTEFACTS_DIR)).filePath(QStringLiteral("customer_sales_1280x800.png")));
        const QList<QLabel*> cells = table->table()->findChildren<QLabel*>(QStringLiteral("operations_table_cell"));
        // Two rows of nine cells. Without this count, an empty list would let the loop below pass
        // with nothing measured.
        QCOMPARE(cells.size(), 2 * 9);
        for (QLabel* cell : cells) {
            // This is the width of the text on a single line, so a cell that wraps its text to fit
            // also fails.
            const int needed = cell->fontMetrics().horizontalAdvance(cell->text());
            QVERIFY2(cell->width() >= needed,
                     qPrintable(cell->text() + QStringLiteral(" is cut to ") + QString::number(cell->width()) +
                                QStringLiteral(" of ") + QString::number(needed) + QStringLiteral(" px")));
        }
    }

    void aBlankNumberSendsNothingAndRemovesTheReport()
    {
        Page page;
        page.report.answer = [](const QString&) { return CustomerSalesReport{{line(1, 10)}}; };
        // A report has to be on screen first, or its removal could not be seen.
        page.enter(QStringLiteral("C000001"));
        QTRY_VERIFY(page.page->findChild<DataTable*>(QStringLiteral("customer_sales_table")));
        page.enter(QStringLiteral("   "));
        // No waiting here: the blank number is refused during the key press itself, and the old
        // table is gone by then too.
        QCOMPARE(page.notice(), QStringLiteral("Enter a customer number."));
        QVERIFY(!page.page->findChild<DataTable*>(QStringLiteral("customer_sales_table")));
        // The one request is the earlier C000001; the blank entry added none.
        QCOMPARE(page.report.requests.size(), 1);
    }

    void anEmptyAnswerShowsNoResults()
    {
        Page page;
        // The field is still empty, so the button must give the same refusal as the Return key. It
        // also leaves a notice that the next search has to clear.
        QTest::mouseClick(page.page->findChild<QPushButton*>(QStringLiteral("customer_sales_run")), Qt::LeftButton);
        QCOMPARE(page.notice(), QStringLiteral("Enter a customer number."));
        // The fake's default script answers with a report that has no lines.
        page.enter(QStringLiteral("C9"));
        QTRY_VERIFY(page.page->findChild<EmptyStateCard*>(QStringLiteral("customer_sales_no_results")));
        QVERIFY(page.notice().isEmpty());
        QVERIFY(page.metrics().isEmpty());
    }

    // Refused and unreadable answers share one text; only an unavailable server gets its own,
    // which tells the user to connect.
    void failuresShowTheirTexts_data()
    {
        QTest::addColumn<CustomerSalesReportFailure>("failure");
        QTest::addColumn<QString>("text");
        QTest::newRow("ERP down")
            << CustomerSalesReportFailure::unavailable
            << "Customer sales reports require a connection to the server. Connect and try again.";
        QTest::newRow("refused") << CustomerSalesReportFailure::rejected
                                 << "The customer sales report could not be loaded. Please try again.";
        QTest::newRow("unreadable") << CustomerSalesReportFailure::invalidResponse
                                    << "The customer sales report could not be loaded. Please try again.";
    }

    void failuresShowTheirTexts()
    {
        QFETCH(CustomerSalesReportFailure, failure);
        QFETCH(QString, text);
        Page page;
        // The return type is spelled out because a lambda that only throws would deduce void and
        // not fit the script's signature.
        page.report.answer = [failure](const QString&) -> CustomerSalesReport {
            throw CustomerSalesReportException(failure);
        };
        page.enter(QStringLiteral("C1"));
        QTRY_COMPARE(page.notice(), text);
        // After a failure the field is usable again and keeps the number, so the user can retry
        // without typing it again.
        QVERIFY(page.field()->isEnabled());
        QCOMPARE(page.field()->text(), QStringLiteral("C1"));
    }

    void oneRequestAtATime()
    {
        Page page;
        // Holding the gate keeps the first request in flight while the checks below run.
        page.report.gate.held = true;
        page.enter(QStringLiteral("C1"));
        QVERIFY(!page.field()->isEnabled());
        QVERIFY(!page.page->findChild<QPushButton*>(QStringLiteral("customer_sales_run"))->isEnabled());
        // Called directly to get past the disabled controls, so this tests the page's own refusal
        // of a second run.
        page.page->runReport();
        // A second request would show here even while held, because the fake records before it
        // waits.
        QCOMPARE(page.report.requests.size(), 1);
        page.report.gate.release();
        // The controls come back once the held answer has been delivered.
        QTRY_VERIFY(page.field()->isEnabled());
    }
};

// Creates the application object that widgets need, then runs each private slot as a test, with
// failuresShowTheirTexts once per data row.
QTEST_MAIN(TestCustomerSalesReportPage)
#include "tst_customer_sales_report_page.moc"
