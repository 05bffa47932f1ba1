// The stock lookup page driven through its controls offscreen, over a scripted port: the branch
// summary and a branch's lines, the EAN details, what a mode change and a blank value do, and the
// texts of each failure.

#include "features/operations/reports/report_fakes.h"
#include "features/operations/view/stock_lookup_page.h"
#include "ui/widgets/data_table.h"
#include "ui/widgets/empty_state_card.h"
#include "ui/widgets/metric_tile.h"
#include "ui/widgets/status_notice.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>

using namespace valtora;
using namespace valtora::test;

namespace {

// The product fields are the same on each line; only the branch, the quantities and the price
// vary. Without a price the field stays unset, which the table must show as an empty cell.
StockLookupRow at(qint64 branch, const char* name, double onHand, double reserved, double onOrder,
                  std::optional<double> price = std::nullopt)
{
    StockLookupRow row;
    row.ean = QStringLiteral("6009014800563");
    row.suppRef = QStringLiteral("SR-000031");
    row.description = QStringLiteral("Linen shirt");
    row.branchId = branch;
    row.branchName = QString::fromLatin1(name);
    row.onHand = onHand;
    row.reserved = reserved;
    row.onOrder = onOrder;
    row.price = price;
    return row;
}

// Branches 7, 3 and 7 again; branch 3 holds more on lay-by than on hand.
QList<StockLookupRow> threeRows()
{
    StockLookupRow promoted = at(7, "Sandton City", 2, 0, 1, 499.99);
    // Only this line has prices. The half rand checks that two decimals are shown: 399.5 reads R
    // 399.50.
    promoted.promoPrice = 399.5;
    // The lines of branch 7 are not neighbours, so a summary that merged only adjacent lines would
    // give three rows, and one sorted by id would put Menlyn first.
    return {at(7, "Sandton City", 4, 1, 0), at(3, "Menlyn", 5, 7, 10), promoted};
}

// The texts of a table's cells, row by row (headings first).
QList<QStringList> cellsOf(DataTable* table, int columns)
{
    // Counts on one label for each cell, created row by row. The caller has to pass the table's
    // exact number of columns, otherwise every later row is shifted.
    QStringList texts;
    for (auto* label : table->table()->findChildren<QLabel*>())
        texts.append(label->text());
    QList<QStringList> rows;
    // Labels left over after the last full row are dropped. With 15 labels and 5 columns the rows
    // start at 0, 5 and 10.
    for (int i = 0; i + columns <= texts.size(); i += columns)
        rows.append(texts.mid(i, columns));
    return rows;
}

// The port is declared before the page and so outlives it. It answers with the three lines until a
// test replaces the answer, which takes effect on the next search.
struct Page {
    FakeStockLookup lookup;
    std::unique_ptr<StockLookupPage> page;

    Page()
    {
        lookup.answer = [](StockLookupMode, const QString&) { return threeRows(); };
        page = std::make_unique<StockLookupPage>(makeStockQuery(lookup));
        page->resize(1280, 900);
        page->show();
    }
    template <typename T> T* find(const char* key) const { return page->findChild<T*>(QString::fromLatin1(key)); }
    QLineEdit* field() const { return find<QLineEdit>("stock_lookup_search"); }
    // Replaces the whole text and submits with Return, as a scanner or a user at the keyboard
    // would.
    void search(const QString& text) const
    {
        field()->setText(text);
        QTest::keyClick(field(), Qt::Key_Return);
    }
    QString notice() const
    {
        auto* notice = find<StatusNotice>("stock_lookup_error");
        return notice ? notice->message() : QString();
    }
    // Keyed by the tile's label, so a test does not depend on the order of the tiles. Two tiles
    // with one label would leave only the later value.
    QMap<QString, QString> metrics() const
    {
        QMap<QString, QString> values;
        for (auto* metric : page->findChildren<MetricTile*>())
            values.insert(metric->label(), metric->value());
        return values;
    }
};

} // namespace

// Makes the enum a Qt meta type, the form in which addColumn and QFETCH carry it. The macro has to
// stand outside any namespace.
Q_DECLARE_METATYPE(StockLookupFailure)

