/*
 * Supplies the company's colour values and blends two sets of them. CompanyThemeTokens::lerp
 * passes each pair of colours through lerpColor, which works on whole 8-bit channels. Both return
 * new values and leave their inputs untouched.
 */
#include "ui/theme/company_theme_tokens.h"

#include <algorithm>
#include <cmath>

namespace valtora {

CompanyThemeTokens CompanyThemeTokens::company()
{
    // fromRgba keeps the leading alpha byte, which QColor's plain QRgb constructor ignores. The
    // outline needs it: 0x1A is 26 of 255, about 10 % black, not a solid line.
    return {
        .gold = QColor::fromRgba(0xFFC8A96A),
        .bronze = QColor::fromRgba(0xFFA77D47),
        .espresso = QColor::fromRgba(0xFF3A2A1A),
        .ivory = QColor::fromRgba(0xFFF6F2E8),
        .surface = QColor::fromRgba(0xFFFFFFFF),
        .mutedText = QColor::fromRgba(0xFF5A4B3B),
        .outline = QColor::fromRgba(0x1A000000),
        .success = QColor::fromRgba(0xFF4C8B4A),
    };
}

QColor lerpColor(const QColor& from, const QColor& to, double t)
{
    // From 200 to 100 at t = 0.25 gives 200 - 25 = 175. The clamp matters when t leaves 0 to 1:
    // from 200 to 255 at 1.5 gives 283, held at 255.
    const auto channel = [t](int a, int b) {
        return std::clamp(static_cast<int>(std::lround(a + (b - a) * t)), 0, 255);
    };
    return QColor(channel(from.red(), to.red()), channel(from.green(), to.green()), channel(from.blue(), to.blue()),
                  channel(from.alpha(), to.alpha()));
}

CompanyThemeTokens CompanyThemeTokens::lerp(const CompanyThemeTokens* other, double t) const
{
    if (other == nullptr) return *this;
    return {
        .gold = lerpColor(gold, other->gold, t),
        .bronze = lerpColor(bronze, other->bronze, t),
        .espresso = lerpColor(espresso, other->espresso, t),
        .ivory = lerpColor(ivory, other->ivory, t),
        .surface = lerpColor(surface, other->surface, t),
        .mutedText = lerpColor(mutedText, other->mutedText, t),
        .outline = lerpColor(outline, other->outline, t),
        .success = lerpColor(success, other->success, t),
    };
}

} // namespace valtora
