#pragma once

#include <QSize>

class QWidget;

namespace valtora {

// Shrinks a window or dialog larger than `room` (its screen's available area) to it, its minimum
// size with it, so that a small screen shows the whole of it and its contents scroll inside; one
// that fits is left as it is.
void fitIntoRoom(QWidget& widget, const QSize& room);

} // namespace valtora
