#pragma once

#include <QPainterPath>
#include <QRectF>

class QPainter;

namespace valtora {

struct CompanyThemeTokens;

// Which way the shading of a dark panel runs: corner to corner (the heroes) or top to bottom (the
// navigation).
enum class PanelShading { diagonal, downward };

// Fills the dark panel the heroes and the navigation stand on: `area` with corners of `radius`,
// shaded from espresso toward bronze, `bronzeShare` of the way at the far end. Leaves antialiasing on
// and returns the panel's outline, for anything laid over it.
QPainterPath fillEspressoPanel(QPainter& painter, const QRectF& area, double radius, PanelShading shading,
                               double bronzeShare, const CompanyThemeTokens& tokens);

} // namespace valtora
