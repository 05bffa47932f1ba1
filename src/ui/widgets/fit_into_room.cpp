/*
 * Caps a widget's size at a given room, each side on its own.
 */
#include "ui/widgets/fit_into_room.h"

#include <QWidget>

namespace valtora {

void fitIntoRoom(QWidget& widget, const QSize& room)
{
    if (room.isEmpty() || (widget.width() <= room.width() && widget.height() <= room.height())) return;
    // The minimum comes down first, since resize cannot go below it.
    widget.setMinimumSize(widget.minimumSize().boundedTo(room));
    widget.resize(widget.size().boundedTo(room));
}

} // namespace valtora
