/*
 * Places child widgets by hand in one or two equal columns, without a QLayout. heightForWidth()
 * tells the surrounding layout how much room is needed, and place() sets the cell geometry. Both
 * rely on columnsFor() and rowHeight(), so a change to the arithmetic of one must be made in the
 * other.
 */
#include "features/dashboard/view/responsive_grid.h"

#include <QResizeEvent>

namespace valtora {

ResponsiveGrid::ResponsiveGrid(int twoColumnWidth, int spacing, QWidget* parent)
    : QWidget(parent), twoColumnWidth_(twoColumnWidth), spacing_(spacing)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void ResponsiveGrid::addCell(QWidget* cell)
{
    cell->setParent(this);
    cells_.append(cell);
    // setParent() hides a widget, so the cell must be shown again.
    cell->show();
    updateGeometry();
    place();
}

int ResponsiveGrid::rowHeight() const
{
    int height = 0;
    for (const QWidget* cell : cells_)
        height = qMax(height, cell->sizeHint().height());
    return height;
}

int ResponsiveGrid::heightForWidth(int width) const
{
    const int columns = columnsFor(width);
    // Rounds up: five cells in two columns give (5 + 2 - 1) / 2 = 3 rows.
    const int rows = (static_cast<int>(cells_.size()) + columns - 1) / columns;
    return rows == 0 ? 0 : rows * rowHeight() + (rows - 1) * spacing_;
}

QSize ResponsiveGrid::sizeHint() const
{
    return {twoColumnWidth_, heightForWidth(twoColumnWidth_)};
}

QSize ResponsiveGrid::minimumSizeHint() const
{
    int width = 0;
    for (const QWidget* cell : cells_)
        width = qMax(width, cell->minimumSizeHint().width());
    return {width, 0};
}

void ResponsiveGrid::place()
{
    const int columns = this->columns();
    // At width 640 with spacing 12 each cell is 314 wide and the second column starts at 326.
    const int cellWidth = columns == 2 ? (width() - spacing_) / 2 : width();
    const int height = rowHeight();
    for (int index = 0; index < cells_.size(); ++index) {
        const int row = index / columns;
        const int column = index % columns;
        cells_[index]->setGeometry(column * (cellWidth + spacing_), row * (height + spacing_), cellWidth, height);
    }
}

void ResponsiveGrid::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The needed height depends on the width only through the column count, so the layout is asked
    // again only when that count changes.
    if (columnsFor(event->oldSize().width()) != columnsFor(event->size().width())) updateGeometry();
    place();
}

} // namespace valtora
