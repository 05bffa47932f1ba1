#pragma once

#include "ui/widgets/company_glass_card.h"

#include <QList>
#include <QString>

#include <functional>

class QScrollArea;

namespace valtora {

struct DataTableColumn {
    QString label;
    bool numeric = false; // numbers align right, heading included
    // Its texts (heading included) break between words when the table is narrower than its texts in
    // one line, so that a narrow window keeps every column, the amounts whole, without scrolling.
    bool wraps = false;
};

// One cell: its text, or a control (a check box, an icon button) shown instead; the table takes the
// control over.
struct DataTableCell {
    DataTableCell(QString text = {}) : text(std::move(text)) {} // NOLINT: cells are written as plain texts
    DataTableCell(const char* text) : text(QString::fromUtf8(text)) {}
    DataTableCell(QWidget* control) : widget(control) {}

    QString text;
    QWidget* widget = nullptr;
};

struct DataTableRow {
    QList<DataTableCell> cells;
    bool selected = false;          // drawn marked
    std::function<void()> onSelect; // run when the row is clicked; none: the row is not selectable
};

// A data table in a glass card (padding 12). The table is at least `minWidth` pixels wide, and never
// narrower than its cells' texts and controls, and scrolls sideways when the card is narrower rather
// than squeezing its columns; the heading row is
// filled with gold at 12%, headings in label large, cells in body medium, 32 px between columns and
// 0.7 px dividers between rows. Screens use 1050 px, and 760 px for narrow tables; a table whose
// wrapping columns let it fit a narrow window asks for 0.
//
// A table with selectable rows answers the keyboard: Tab reaches it, Up and Down move the current
// row (outlined, and scrolled into sight) and Enter, Return or Space select it as a click does.
// When the rows are replaced while the table has the focus, the new rows keep it, and the current
// row with it.
class DataTable : public CompanyGlassCard {
    Q_OBJECT

public:
    static constexpr int columnSpacing = 32;

    DataTable(QList<DataTableColumn> columns, QList<DataTableRow> rows, int minWidth, QWidget* parent = nullptr);

    // Replaces every row; the controls of the old rows are deleted.
    void setRows(QList<DataTableRow> rows);
    int rowCount() const { return rowCount_; }
    int minTableWidth() const { return minWidth_; }

    // The sideways scrolling area and the table inside it.
    QScrollArea* scroller() const;
    QWidget* table() const;

    // The row the keyboard is on (0 for the first), -1 for none.
    int currentRow() const;
    // Puts the focus on the table with `row` current (the selected row when -1, else the first);
    // false when no row can be selected.
    bool focusRow(int row = -1);

private:
    class Grid;
    class Scroller;

    QList<DataTableColumn> columns_;
    int minWidth_;
    int rowCount_ = 0;
    Scroller* scroller_;
};

} // namespace valtora
