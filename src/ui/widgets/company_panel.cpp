/*
 * Fills a rounded rectangle with a two-colour gradient on the caller's painter and returns the
 * same path, so that overlays can follow its exact edge.
 */
#include "ui/widgets/company_panel.h"

#include "ui/theme/company_theme_tokens.h"

#include <QLinearGradient>
#include <QPainter>

namespace valtora {

QPainterPath fillEspressoPanel(QPainter& painter, const QRectF& area, double radius, PanelShading shading,
                               double bronzeShare, const CompanyThemeTokens& tokens)
{
    painter.setRenderHint(QPainter::Antialiasing);
    // Ending at the bottom left keeps the gradient line vertical, so the shade then changes with
    // height alone.
    QLinearGradient gradient(area.topLeft(),
                             shading == PanelShading::diagonal ? area.bottomRight() : area.bottomLeft());
    gradient.setColorAt(0, tokens.espresso);
    gradient.setColorAt(1, lerpColor(tokens.espresso, tokens.bronze, bronzeShare));
    QPainterPath panel;
    panel.addRoundedRect(area, radius, radius);
    painter.fillPath(panel, gradient);
    return panel;
}

} // namespace valtora
