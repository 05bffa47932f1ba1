/*
 * Checks the layout, colours, and mouse and keyboard handling of the back-office widgets by
 * building them with sample data and measuring the result. A widget usually goes into a Shown
 * window of a chosen width, and its geometry is read once the window is exposed and pending events
 * have run. The page tests show a TitledPage as its own window, and the notice colours are read
 * without showing anything. The tests share only the application theme, which initTestCase applies
 * before the first of them; each builds its own widgets and data. Inner labels are found by object
 * name, so those names are part of what is checked.
 */
#include "ui/focus/page_focus.h"
#include "ui/glyphs/glyph.h"
#include "ui/pages/titled_page.h"
#include "ui/theme/company_theme.h"
#include "ui/widgets/data_table.h"
#include "ui/widgets/empty_state_card.h"
#include "ui/widgets/flow_layout.h"
#include "ui/widgets/metric_tile.h"
#include "ui/widgets/status_notice.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtTest>

using namespace valtora;

namespace {

QIcon anIcon()
{
    return glyphIcon(Glyph::storage, Qt::black);
}

// The second value marks a numeric column, whose heading and cells sit at the right. With the
// third value left out, a column does not ask for wrapping.
QList<DataTableColumn> invoiceColumns()
{
    return {{QStringLiteral("Invoice no."), false},
            {QStringLiteral("Customer"), false},
            {QStringLiteral("Sale total"), true},
            {QStringLiteral("Balance"), true}};
}

// Without an action the row cannot be chosen: a click on it does nothing, and a table made only of
// such rows takes no focus. The four cells match the four invoiceColumns() in order.
DataTableRow invoiceRow(const QString& number, std::function<void()> onSelect = {})
{
    return DataTableRow{
        .cells = {number, QStringLiteral("Walk-in customer"), QStringLiteral("R 1,234.50"), QStringLiteral("R 0.00")},
        .selected = false,
        .onSelect = std::move(onSelect)};
}

// A widget shown in a window of the given width, laid out.
template <typename W> struct Shown {
    // The window is held by value and becomes the parent of the widget through the layout, so the
    // widget dies with the Shown object at the end of the test. The pointer beside it does not own
    // anything.
    QWidget window;
    W* widget;

    Shown(W* made, int width, int height = 800) : widget(made)
    {
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(made);
        // The stretch takes the spare height, so the widget keeps the height it asks for instead
        // of being pulled to the 800 px of the window. Tests that compare exact heights depend on
        // this.
        layout->addStretch(1);
        window.resize(width, height);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Showing and resizing post layout requests; they have to be handled before a test reads
        // any geometry.
        QCoreApplication::processEvents();
    }
};

// Searches all descendants, not just direct children, and returns null when no label has that
// object name. A label renamed in its widget has to be renamed in these tests too.
QLabel* labelNamed(const QWidget* parent, const char* name)
{
    return parent->findChild<QLabel*>(QString::fromLatin1(name));
}

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot whose name ends in _data
// is not a test itself: it fills the table of rows for the slot of the same name, which then runs
// once per row.
class TestBackOfficeWidgets : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the tests. The theme is set on the application, so widgets made later find
    // the colours and fonts that the tests compare with.
    void initTestCase() { applyCompanyTheme(*qApp, buildCompanyTheme()); }

    // ---- DataTable ----

    void aNarrowCardScrollsTheTableSideways_data()
    {
        // The column name and type must match the QFETCH in the test, which looks values up by
        // that name.
        QTest::addColumn<int>("minWidth");
        QTest::addColumn<int>("cardWidth");
        QTest::newRow("1050 in 900") << 1050 << 900;
        QTest::newRow("760 in 500") << 760 << 500;
    }

    void aNarrowCardScrollsTheTableSideways()
    {
        QFETCH(int, minWidth);
        QFETCH(int, cardWidth);
        Shown shown(new DataTable(invoiceColumns(), {invoiceRow("INV1"), invoiceRow("INV2")}, minWidth), cardWidth);
        DataTable* table = shown.widget;

        // The table keeps its minimum width although the card is narrower, which is what makes
        // scrolling necessary.
        QVERIFY2(table->table()->width() >= minWidth, qPrintable(QString::number(table->table()->width())));
        QScrollBar* bar = table->scroller()->horizontalScrollBar();
        QVERIFY(bar->isVisible());
        // The bar must reach the right edge of the table: 1050 px seen through a viewport of 900
        // leaves at least 150 px to scroll, and a narrower viewport leaves more.
        QVERIFY(bar->maximum() >= minWidth - table->scroller()->viewport()->width());
        // The bar is added below the rows, not taken from them.
        QVERIFY(table->scroller()->viewport()->height() >= table->table()->height());
    }