class TestStockLookupPage : public QObject {
    Q_OBJECT

private slots:
    void summarisesBranchesInAnswerOrder()
    {
        Page page;
        QVERIFY(page.find<EmptyStateCard>("stock_lookup_ready"));
        page.search(QStringLiteral(" SR-000031 "));
        // The page opens in supplier reference mode, and the blanks typed around the value are
        // gone by the time the port is called. No wait is needed, as the request is made within
        // the key press.
        QCOMPARE(page.lookup.requests.first(),
                 std::pair(StockLookupMode::supplierReference, QStringLiteral("SR-000031")));
        QTRY_VERIFY(page.find<DataTable>("stock_lookup_summary_table"));
        auto* summary = page.find<DataTable>("stock_lookup_summary_table");
        QCOMPARE(summary->rowCount(), 2);
        const QList<QStringList> rows = cellsOf(summary, 5);
        // Row 0 holds the headings. The two lines of branch 7 are added up: 4 + 2 on hand, 1 + 0
        // reserved, 6 - 1 available and 0 + 1 on order.
        QCOMPARE(rows.at(1), (QStringList{QStringLiteral("Sandton City"), "6", "1", "5", "1"}));
        // 5 on hand less 7 reserved is -2. A shortage is shown as it is and not raised to zero.
        QCOMPARE(rows.at(2), (QStringList{QStringLiteral("Menlyn"), "5", "7", "-2", "10"}));
        QVERIFY(!page.find<QPushButton>("stock_lookup_back"));
    }

    void aBranchShowsItsOwnLines()
    {
        Page page;
        page.search(QStringLiteral("SR-000031"));
        QTRY_VERIFY(page.find<DataTable>("stock_lookup_summary_table"));
        // Selecting Menlyn's line (the second): a click on its branch name reaches the line.
        QLabel* menlyn = nullptr;
        for (auto* label : page.find<DataTable>("stock_lookup_summary_table")->table()->findChildren<QLabel*>()) {
            if (label->text() == QStringLiteral("Menlyn")) menlyn = label;
        }
        QVERIFY(menlyn);
        QTest::mouseClick(menlyn, Qt::LeftButton);
        // The selection is kept as the branch's id, not as the number of the clicked row.
        QCOMPARE(page.page->state().selectedBranchId, std::optional<qint64>(3));
        QVERIFY(page.find<QPushButton>("stock_lookup_back"));
        auto* details = page.find<DataTable>("stock_lookup_details_table");
        QVERIFY(details);
        QCOMPARE(details->rowCount(), 1);
        // The tiles now cover the chosen branch alone, so they repeat the figures of its single
        // line.
        const auto metrics = page.metrics();
        QCOMPARE(metrics.value(QStringLiteral("On hand")), QStringLiteral("5"));
        QCOMPARE(metrics.value(QStringLiteral("Available")), QStringLiteral("-2"));
        QCOMPARE(metrics.value(QStringLiteral("On order")), QStringLiteral("10"));

        QTest::mouseClick(page.find<QPushButton>("stock_lookup_back"), Qt::LeftButton);
        QTRY_VERIFY(page.find<DataTable>("stock_lookup_summary_table"));
        // The summary and the details replace each other, so only one table is on the page at a
        // time.
        QVERIFY(!page.find<DataTable>("stock_lookup_details_table"));
    }

    // In EAN mode there is no step through a branch summary: the lines come up at once, ungrouped,
    // and so there is nothing to go back to.
    void anEanSearchShowsEveryLine()
    {
        Page page;
        QTest::mouseClick(page.find<QPushButton>("stock_lookup_mode_ean"), Qt::LeftButton);
        QCOMPARE(page.find<QLabel>("stock_lookup_search_label")->text(), QStringLiteral("EAN"));
        page.search(QStringLiteral("6009014800563"));
        QCOMPARE(page.lookup.requests.first().first, StockLookupMode::ean);
        QTRY_VERIFY(page.find<DataTable>("stock_lookup_details_table"));
        QVERIFY(!page.find<DataTable>("stock_lookup_summary_table"));
        QVERIFY(!page.find<QPushButton>("stock_lookup_back"));
        auto* details = page.find<DataTable>("stock_lookup_details_table");
        QCOMPARE(details->rowCount(), 3);
        // Of the 12 columns, counted from 0, number 6 is the price and number 7 the promotional
        // price.
        const QList<QStringList> rows = cellsOf(details, 12);
        QCOMPARE(rows.at(1).mid(6, 2), (QStringList{QString(), QString()})); // no price: empty cells
        QCOMPARE(rows.at(3).mid(6, 2), (QStringList{QStringLiteral("R 499.99"), QStringLiteral("R 399.50")}));
        // The tiles add up the lines of all branches: 4 + 5 + 2 on hand less 1 + 7 + 0 reserved
        // gives 11 - 8 = 3.
        QCOMPARE(page.metrics().value(QStringLiteral("Available")), QStringLiteral("3"));
    }

