#pragma once

#include <QList>
#include <QString>

namespace valtora {

// The bars of a Code 128 symbol, encoded by zint, without human-readable text. Bars are given in
// modules (the narrowest bar is one module wide) from the symbol's left edge, so that a document
// can draw them as exact rectangles at any width.
struct Code128Symbol {
    struct Bar {
        double left = 0;  // modules
        double width = 0; // modules
    };
    QList<Bar> bars;
    double widthModules = 0;

    // Throws std::invalid_argument for data zint cannot encode (empty text, characters outside
    // Latin-1, or too long for one symbol).
    static Code128Symbol encode(const QString& data);
};

} // namespace valtora