    // Cells that need more than the table's minimum width widen the table, which then scrolls
    // sideways in its card; no column is squeezed below its text.
    void cellsWiderThanTheMinimumWidenTheTable()
    {
        const QString longText(QStringLiteral("A customer name long enough to need more than its share of the width"));
        QList<DataTableRow> rows{invoiceRow(QStringLiteral("INVJHB1Z000204"))};
        // Only the customer cell is made long. The minimum of 300 is well under the card's 500, so
        // a table wider than the card can only come from its texts.
        rows.front().cells[1] = longText;
        Shown shown(new DataTable(invoiceColumns(), rows, 300), 500);
        DataTable* table = shown.widget;

        QVERIFY2(table->table()->width() > 500, qPrintable(QString::number(table->table()->width())));
        // The search covers heading labels as well as row cells, so a heading may not be cut
        // either.
        for (QLabel* cell : table->table()->findChildren<QLabel*>()) {
            const int needed = cell->fontMetrics().horizontalAdvance(cell->text());
            QVERIFY2(cell->width() >= needed,
                     qPrintable(cell->text() + QStringLiteral(" is cut to ") + QString::number(cell->width()) +
                                QStringLiteral(" of ") + QString::number(needed) + QStringLiteral(" px")));
        }
        QVERIFY(table->scroller()->horizontalScrollBar()->isVisible());
        // The range is exactly the hidden part of the table: less would leave the last column out
        // of reach, more would scroll into empty space.
        QCOMPARE(table->scroller()->horizontalScrollBar()->maximum(),
                 table->table()->width() - table->scroller()->viewport()->width());
    }

    void aWideCardStretchesTheTableWithoutScrolling()
    {
        Shown shown(new DataTable(invoiceColumns(), {invoiceRow("INV1")}, 1050), 1400);
        DataTable* table = shown.widget;

        QVERIFY(!table->scroller()->horizontalScrollBar()->isVisible());
        // The minimum width of 1050 is a lower limit, not a fixed size: in a card of 1400 the
        // table fills the viewport exactly.
        QCOMPARE(table->table()->width(), table->scroller()->viewport()->width());
        QVERIFY(table->table()->width() > 1050);
    }

    void numericColumnsAlignRight()
    {
        Shown shown(new DataTable(invoiceColumns(), {invoiceRow("INV1")}, 1050), 1200);
        auto* grid = qobject_cast<QGridLayout*>(shown.widget->table()->layout());
        QVERIFY(grid != nullptr);
        // Grid row 0 holds the headings and row 1 the first data row, so a heading is checked to
        // line up with the amounts below it.
        for (int row : {0, 1}) {
            QVERIFY(grid->itemAtPosition(row, 0)->alignment() & Qt::AlignLeft);
            QVERIFY(grid->itemAtPosition(row, 2)->alignment() & Qt::AlignRight);
            QVERIFY(grid->itemAtPosition(row, 3)->alignment() & Qt::AlignRight);
        }
        QCOMPARE(grid->horizontalSpacing(), DataTable::columnSpacing);
        // A right-aligned cell ends where its column ends.
        const QRect cell = grid->cellRect(1, 3);
        // The alignment belongs to the grid item, so a cell may be narrower than its column and
        // still has to touch the column's right edge. Both sides use QRect::right(), which is the
        // last pixel inside the rectangle, so they compare without a correction.
        QCOMPARE(grid->itemAtPosition(1, 3)->widget()->geometry().right(), cell.right());
    }

