/*
 * Shows one glyph in a fixed square: setColour stores a changed colour and schedules a repaint,
 * and paintEvent draws the glyph with whatever colour is stored by then.
 */
#include "ui/glyphs/glyph_view.h"

#include <QPainter>

namespace valtora {

GlyphView::GlyphView(Glyph glyph, int size, const QColor& colour, QWidget* parent)
    : QWidget(parent), glyph_(glyph), colour_(colour)
{
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void GlyphView::setColour(const QColor& colour)
{
    if (colour_ == colour) return;
    colour_ = colour;
    update();
}

void GlyphView::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    paintGlyph(painter, QRectF(rect()), glyph_, colour_);
}

} // namespace valtora
