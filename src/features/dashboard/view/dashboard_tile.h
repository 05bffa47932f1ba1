#pragma once

#include "features/dashboard/view/dashboard_hover_button.h"
#include "ui/glyphs/glyph.h"

namespace valtora {

// A quick action of the overview: a glyph on a gold tile, the label (at most two lines) and an
// arrow; highlighted while hovered.
class DashboardTile : public DashboardHoverButton {
    Q_OBJECT

public:
    static constexpr int tileHeight = 76;

    DashboardTile(Glyph glyph, const QString& label, QWidget* parent = nullptr);

    Glyph glyph() const { return glyph_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Glyph glyph_;
};

} // namespace valtora