    void clickingARowRunsItsAction()
    {
        int selected = -1;
        DataTable* table = nullptr;
        // The middle row has no action on purpose, to show that a click there is ignored and does
        // not fall to a neighbour.
        QList<DataTableRow> rows{invoiceRow("INV1", [&selected] { selected = 0; }), invoiceRow("INV2"),
                                 invoiceRow("INV3", [&selected] { selected = 2; })};
        Shown shown(new DataTable(invoiceColumns(), rows, 1050), 1200);
        table = shown.widget;
        auto* grid = qobject_cast<QGridLayout*>(table->table()->layout());

        // The headings take grid row 0, so data row n lies in grid row n + 1: grid row 3 is INV3,
        // whose action stores 2. Cell rectangles are in the coordinates of the table widget, which
        // is why the click is sent to that widget.
        QTest::mouseClick(table->table(), Qt::LeftButton, {}, grid->cellRect(3, 1).center());
        QCOMPARE(selected, 2);
        // Reset to a value no action stores, so that a later -1 proves nothing ran.
        selected = -1;
        QTest::mouseClick(table->table(), Qt::LeftButton, {}, grid->cellRect(2, 1).center()); // no action
        QCOMPARE(selected, -1);
        QTest::mouseClick(table->table(), Qt::LeftButton, {}, grid->cellRect(0, 1).center()); // the headings
        QCOMPARE(selected, -1);
    }

    // The action calls setRows() while the click on its own row is still being handled, so the
    // table has to survive losing the row, its control and the running action in the middle of the
    // call.
    void aRowActionMayReplaceTheRows()
    {
        DataTable* table = nullptr;
        // QPointer turns null when the checkbox is destroyed, which lets the test see the deletion
        // without touching freed memory.
        QPointer<QCheckBox> oldControl = new QCheckBox;
        QList<DataTableRow> rows{
            DataTableRow{.cells = {oldControl.data(), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")},
                         .selected = true,
                         .onSelect = [&table] {
                             table->setRows({invoiceRow("NEW1"), invoiceRow("NEW2")});
                         }}};
        Shown shown(new DataTable(invoiceColumns(), rows, 1050), 1200);
        table = shown.widget;
        // A widget given as a cell is taken over by the table, which becomes its parent and so
        // decides when it is deleted.
        QCOMPARE(oldControl->parentWidget(), table->table());

        auto* grid = qobject_cast<QGridLayout*>(table->table()->layout());
        QTest::mouseClick(table->table(), Qt::LeftButton, {}, grid->cellRect(1, 1).center());
        // Objects released with deleteLater() wait for a DeferredDelete event, which
        // processEvents() would not deliver here. Sending these events by hand makes the old
        // control really go before it is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        QCOMPARE(table->rowCount(), 2);
        QVERIFY2(oldControl.isNull(), "the replaced row's control was not deleted");
        QStringList texts;
        for (const QLabel* cell : table->table()->findChildren<QLabel*>(QStringLiteral("operations_table_cell"))) {
            if (cell->text().startsWith(QStringLiteral("NEW"))) texts << cell->text();
        }
        // Sorted because the check is about which rows exist, not the order in which
        // findChildren() returns them.
        texts.sort();
        QCOMPARE(texts, (QStringList{"NEW1", "NEW2"}));
    }

    // Up, Down and Enter reach every selectable row without the mouse, Tab reaches the table, and the
    // rows that a choice brings keep the keyboard on the same row.
    void theKeyboardMovesThroughTheRowsAndChoosesOne()
    {
        QList<int> chosen;
        DataTable* table = nullptr;
        const auto rowsChoosing = [&chosen, &table](const QString& prefix) {
            QList<DataTableRow> rows;
            for (int r = 0; r < 3; ++r) {
                // The prefix and row number are copied since the action outlives this call, while
                // chosen and table are references to locals of the test that outlive the rows.
                rows.append(invoiceRow(prefix + QString::number(r), [&chosen, &table, prefix, r] {
                    chosen.append(r);
                    // As a page does: the choice publishes a state and the rows are drawn again.
                    QList<DataTableRow> again;
                    for (int n = 0; n < 3; ++n)
                        again.append(invoiceRow(prefix + QString::number(n), [&chosen, n] { chosen.append(n); }));
                    table->setRows(again);
                    // New rows bring new widgets, so the tab order is set again after each
                    // replacement; the last Tab of this test relies on it to reach the button.
                    keepTabOrder(table->window());
                }));
            }
            return rows;
        };
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* field = new QLineEdit;
        layout->addWidget(field);
        table = new DataTable(invoiceColumns(), {}, 0);
        layout->addWidget(table);
        auto* after = new QPushButton(QStringLiteral("After"));
        layout->addWidget(after);
        // The table starts empty and gets its rows here, so it has to become focusable through
        // setRows() and not only through its constructor.
        table->setRows(rowsChoosing(QStringLiteral("INV")));
        keepTabOrder(&window);
        window.resize(700, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCoreApplication::processEvents();
        field->setFocus();
        // The field before the table holds the focus, so one Tab should enter the table, with the
        // first row current.
        QTest::keyClick(&window, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), table->table());
        QCOMPARE(table->currentRow(), 0);

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down); // past the last row: it stays there
        QCOMPARE(table->currentRow(), 2);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        // The current row went 0, 1, 2, stayed at 2 on the third Down and came back to 1 on Up, so
        // Return chooses row 1. That action replaces the rows, and the position must survive it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(chosen, QList<int>{1});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(QApplication::focusWidget(), table->table()); // the new rows kept the keyboard
        QCOMPARE(table->currentRow(), 1);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        // Key_Enter is the key on the number pad and Key_Return the main one; both have to choose.
        // Up moved from row 1 to row 0, so 0 is added after the 1.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter);
        QCOMPARE(chosen, (QList<int>{1, 0}));
        // Tab leaves the table in one step instead of walking through its rows, so the next stop
        // is the button.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), after);
    }

