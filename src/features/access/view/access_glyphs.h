#pragma once

// The glyphs of the access screens, drawn as vector paths on a 24 x 24 grid in one colour (disabled
// icons fade to 38%), so that they stay sharp at any size and need no icon font.

#include <QColor>
#include <QIcon>
#include <QRectF>

class QPainter;

namespace valtora {

enum class AccessGlyph {
    accountTree,  // the branch id field
    pointOfSale,  // the terminal number field and the registration hero
    verifiedUser, // registering the device
    sync,         // retrying the setup download
    info,         // the information note
    person,       // the login name field
    lock,         // the password field
    lockPerson,   // the sign-in hero
    visibility,   // showing the password
    visibilityOff,
    login,        // signing in
    error,        // the failure banner
    cloudOff,     // the refused device session
};

void paintAccessGlyph(QPainter& painter, const QRectF& target, AccessGlyph glyph, const QColor& colour);

QIcon accessGlyphIcon(AccessGlyph glyph, const QColor& colour);

} // namespace valtora
