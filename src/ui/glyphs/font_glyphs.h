#pragma once

// The glyphs taken from the embedded Material Icons fonts (the glyph set's named icons).

#include "ui/glyphs/glyph.h"

namespace valtora::glyph_fonts {

// Registers the outlined and the round font once per process; false (logged) when one failed.
bool registerFonts();

// Draws the glyph's character centred in `target` at the smaller side's pixel size; nothing when
// its font could not be loaded or `glyph` is not a font glyph.
void paint(QPainter& painter, const QRectF& target, Glyph glyph, const QColor& colour);

} // namespace valtora::glyph_fonts