    void aTableWithoutSelectableRowsTakesNoFocus()
    {
        Shown shown(new DataTable(invoiceColumns(), {invoiceRow("INV1")}, 0), 700);
        QCOMPARE(shown.widget->table()->focusPolicy(), Qt::NoFocus);
        // With no row to choose, focusRow() reports false, so a caller can send the focus
        // elsewhere.
        QVERIFY(!shown.widget->focusRow());
    }

    // In a card too narrow for its texts in one line, the wrapping columns break between words and
    // the amounts stay whole: nothing scrolls sideways and no text is cut.
    void wrappingColumnsKeepANarrowTableWithinItsCard()
    {
        const QList<DataTableColumn> columns{{QStringLiteral("Invoice no."), false},
                                             {QStringLiteral("Customer"), false, true},
                                             {QStringLiteral("Sale total"), true},
                                             {QStringLiteral("Balance"), true}};
        const DataTableRow row{.cells = {QStringLiteral("LBRB000302"),
                                         QStringLiteral("Sipho Mokoena of Mokoena Family Holdings (C-2210)"),
                                         QStringLiteral("R 12,450.50"), QStringLiteral("R 11,200.50")},
                               .selected = false,
                               .onSelect = {}};
        // A minimum width of 0 leaves the width to the contents and the card, so any overflow at
        // 520 px would come from the texts.
        Shown shown(new DataTable(columns, {row, row}, 0), 520);
        DataTable* table = shown.widget;
        QCOMPARE(table->scroller()->horizontalScrollBar()->maximum(), 0);
        QVERIFY(table->table()->width() <= table->scroller()->viewport()->width());
        for (const QLabel* cell : table->table()->findChildren<QLabel*>()) {
            const QFontMetrics metrics(cell->font());
            // A wrapping label is cut when it is too low for its lines at its present width, a
            // single-line label when it is too narrow for its text, so each kind gets its own
            // check.
            if (cell->wordWrap()) {
                QVERIFY2(cell->heightForWidth(cell->width()) <= cell->height(),
                         qPrintable(QStringLiteral("%1: %2x%3 needs %4; grid %5x%6 scroller %7x%8 hfw %9")
                                        .arg(cell->text())
                                        .arg(cell->width())
                                        .arg(cell->height())
                                        .arg(cell->heightForWidth(cell->width()))
                                        .arg(table->table()->width())
                                        .arg(table->table()->height())
                                        .arg(table->scroller()->width())
                                        .arg(table->scroller()->height())
                                        .arg(table->table()->heightForWidth(table->table()->width()))));
            } else {
                QVERIFY2(metrics.horizontalAdvance(cell->text()) <= cell->contentsRect().width(),
                         qPrintable(cell->text()));
            }
        }
    }

    // ---- MetricTile ----

