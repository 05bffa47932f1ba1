#include "ui/widgets/width_cached_box_layout.h"

namespace valtora {

WidthCachedBoxLayout::WidthCachedBoxLayout(Direction direction, QWidget* parent) : QBoxLayout(direction, parent) {}

const WidthCachedBoxLayout::Heights& WidthCachedBoxLayout::heightsFor(int width) const
{
    for (const Heights& known : heights_)
        if (known.width == width) return known;
    // Qt's layout works both out in one pass and keeps them for this width; its minimum asks for the
    // height again (through the virtual call), which it then answers itself.
    measuring_ = true;
    const Heights heights{width, QBoxLayout::heightForWidth(width), QBoxLayout::minimumHeightForWidth(width)};
    measuring_ = false;
    if (heights_.size() < capacity) {
        heights_.append(heights);
        return heights_.back();
    }
    const qsizetype slot = oldest_;
    oldest_ = (oldest_ + 1) % capacity;
    heights_[slot] = heights;
    return heights_[slot];
}

int WidthCachedBoxLayout::heightForWidth(int width) const
{
    if (measuring_ || !hasHeightForWidth()) return QBoxLayout::heightForWidth(width);
    return heightsFor(width).height;
}

int WidthCachedBoxLayout::minimumHeightForWidth(int width) const
{
    if (measuring_ || !hasHeightForWidth()) return QBoxLayout::minimumHeightForWidth(width);
    return heightsFor(width).minimumHeight;
}

void WidthCachedBoxLayout::invalidate()
{
    heights_.clear();
    oldest_ = 0;
    QBoxLayout::invalidate();
}

} // namespace valtora
