#pragma once

class QWidget;

namespace valtora {

// The width a form field needs to show `characters` characters of its own font, with the frame and
// padding the theme draws round them; a line edit gets at least the width of its placeholder, a
// combo box that of its longest item and its arrow.
int fieldWidthForText(const QWidget& field, int characters);

// Gives the field that width: a form keeps its fields as wide as what they hold, however wide the
// window. Lay the field out aligned to the left of its cell, or with a stretch beside it.
void fitFieldToText(QWidget& field, int characters);

} // namespace valtora