    // An invoice number is one long word: the tile widens for it rather than cutting it.
    void aMetricWidensForAWordLongerThanTheTile()
    {
        Shown shown(new MetricTile(QStringLiteral("Invoice no."), QStringLiteral("R 10.00")), 600);
        QCOMPARE(shown.widget->width(), MetricTile::tileWidth);
        shown.widget->setValue(QStringLiteral("INVJHB1Z000000010"));
        // Lets the layout place the value label at the new tile width before the label is
        // measured.
        QCoreApplication::processEvents();
        const QLabel* value = labelNamed(shown.widget, "operations_metric_value");
        QVERIFY(shown.widget->width() > MetricTile::tileWidth);
        QVERIFY2(QFontMetrics(value->font()).horizontalAdvance(value->text()) <= value->contentsRect().width(),
                 qPrintable(QString::number(value->contentsRect().width())));
        shown.widget->setValue(QStringLiteral("R 10.00"));
        // No events are processed before this check, so setValue() itself has to bring the tile
        // back to its normal width; growth for a long value must not stick.
        QCOMPARE(shown.widget->width(), MetricTile::tileWidth);
    }

    // A tile's texts are laid out at the tile's own width, whatever width a column offers it: a
    // label that wraps there gets its lines, one that fits takes one line.
    void aMetricIsAsTallAsItsTextsAtItsOwnWidth()
    {
        auto* column = new QWidget;
        auto* layout = new QVBoxLayout(column);
        auto* shortLabel = new MetricTile(QStringLiteral("Items"), QStringLiteral("3"));
        auto* twoWords = new MetricTile(QStringLiteral("Invoice amount"), QStringLiteral("R 57.75"));
        auto* wrapping =
            new MetricTile(QStringLiteral("Selected outstanding amount of the debtor"), QStringLiteral("R 115.00"));
        for (MetricTile* metric : {shortLabel, twoWords, wrapping})
            layout->addWidget(metric);
        Shown shown(column, 700);
        // Equal heights mean that the two-word label still fits on one line. If the height were
        // worked out for a width narrower than the tile's own, this tile would come out taller.
        QCOMPARE(twoWords->height(), shortLabel->height());
        QVERIFY(wrapping->height() > shortLabel->height());
        for (const QLabel* text : wrapping->findChildren<QLabel*>())
            QVERIFY2(text->heightForWidth(text->width()) <= text->height(), qPrintable(text->text()));
    }

    // ---- FlowLayout ----

