#pragma once

// The glyphs drawn as vector paths on a 24 x 24 grid (the kit's own part of the glyph set).

#include "ui/glyphs/glyph.h"

class QPainterPath;

namespace valtora::drawn_glyphs {

// The glyph's filled outline, built once; null for a glyph that comes from an icon font.
const QPainterPath* pathOf(Glyph glyph);

} // namespace valtora::drawn_glyphs
