#pragma once

// Colour helpers of the dashboard's views, which draw the theme's colours at their own opacities.

#include <QColor>
#include <QString>

namespace valtora {

// The colour at opacity `alpha` (0 to 1), whatever its own opacity was.
inline QColor withAlpha(QColor colour, double alpha)
{
    colour.setAlphaF(alpha);
    return colour;
}

// The colour at opacity `alpha` as a style sheet value, "rgba(r, g, b, alpha)".
inline QString rgba(const QColor& colour, double alpha)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(colour.red()).arg(colour.green()).arg(colour.blue()).arg(alpha);
}

} // namespace valtora