    void aFlowRowWrapsWhatDoesNotFit_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("rows");
        // Tiles are 190 wide with gaps of 12, so three need 3 * 190 + 2 * 12 = 594 and two need
        // 392. Thus 700 holds three in one row, 450 holds two and pushes the third down, and 200
        // holds one per row.
        QTest::newRow("room for three") << 700 << 1;
        QTest::newRow("room for two") << 450 << 2;
        QTest::newRow("room for one") << 200 << 3;
    }

    void aFlowRowWrapsWhatDoesNotFit()
    {
        QFETCH(int, width);
        QFETCH(int, rows);
        auto* holder = new QWidget;
        auto* flow = new FlowLayout(holder, 12, 12);
        QList<QWidget*> tiles;
        for (int i = 0; i < 3; ++i) {
            auto* tile = new QWidget;
            tile->setFixedSize(190, 80);
            flow->addWidget(tile);
            tiles.append(tile);
        }
        Shown shown(holder, width);
        // Tiles in one row share the same top, so the number of different tops is the number of
        // rows.
        QSet<int> tops;
        for (const QWidget* tile : tiles) {
            tops.insert(tile->y());
            QVERIFY(tile->geometry().right() < holder->width());
        }
        QCOMPARE(tops.size(), rows);
        // The height must follow the wrapping: three rows give 3 * 80 + 2 * 12 = 264, one row
        // gives 80. The sum has no room for outer margins, so the flow may not add any.
        QCOMPARE(holder->height(), rows * 80 + (rows - 1) * 12);
    }

    // ---- MetricTile ----

    void aMetricWithoutAGlyphStartsWithItsLabel()
    {
        Shown shown(new MetricTile(QStringLiteral("No. of items"), QStringLiteral("3")), 400);
        QCOMPARE(shown.widget->width(), MetricTile::tileWidth);
        // Without a glyph the icon label must not exist at all; an empty one would still take
        // space and push the label below the top padding of 16.
        QVERIFY(shown.widget->findChild<QLabel*>(QStringLiteral("operations_metric_icon")) == nullptr);
        QCOMPARE(labelNamed(shown.widget, "operations_metric_label")->y(), 16);
    }

    void aMetricWithAGlyphLeavesAGapUnderIt()
    {
        Shown shown(new MetricTile(QStringLiteral("Invoice amount"), QStringLiteral("R 10.00"), anIcon()), 400);
        QCOMPARE(shown.widget->width(), MetricTile::tileWidth);
        const QLabel* icon = labelNamed(shown.widget, "operations_metric_icon");
        QVERIFY(icon != nullptr);
        QCOMPARE(icon->y(), 16);
        // Top padding of 16, an icon 24 high and a gap of 8 put the label at 48.
        QCOMPARE(labelNamed(shown.widget, "operations_metric_label")->y(), 16 + 24 + 8);
        const QLabel* label = labelNamed(shown.widget, "operations_metric_label");
        // QRect::bottom() is the last row inside the label, so 1 is added to reach its edge, and
        // then the gap of 4.
        QCOMPARE(labelNamed(shown.widget, "operations_metric_value")->y(), label->geometry().bottom() + 1 + 4);
    }

    // ---- StatusNotice ----

    void noticesTakeTheErrorOrSuccessColour()
    {
        StatusNotice notice(QStringLiteral("Saved."), false);
        QCOMPARE(notice.tone(), CompanyThemeX::companyTheme(&notice).success);
        notice.setError(true);
        QCOMPARE(notice.tone(), currentCompanyTheme().scheme.error);
        // Something held is neither: the warning colour, apart from both.
        notice.setKind(StatusNoticeKind::warning);
        QVERIFY(!notice.isError());
        QCOMPARE(notice.tone(), currentCompanyTheme().warning);
        QVERIFY(currentCompanyTheme().warning.isValid());
        QVERIFY(notice.tone() != currentCompanyTheme().scheme.error);
        QVERIFY(notice.tone() != CompanyThemeX::companyTheme(&notice).success);
        // Clearing the error also clears the warning: the notice goes back to success, not to the
        // kind set before.
        notice.setError(false);
        QCOMPARE(notice.tone(), CompanyThemeX::companyTheme(&notice).success);
        const QLabel* message = labelNamed(&notice, "operations_notice_message");
        QVERIFY(message->wordWrap());
        // The text can be selected with the mouse, so a user can copy a message.
        QVERIFY(message->textInteractionFlags() & Qt::TextSelectableByMouse);
    }

    void aLongNoticeWrapsInsteadOfWidening()
    {
        // The sentence has 30 characters, so twelve of them make 360, far more than one line of
        // 400 px holds.
        const QString text = QStringLiteral("The ERP could not be reached. ").repeated(12);
        Shown shown(new StatusNotice(text, true), 400);
        QCOMPARE(shown.widget->width(), 400);
        QVERIFY(labelNamed(shown.widget, "operations_notice_message")->height() > 40);
    }

    // ---- TitledPage ----

    void theTitledPageCentresAtMost1440Pixels_data()
    {
        QTest::addColumn<int>("windowWidth");
        QTest::addColumn<int>("bodyWidth");
        // At 2000 the body stops at its limit of 1440 with 280 left on each side. At 800 the limit
        // does not matter and the page keeps 24 on each side, which leaves 752.
        QTest::newRow("wide window") << 2000 << 1440;
        QTest::newRow("narrow window") << 800 << 800 - 48;
    }

    void theTitledPageCentresAtMost1440Pixels()
    {
        QFETCH(int, windowWidth);
        QFETCH(int, bodyWidth);
        auto* body = new QLabel(QStringLiteral("body"));
        TitledPage workspace(QStringLiteral("Returns"), QStringLiteral("Look up an invoice."), anIcon(), body);
        workspace.resize(windowWidth, 900);
        workspace.show();
        QVERIFY(QTest::qWaitForWindowExposed(&workspace));
        QCoreApplication::processEvents();

        // Positions are measured in the viewport, since the body and header labels have different
        // parents and their own y() values could not be compared.
        const QPoint topLeft = body->mapTo(workspace.viewport(), QPoint(0, 0));
        QCOMPARE(body->width(), bodyWidth);
        QCOMPARE(topLeft.x(), (windowWidth - bodyWidth) / 2);
        const QLabel* subtitle = labelNamed(&workspace, "operations_workspace_subtitle");
        const QLabel* icon = labelNamed(&workspace, "operations_workspace_icon");
        // The header ends at whichever reaches lower, the icon or the subtitle, because font
        // metrics decide which of them is taller. The body starts 24 below that.
        const int headerBottom = std::max(subtitle->mapTo(workspace.viewport(), QPoint(0, subtitle->height())).y(),
                                          icon->mapTo(workspace.viewport(), QPoint(0, icon->height())).y());
        QCOMPARE(topLeft.y(), headerBottom + 24);
        const QLabel* title = labelNamed(&workspace, "operations_workspace_title");
        // For the same reason the top margin of 24 is measured to the higher of the icon and the
        // title.
        QCOMPARE(std::min(icon->mapTo(workspace.viewport(), QPoint(0, 0)).y(),
                          title->mapTo(workspace.viewport(), QPoint(0, 0)).y()),
                 24);
        QCOMPARE(subtitle->y(), title->geometry().bottom() + 1 + 4);
        QCOMPARE(icon->size(), QSize(56, 56));
    }

    // ---- EmptyStateCard ----

    void theEmptyStateCentresItsTexts()
    {
        Shown shown(new EmptyStateCard(anIcon(), QStringLiteral("No results found"),
                                       QStringLiteral("No eligible slips were found.")),
                    600);
        const QLabel* title = labelNamed(shown.widget, "operations_empty_state_title");
        const QLabel* message = labelNamed(shown.widget, "operations_empty_state_message");
        const QLabel* icon = labelNamed(shown.widget, "operations_empty_state_icon");
        QVERIFY(title->alignment() & Qt::AlignHCenter);
        QVERIFY(message->alignment() & Qt::AlignHCenter);
        QCOMPARE(icon->size(), QSize(32, 32));
        // The gaps are 12 from icon to title and 8 from title to message, again with 1 added
        // because bottom() lies inside the rectangle.
        QCOMPARE(title->y(), icon->geometry().bottom() + 1 + 12);
        QCOMPARE(message->y(), title->geometry().bottom() + 1 + 8);
        QCOMPARE(shown.widget->padding(), QMargins(32, 32, 32, 32));
    }

    // ---- a whole page, rendered for review ----

    void rendersABackOfficePage()
    {
        auto* body = new QWidget;
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(16);
        column->addWidget(new StatusNotice(QStringLiteral("The invoice could not be loaded from the ERP."), true));
        column->addWidget(new StatusNotice(QStringLiteral("Payment posted."), false));
        auto* metrics = new QHBoxLayout;
        metrics->setSpacing(12);
        metrics->addWidget(new MetricTile(QStringLiteral("NO. OF ITEMS"), QStringLiteral("3"), anIcon()));
        metrics->addWidget(new MetricTile(QStringLiteral("INVOICE AMOUNT"), QStringLiteral("R 1,234.50")));
        // The stretch takes the remaining width, so the tiles stay together at the left.
        metrics->addStretch(1);
        column->addLayout(metrics);
        DataTableRow selected = invoiceRow("INVJHB2Z000002");
        selected.selected = true;
        column->addWidget(new DataTable(invoiceColumns(), {invoiceRow("INVJHB2Z000001"), selected}, 1050));
        column->addWidget(new EmptyStateCard(anIcon(), QStringLiteral("No results found"),
                                             QStringLiteral("No eligible slips were found.")));
        TitledPage workspace(QStringLiteral("Lay-by payments"),
                             QStringLiteral("Search active lay-bys, receive instalments or expire them."), anIcon(),
                             body);
        workspace.resize(1280, 1000);
        workspace.show();
        QVERIFY(QTest::qWaitForWindowExposed(&workspace));
        QCoreApplication::processEvents();
        // Saving does not create missing folders, so the path is made first. The macro has to
        // expand to a string literal, because QStringLiteral works on literals only.
        QDir().mkpath(QStringLiteral(VALTORA_TEST_ARTEFACTS_DIR));
        QVERIFY(workspace.grab().save(
            QDir(QStringLiteral(VALTORA_TEST_ARTEFACTS_DIR)).filePath(QStringLiteral("operations_page.png"))));
    }
};

// Supplies main() with a QApplication, which widgets need, and runs the class. The moc include
// below it is required because a class with Q_OBJECT is declared in a .cpp file, and it has to
// come after the class.
QTEST_MAIN(TestBackOfficeWidgets)
#include "tst_back_office_widgets.moc"
