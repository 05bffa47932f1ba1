#pragma once

// The sale screen's scan as the cashier's scanner makes it, for the sale screen and till
// benchmarks: the code's keys and Enter typed into the window, then the wait until the new cart
// line is painted.

#include <QString>

class QWidget;

namespace valtora::bench {

// Types `code` and Enter into `window` and waits for cart line `linesBefore` (the cart held that
// many lines before) to be shown and painted; answers the milliseconds it took. Throws when the
// line has not appeared after ten seconds.
double scanToLinePainted(QWidget& window, int linesBefore, const QString& code);

} // namespace valtora::bench
