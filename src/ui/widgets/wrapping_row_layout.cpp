/*
 * Implements a flow layout in which one routine, arrange, does both the measuring and the placing.
 * heightForWidth runs it without applying anything and setGeometry runs it for real, so the height
 * promised for a width is the height then used. Items that report themselves empty, such as hidden
 * widgets, take neither space nor a gap.
 */
#include "ui/widgets/wrapping_row_layout.h"

#include <QWidget>

namespace valtora {

WrappingRowLayout::WrappingRowLayout(QWidget* parent, int horizontalSpacing, int verticalSpacing)
    : QLayout(parent), horizontalSpacing_(horizontalSpacing), verticalSpacing_(verticalSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

// The layout owns its items, though not the widgets in them. takeAt removes each item from the
// list before it is deleted and answers null once the list is empty, which ends the loop.
WrappingRowLayout::~WrappingRowLayout()
{
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void WrappingRowLayout::addItem(QLayoutItem* item)
{
    items_.append(item);
}

int WrappingRowLayout::count() const
{
    return static_cast<int>(items_.size());
}

QLayoutItem* WrappingRowLayout::itemAt(int index) const
{
    return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
}

QLayoutItem* WrappingRowLayout::takeAt(int index)
{
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

Qt::Orientations WrappingRowLayout::expandingDirections() const
{
    return {};
}

bool WrappingRowLayout::hasHeightForWidth() const
{
    return true;
}

int WrappingRowLayout::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), false);
}

QSize WrappingRowLayout::minimumSize() const
{
    // As narrow as the widest item: the others go to rows of their own.
    QSize size;
    for (const QLayoutItem* item : items_)
        if (!item->isEmpty()) size = size.expandedTo(item->minimumSize());
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

QSize WrappingRowLayout::sizeHint() const
{
    // Everything on one row.
    int width = 0;
    int height = 0;
    for (const QLayoutItem* item : items_) {
        if (item->isEmpty()) continue;
        if (width > 0) width += horizontalSpacing_;
        width += item->sizeHint().width();
        height = qMax(height, item->sizeHint().height());
    }
    const QMargins margins = contentsMargins();
    return {width + margins.left() + margins.right(), height + margins.top() + margins.bottom()};
}

void WrappingRowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int WrappingRowLayout::arrange(const QRect& rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    int x = area.x();
    int y = area.y();
    int rowHeight = 0;
    bool rowStarted = false;
    for (QLayoutItem* item : items_) {
        if (item->isEmpty()) continue;
        const QSize hint = item->sizeHint();
        const int width = qMin(hint.width(), area.width());
        // x already includes the gap after the previous item. In a column of 100 with gaps of 12,
        // widths 40, 40 and 30 start at 0, 52 and 104; the third would end at 134, so it opens a
        // new row. An item at the start of a row fits because its width is capped at the column.
        if (rowStarted && x + width > area.x() + area.width()) {
            x = area.x();
            y += rowHeight + verticalSpacing_;
            rowHeight = 0;
        }
        // An item narrower than it would like (a long text alone on its row) wraps, if it can.
        const int height = width < hint.width() && item->hasHeightForWidth() ? item->heightForWidth(width) : hint.height();
        if (apply) item->setGeometry(QRect(QPoint(x, y), QSize(width, height)));
        x += width + horizontalSpacing_;
        rowHeight = qMax(rowHeight, height);
        rowStarted = true;
    }
    const QMargins margins = contentsMargins();
    // y counts from the rectangle's own top and already holds the top margin, so only the bottom
    // margin is added. Two rows of 20 with a gap of 2 and no margins give 22 + 20 = 42.
    return y + rowHeight - rect.y() + margins.bottom();
}

} // namespace valtora
