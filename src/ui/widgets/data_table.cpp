#include "ui/widgets/data_table.h"

#include "ui/focus/page_focus.h"
#include "ui/theme/company_theme.h"

#include <QApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <limits>

namespace valtora {

namespace {
constexpr int cardPadding = 12;
constexpr int edgeMargin = 16;    // before the first and after the last column
constexpr int headingHeight = 56; // at least
constexpr int rowHeight = 48;     // at least
constexpr double dividerThickness = 0.7;
constexpr double focusThickness = 2.0;
constexpr double headingOpacity = 0.12;
constexpr double selectedOpacity = 0.08;
} // namespace

// The table itself: a grid of cells (row 0 holds the headings) over a painted background of heading
// fill, selection marks and dividers. Clicking a selectable row runs its action.
class DataTable::Grid final : public QWidget {
public:
    Grid(const QList<DataTableColumn>& columns, QList<DataTableRow> rows, int minWidth)
        : layout_(new QGridLayout(this)), rows_(std::move(rows)), minWidth_(minWidth)
    {
        setObjectName(QStringLiteral("operations_table_grid"));
        // As tall as the scroller lets it be: the scroller is as tall as the rows laid out at its
        // width, wrapped cells included.
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        layout_->setContentsMargins(edgeMargin, 0, edgeMargin, 0);
        layout_->setHorizontalSpacing(columnSpacing);
        layout_->setVerticalSpacing(0);

        const bool anyWraps =
            std::any_of(columns.begin(), columns.end(), [](const DataTableColumn& column) { return column.wraps; });
        for (int c = 0; c < columns.size(); ++c) {
            auto* heading = new QLabel(columns[c].label, this);
            heading->setObjectName(QStringLiteral("operations_table_heading"));
            heading->setWordWrap(columns[c].wraps);
            heading->setAlignment(alignmentOf(columns[c]));
            applyTextStyle(heading, CompanyTextStyle::labelLarge);
            if (columns[c].wraps) {
                layout_->addWidget(heading, 0, c);
            } else {
                layout_->addWidget(heading, 0, c, sideOf(columns[c]));
            }
            // The room beyond the texts goes to the columns that wrap, when there are any, so that
            // their texts break as little as possible.
            layout_->setColumnStretch(c, columns[c].wraps || !anyWraps ? 1 : 0);
        }
        layout_->setRowMinimumHeight(0, headingHeight);

        for (int r = 0; r < rows_.size(); ++r) {
            const int gridRow = r + 1;
            layout_->setRowMinimumHeight(gridRow, rowHeight);
            const auto& cells = rows_[r].cells;
            for (int c = 0; c < columns.size() && c < cells.size(); ++c) {
                QWidget* cell = cells[c].widget;
                if (cell == nullptr) {
                    auto* label = new QLabel(cells[c].text, this);
                    label->setObjectName(QStringLiteral("operations_table_cell"));
                    label->setTextFormat(Qt::PlainText);
                    label->setWordWrap(columns[c].wraps);
                    label->setAlignment(alignmentOf(columns[c]));
                    applyTextStyle(label, CompanyTextStyle::bodyMedium);
                    // A text fills its cell's height (centred in it), so that the cells mark out
                    // the row's band; one that wraps fills its width too, to break only where the
                    // column ends.
                    if (columns[c].wraps) {
                        layout_->addWidget(label, gridRow, c);
                    } else {
                        layout_->addWidget(label, gridRow, c, sideOf(columns[c]));
                    }
                    continue;
                }
                cell->setParent(this);
                // The columns share the width by stretch, down to each cell's minimum. The style
                // sheet's minimum width lets a button shrink below its text, so a control keeps its
                // styled width.
                cell->ensurePolished();
                cell->setMinimumWidth(std::max(cell->minimumWidth(), cell->sizeHint().width()));
                layout_->addWidget(cell, gridRow, c, alignmentOf(columns[c]));
            }
            if (rows_[r].onSelect) selectable_ = true;
            // Controls the screen gave beyond the columns would float unplaced; they go with the table.
            for (qsizetype c = columns.size(); c < cells.size(); ++c) {
                if (cells[c].widget != nullptr) {
                    cells[c].widget->setParent(this);
                    cells[c].widget->hide();
                }
            }
        }
        setFocusPolicy(selectable_ ? Qt::StrongFocus : Qt::NoFocus);
    }

    bool selectable() const { return selectable_; }
    int current() const { return current_; }

