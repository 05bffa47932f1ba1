#pragma once

#include <QColor>

namespace valtora {

// The eight named company colours. Pages never hard-code them: they read them from the current
// theme (CompanyThemeX::companyTheme).
struct CompanyThemeTokens {
    QColor gold;      // the accent: primary colour, focus, the mark, selection, badges
    QColor bronze;    // the second accent: far end of gradients, glyphs in tiles, small labels
    QColor espresso;  // dark panels and the tint of shadows
    QColor ivory;     // the page background
    QColor surface;   // card fill (translucent) and text on dark panels
    QColor mutedText; // secondary text
    QColor outline;   // hairline borders and dividers
    QColor success;   // "ready" and other positive states, status dots

    // The company's own values.
    static CompanyThemeTokens company();

    // Linear interpolation of every colour, at factor t, towards `other`; this set itself when
    // there is no other set. Used while the theme animates.
    CompanyThemeTokens lerp(const CompanyThemeTokens* other, double t) const;

    bool operator==(const CompanyThemeTokens&) const = default;
};

// Linear interpolation of two colours, channel by channel (alpha included), in ARGB.
QColor lerpColor(const QColor& from, const QColor& to, double t);

} // namespace valtora