    // Rows found by supplier reference would not fit the new mode, so the page returns to its
    // ready card. The typed value stays and can be searched again.
    void aModeChangeClearsTheRowsAndKeepsTheValue()
    {
        Page page;
        page.search(QStringLiteral("SR-000031"));
        QTRY_VERIFY(page.find<DataTable>("stock_lookup_summary_table"));
        QTest::mouseClick(page.find<QPushButton>("stock_lookup_mode_ean"), Qt::LeftButton);
        QVERIFY(page.find<EmptyStateCard>("stock_lookup_ready"));
        QCOMPARE(page.field()->text(), QStringLiteral("SR-000031"));
    }

    // A blank value is turned down before the port is asked. Since no search took place, the rows
    // of the last one remain, unlike after a search that failed.
    void aBlankValueKeepsThePreviousRows()
    {
        Page page;
        page.search(QStringLiteral("SR-000031"));
        QTRY_VERIFY(page.find<DataTable>("stock_lookup_summary_table"));
        page.search(QStringLiteral("   "));
        QCOMPARE(page.notice(), QStringLiteral("Enter a value to search."));
        QVERIFY(page.find<DataTable>("stock_lookup_summary_table"));
        QCOMPARE(page.lookup.requests.size(), 1);
    }

    void anEmptyAnswerShowsNoResults()
    {
        Page page;
        page.lookup.answer = [](StockLookupMode, const QString&) { return QList<StockLookupRow>{}; };
        page.search(QStringLiteral("SR-404"));
        QTRY_VERIFY(page.find<EmptyStateCard>("stock_lookup_no_results"));
    }

    void failuresShowTheirTexts_data()
    {
        QTest::addColumn<StockLookupFailure>("failure");
        QTest::addColumn<QString>("text");
        QTest::newRow("ERP down") << StockLookupFailure::unavailable
                                  << "Stock lookup requires a connection to the server. Connect and try again.";
        // Only an unreachable server gets a text about the connection; a refusal and an unreadable
        // answer share the general one.
        QTest::newRow("refused") << StockLookupFailure::rejected
                                 << "Unable to load stock from the server. Please try again.";
        QTest::newRow("unreadable") << StockLookupFailure::invalidResponse
                                    << "Unable to load stock from the server. Please try again.";
    }

    void failuresShowTheirTexts()
    {
        QFETCH(StockLookupFailure, failure);
        QFETCH(QString, text);
        Page page;
        // A search that succeeds comes first, so there are rows on the page for the failure to
        // remove.
        page.search(QStringLiteral("SR-000031"));
        QTRY_VERIFY(page.find<DataTable>("stock_lookup_summary_table"));
        page.lookup.answer = [failure](StockLookupMode, const QString&) -> QList<StockLookupRow> {
            throw StockLookupException(failure);
        };
        page.search(QStringLiteral("SR-000032"));
        QTRY_COMPARE(page.notice(), text);
        QVERIFY(!page.find<DataTable>("stock_lookup_summary_table")); // a failed search shows no rows
        // The value that failed stays in the field, ready for another try.
        QCOMPARE(page.field()->text(), QStringLiteral("SR-000032"));
    }

    void oneSearchAtATime()
    {
        Page page;
        page.lookup.gate.held = true;
        page.search(QStringLiteral("SR-000031"));
        QVERIFY(!page.field()->isEnabled());
        QVERIFY(!page.find<QPushButton>("stock_lookup_mode_ean")->isEnabled());
        // Called directly because the disabled field takes no key presses; the page must turn down
        // a second search on its own.
        page.page->search();
        QCOMPARE(page.lookup.requests.size(), 1);
        page.lookup.gate.release();
        QTRY_VERIFY(page.find<DataTable>("stock_lookup_summary_table"));
        QVERIFY(page.field()->isEnabled());
    }
};

QTEST_MAIN(TestStockLookupPage)
#include "tst_stock_lookup_page.moc"