    // Makes `row` current (clamped to the rows; the selected row when -1, else the first).
    void setCurrent(int row)
    {
        if (rows_.isEmpty()) {
            current_ = -1;
            return;
        }
        if (row < 0) {
            row = 0;
            for (int r = 0; r < rows_.size(); ++r)
                if (rows_[r].selected) row = r;
        }
        current_ = std::clamp(row, 0, static_cast<int>(rows_.size()) - 1);
        update();
        if (hasFocus()) bringCurrentIntoSight();
    }

    // The grid lays wrapped cells out for the width it gets.
    bool hasHeightForWidth() const override { return layout_->hasHeightForWidth(); }
    int heightForWidth(int width) const override { return layout_->totalHeightForWidth(width); }

    // At least the table's minimum width, and never narrower than its cells: a fixed minimum width
    // would stand in for the cells' own, and the columns would be squeezed over their texts.
    QSize minimumSizeHint() const override
    {
        const QSize cells = QWidget::minimumSizeHint();
        return {std::max(cells.width(), minWidth_), cells.height()};
    }

protected:
    void paintEvent(QPaintEvent* /*event*/) override
    {
        const CompanyThemeTokens& tokens = CompanyThemeX::companyTheme(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);

        QColor heading = tokens.gold;
        heading.setAlphaF(headingOpacity);
        painter.fillRect(rowBand(0), heading);

        QColor selected = tokens.gold;
        selected.setAlphaF(selectedOpacity);
        for (int r = 0; r < rows_.size(); ++r) {
            if (rows_[r].selected) painter.fillRect(rowBand(r + 1), selected);
        }

        painter.setPen(QPen(tokens.outline, dividerThickness));
        for (int gridRow = 0; gridRow < rows_.size(); ++gridRow) {
            const double y = rowBand(gridRow).bottom();
            painter.drawLine(QPointF(0, y), QPointF(width(), y));
        }

        // The row the keyboard is on, while the keyboard is here.
        if (hasFocus() && current_ >= 0 && current_ < rows_.size()) {
            painter.setPen(QPen(tokens.bronze, focusThickness));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(rowBand(current_ + 1).adjusted(1.5, 1.5, -1.5, -1.5), 6, 6);
        }
    }

    void focusInEvent(QFocusEvent* event) override
    {
        QWidget::focusInEvent(event);
        if (current_ < 0) setCurrent(-1);
        bringCurrentIntoSight();
        update();
    }

    void focusOutEvent(QFocusEvent* event) override
    {
        QWidget::focusOutEvent(event);
        update();
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        const int key = event->key();
        if ((key == Qt::Key_Up || key == Qt::Key_Down) && !rows_.isEmpty()) {
            setCurrent(current_ < 0 ? 0 : current_ + (key == Qt::Key_Up ? -1 : 1));
            return;
        }
        if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) && !event->isAutoRepeat() &&
            current_ >= 0 && current_ < rows_.size() && rows_[current_].onSelect) {
            // As with a click, the action may replace the rows and this grid with them.
            const auto action = rows_[current_].onSelect;
            action();
            return;
        }
        QWidget::keyPressEvent(event);
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton) return;
        for (int r = 0; r < rows_.size(); ++r) {
            if (!rowBand(r + 1).contains(event->position())) continue;
            // The action may replace the rows and so delete this grid; the table disposes of it
            // later, so nothing here is touched after the call.
            if (rows_[r].onSelect) {
                current_ = r;
                const auto action = rows_[r].onSelect;
                action();
            }
            return;
        }
    }

private:
    static Qt::Alignment sideOf(const DataTableColumn& column)
    {
        return column.numeric ? Qt::AlignRight : Qt::AlignLeft;
    }

    static Qt::Alignment alignmentOf(const DataTableColumn& column) { return Qt::AlignVCenter | sideOf(column); }

    // The full-width band of one grid row, from its top to the next row's top: the span of its
    // cells, since the texts fill their cells' height. (The layout's own cell rectangles are those
    // of the last width it was asked a height for, once a text wraps.)
    QRectF rowBand(int gridRow) const
    {
        int top = std::numeric_limits<int>::max();
        int bottom = std::numeric_limits<int>::min();
        for (int c = 0; c < layout_->columnCount(); ++c) {
            const QLayoutItem* item = layout_->itemAtPosition(gridRow, c);
            if (item == nullptr || item->widget() == nullptr) continue;
            const QRect place = item->widget()->geometry();
            top = std::min(top, place.top());
            bottom = std::max(bottom, place.bottom() + 1);
        }
        if (top >= bottom) return {};
        return QRectF(0, top, width(), bottom - top);
    }

    void bringCurrentIntoSight()
    {
        if (current_ < 0 || current_ >= rows_.size()) return;
        bringIntoSight(this, rowBand(current_ + 1).toAlignedRect());
    }

    QGridLayout* layout_;
    QList<DataTableRow> rows_;
    int minWidth_;
    bool selectable_ = false;
    int current_ = -1;
};

