/*
 * Wraps items into rows with a single routine, arrange, that both measures and places, so the
 * height answered for a width agrees with the rows set later. The layout owns its items and keeps
 * them in the order they were added. Empty items, such as hidden widgets, take neither room nor
 * spacing.
 */
#include "ui/widgets/flow_layout.h"

#include <QWidget>

#include <algorithm>

namespace valtora {

FlowLayout::FlowLayout(QWidget* parent, int horizontalSpacing, int verticalSpacing)
    : QLayout(parent), horizontal_(horizontalSpacing), vertical_(verticalSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    // QLayout leaves its items to the subclass; takeAt answers null once the list is empty, which
    // ends the loop.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem* item)
{
    items_.append(item);
}

int FlowLayout::count() const
{
    return static_cast<int>(items_.size());
}

QLayoutItem* FlowLayout::itemAt(int index) const
{
    // Qt walks a layout by raising the index until it gets null, so an index out of range must
    // answer that.
    return index >= 0 && index < items_.size() ? items_[index] : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index)
{
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

Qt::Orientations FlowLayout::expandingDirections() const
{
    return {};
}

bool FlowLayout::hasHeightForWidth() const
{
    return true;
}

int FlowLayout::heightForWidth(int width) const
{
    // The zero height does no harm: arrange reads only the position and width of the area.
    return arrange(QRect(0, 0, width, 0), false);
}

QSize FlowLayout::minimumSize() const
{
    // As narrow as the widest item: the rest go to rows of their own.
    QSize size;
    for (const QLayoutItem* item : items_)
        if (!item->isEmpty()) size = size.expandedTo(item->minimumSize());
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

QSize FlowLayout::sizeHint() const
{
    // Everything in one row.
    int width = 0;
    int height = 0;
    int shown = 0;
    for (const QLayoutItem* item : items_) {
        if (item->isEmpty()) continue;
        width += item->sizeHint().width();
        height = std::max(height, item->sizeHint().height());
        ++shown;
    }
    // Gaps lie only between shown items: three of 100 with a spacing of 12 need 324.
    if (shown > 1) width += (shown - 1) * horizontal_;
    const QMargins margins = contentsMargins();
    return {width + margins.left() + margins.right(), height + margins.top() + margins.bottom()};
}

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect& rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    int x = area.x();
    int y = area.y();
    int rowHeight = 0;
    bool rowStarted = false;
    for (QLayoutItem* item : items_) {
        if (item->isEmpty()) continue;
        const QSize wanted = item->sizeHint().expandedTo(item->minimumSize());
        // A wide item narrows to the row, but not below its minimum: in a row of 300, one wanting
        // 400 gets 300, or 350 if that is its minimum.
        const int width = std::min(wanted.width(), std::max(area.width(), item->minimumSize().width()));
        const int height =
            item->hasHeightForWidth() ? std::max(item->heightForWidth(width), wanted.height()) : wanted.height();
        // QRect::right() is one less than the true edge, hence the + 1. In a row of 300 with
        // spacing 12, a second item of 144 ends exactly at 300 and stays. The first item never
        // wraps, which would leave an empty row above it.
        if (rowStarted && x + width > area.right() + 1) {
            x = area.x();
            y += rowHeight + vertical_;
            rowHeight = 0;
        }
        if (apply) item->setGeometry(QRect(QPoint(x, y), QSize(width, height)));
        x += width + horizontal_;
        rowHeight = std::max(rowHeight, height);
        rowStarted = true;
    }
    const QMargins margins = contentsMargins();
    // y started below the top margin, so only the bottom one is added.
    return y + rowHeight - rect.y() + margins.bottom();
}

} // namespace valtora
