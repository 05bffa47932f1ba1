#include "ui/widgets/operations_table.h"

#include "ui/theme/company_theme.h"

#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

namespace valtora {

namespace {
constexpr int cardPadding = 12;
constexpr int edgeMargin = 16;    // before the first and after the last column
constexpr int headingHeight = 56; // at least
constexpr int rowHeight = 48;     // at least
constexpr double dividerThickness = 0.7;
constexpr double headingOpacity = 0.12;
constexpr double selectedOpacity = 0.08;
} // namespace

// The table itself: a grid of cells (row 0 holds the headings) over a painted background of heading
// fill, selection marks and dividers. Clicking a selectable row runs its action.
class OperationsTable::Grid final : public QWidget {
public:
    Grid(const QList<OperationsTableColumn>& columns, QList<OperationsTableRow> rows, int minWidth)
        : layout_(new QGridLayout(this)), rows_(std::move(rows)), minWidth_(minWidth)
    {
        setObjectName(QStringLiteral("operations_table_grid"));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        layout_->setContentsMargins(edgeMargin, 0, edgeMargin, 0);
        layout_->setHorizontalSpacing(columnSpacing);
        layout_->setVerticalSpacing(0);

        for (int c = 0; c < columns.size(); ++c) {
            auto* heading = new QLabel(columns[c].label, this);
            heading->setObjectName(QStringLiteral("operations_table_heading"));
            applyTextStyle(heading, CompanyTextStyle::labelLarge);
            layout_->addWidget(heading, 0, c, alignmentOf(columns[c]));
            layout_->setColumnStretch(c, 1);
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
                    applyTextStyle(label, CompanyTextStyle::bodyMedium);
                    cell = label;
                } else {
                    cell->setParent(this);
                    // The columns share the width by stretch, down to each cell's minimum. The style
                    // sheet's minimum width lets a button shrink below its text, so a control keeps
                    // its styled width.
                    cell->ensurePolished();
                    cell->setMinimumWidth(std::max(cell->minimumWidth(), cell->sizeHint().width()));
                }
                layout_->addWidget(cell, gridRow, c, alignmentOf(columns[c]));
            }
            // Controls the screen gave beyond the columns would float unplaced; they go with the table.
            for (qsizetype c = columns.size(); c < cells.size(); ++c) {
                if (cells[c].widget != nullptr) {
                    cells[c].widget->setParent(this);
                    cells[c].widget->hide();
                }
            }
        }
    }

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
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton) return;
        for (int r = 0; r < rows_.size(); ++r) {
            if (!rowBand(r + 1).contains(event->position())) continue;
            // The action may replace the rows and so delete this grid; the table disposes of it
            // later, so nothing here is touched after the call.
            if (rows_[r].onSelect) {
                const auto action = rows_[r].onSelect;
                action();
            }
            return;
        }
    }

private:
    static Qt::Alignment alignmentOf(const OperationsTableColumn& column)
    {
        return Qt::AlignVCenter | (column.numeric ? Qt::AlignRight : Qt::AlignLeft);
    }

    // The full-width band of one grid row, from its top to the next row's top.
    QRectF rowBand(int gridRow) const
    {
        const QRect cell = layout_->cellRect(gridRow, 0);
        return QRectF(0, cell.top(), width(), cell.height());
    }

    QGridLayout* layout_;
    QList<OperationsTableRow> rows_;
    int minWidth_;
};

// Scrolls the table sideways only; it is as tall as the table, plus the scroll bar while the table
// is wider than the space given.
class OperationsTable::Scroller final : public QScrollArea {
public:
    Scroller()
    {
        setObjectName(QStringLiteral("operations_table_scroller"));
        setFrameShape(QFrame::NoFrame);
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
        if (QWidget* old = takeWidget()) {
            old->hide();
            old->deleteLater();
        }
        setWidget(grid);
        grid->setAutoFillBackground(false);
        updateGeometry();
    }

    bool hasHeightForWidth() const override { return true; }

    int heightForWidth(int width) const override
    {
        const QWidget* grid = widget();
        if (grid == nullptr) return 0;
        int height = grid->sizeHint().height();
        if (width < neededWidth()) height += horizontalScrollBar()->sizeHint().height();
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

OperationsTable::OperationsTable(QList<OperationsTableColumn> columns, QList<OperationsTableRow> rows, int minWidth,
                                 QWidget* parent)
    : CompanyGlassCard(nullptr, QMargins(cardPadding, cardPadding, cardPadding, cardPadding), parent),
      columns_(std::move(columns)), minWidth_(minWidth), scroller_(new Scroller)
{
    setObjectName(QStringLiteral("operations_table"));
    setChild(scroller_);
    setRows(std::move(rows));
}

void OperationsTable::setRows(QList<OperationsTableRow> rows)
{
    rowCount_ = static_cast<int>(rows.size());
    scroller_->setGrid(new Grid(columns_, std::move(rows), minWidth_));
}

QScrollArea* OperationsTable::scroller() const
{
    return scroller_;
}

QWidget* OperationsTable::table() const
{
    return scroller_->widget();
}

} // namespace valtora