// Scrolls the table sideways only; it is as tall as the table, plus the scroll bar while the table
// is wider than the space given.
class DataTable::Scroller final : public QScrollArea {
public:
    Scroller()
    {
        setObjectName(QStringLiteral("operations_table_scroller"));
        setFrameShape(QFrame::NoFrame);
        // The rows take the keyboard themselves; the area around them is no stop of its own.
        setFocusPolicy(Qt::NoFocus);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setWidgetResizable(true);
        viewport()->setAutoFillBackground(false);
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    void setGrid(Grid* grid)
    {
        auto* old = static_cast<Grid*>(widget());
        // Rows replaced under the keyboard (a row chosen by Enter, a box ticked by Space) keep the
        // focus: on the same row, or on the control of the same name.
        const bool focused = old != nullptr && old->hasFocus();
        if (focused) grid->setCurrent(old->current());
        QWidget* focus = QApplication::focusWidget();
        const QString focusedControl =
            old != nullptr && focus != nullptr && old->isAncestorOf(focus) ? focus->objectName() : QString();
        if (old != nullptr) {
            takeWidget();
            old->hide();
            old->deleteLater();
        }
        setWidget(grid);
        grid->setAutoFillBackground(false);
        if (focused && grid->selectable()) grid->setFocus(Qt::OtherFocusReason);
        if (!focusedControl.isEmpty()) {
            if (auto* control = grid->findChild<QWidget*>(focusedControl); control != nullptr && control->isEnabled())
                control->setFocus(Qt::OtherFocusReason);
        }
        updateGeometry();
    }

    bool hasHeightForWidth() const override { return true; }

    int heightForWidth(int width) const override
    {
        const QWidget* grid = widget();
        if (grid == nullptr) return 0;
        const int needed = neededWidth();
        int height = grid->hasHeightForWidth() ? grid->heightForWidth(std::max(width - 2 * frameWidth(), needed))
                                               : grid->sizeHint().height();
        if (width < needed) height += horizontalScrollBar()->sizeHint().height();
        return height + 2 * frameWidth();
    }

    QSize sizeHint() const override
    {
        const QWidget* grid = widget();
        const int width = grid == nullptr ? 0 : std::max(grid->sizeHint().width(), neededWidth());
        return {width, heightForWidth(width)};
    }

    QSize minimumSizeHint() const override { return {0, heightForWidth(0)}; }

private:
    int neededWidth() const
    {
        const QWidget* grid = widget();
        if (grid == nullptr) return 0;
        return std::max(grid->minimumWidth(), grid->minimumSizeHint().width());
    }
};

DataTable::DataTable(QList<DataTableColumn> columns, QList<DataTableRow> rows, int minWidth, QWidget* parent)
    : CompanyGlassCard(nullptr, QMargins(cardPadding, cardPadding, cardPadding, cardPadding), parent),
      columns_(std::move(columns)), minWidth_(minWidth), scroller_(new Scroller)
{
    setObjectName(QStringLiteral("operations_table"));
    setChild(scroller_);
    setRows(std::move(rows));
}

void DataTable::setRows(QList<DataTableRow> rows)
{
    rowCount_ = static_cast<int>(rows.size());
    scroller_->setGrid(new Grid(columns_, std::move(rows), minWidth_));
}

QScrollArea* DataTable::scroller() const
{
    return scroller_;
}

QWidget* DataTable::table() const
{
    return scroller_->widget();
}

int DataTable::currentRow() const
{
    auto* grid = static_cast<Grid*>(scroller_->widget());
    return grid == nullptr ? -1 : grid->current();
}

bool DataTable::focusRow(int row)
{
    auto* grid = static_cast<Grid*>(scroller_->widget());
    if (grid == nullptr || !grid->selectable() || !grid->isEnabled() || !grid->isVisibleTo(window())) return false;
    grid->setCurrent(row);
    grid->setFocus(Qt::OtherFocusReason);
    return true;
}

} // namespace valtora
