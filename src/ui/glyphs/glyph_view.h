#pragma once

// A glyph of a fixed size, for rows and tiles; it lets mouse events through to what holds it.

#include "ui/glyphs/glyph.h"

#include <QColor>
#include <QWidget>

namespace valtora {

class GlyphView : public QWidget {
    Q_OBJECT

public:
    GlyphView(Glyph glyph, int size, const QColor& colour, QWidget* parent = nullptr);

    Glyph glyph() const { return glyph_; }
    void setColour(const QColor& colour);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Glyph glyph_;
    QColor colour_;
};

} // namespace valtora
