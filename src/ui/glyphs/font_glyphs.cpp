/*
 * Paints glyphs as single characters of two bundled icon fonts. A glyph is looked up to a code
 * point and a style, the style picks a font family, and the character is drawn centred in the
 * target. Checking the fonts and painting share one set of families, loaded by whichever comes
 * first, so painting does not depend on registerFonts having run. A failed load is logged once and
 * not tried again. Qt's font database needs the application object, so neither call may come
 * before it exists.
 */
#include "ui/glyphs/font_glyphs.h"

#include "core/support/logging.h"

#include <QFontDatabase>
#include <QPainter>
#include <QStringList>

#include <optional>

namespace valtora::glyph_fonts {

namespace {

enum class GlyphStyle { outlined, round };

// The style is part of the key, because both fonts use the same numbering: 0xe860 is the outlined
// and the round form of the same glyph.
struct GlyphCode {
    // One UTF-16 unit is enough for the codes below; a code above 0xffff would need a surrogate
    // pair and a different way of drawing.
    char16_t codepoint;
    GlyphStyle style;
};

std::optional<GlyphCode> codeOf(Glyph glyph)
{
    switch (glyph) {
    case Glyph::dashboardRounded:
        return GlyphCode{0xe871, GlyphStyle::round};
    case Glyph::pointOfSaleOutlined:
        return GlyphCode{0xf17e, GlyphStyle::outlined};
    case Glyph::altRouteRounded:
        return GlyphCode{0xf184, GlyphStyle::round};
    case Glyph::assignmentReturnOutlined:
        return GlyphCode{0xe860, GlyphStyle::outlined};
    case Glyph::assignmentReturnRounded:
        return GlyphCode{0xe860, GlyphStyle::round};
    case Glyph::eventRepeatOutlined:
        return GlyphCode{0xeb7b, GlyphStyle::outlined};
    case Glyph::accountBalanceWalletOutlined:
        return GlyphCode{0xe850, GlyphStyle::outlined};
    case Glyph::workHistoryOutlined:
        return GlyphCode{0xec09, GlyphStyle::outlined};
    case Glyph::manageSearchRounded:
        return GlyphCode{0xf02f, GlyphStyle::round};
    case Glyph::sensorsRounded:
        return GlyphCode{0xe51e, GlyphStyle::round};
    case Glyph::personSearchRounded:
        return GlyphCode{0xf106, GlyphStyle::round};
    case Glyph::queryStatsRounded:
        return GlyphCode{0xe4fc, GlyphStyle::round};
    case Glyph::warehouseOutlined:
        return GlyphCode{0xebb8, GlyphStyle::outlined};
    case Glyph::printOutlined:
        return GlyphCode{0xe8ad, GlyphStyle::outlined};
    case Glyph::qrCode2Rounded:
        return GlyphCode{0xe00a, GlyphStyle::round};
    case Glyph::creditCardOutlined:
        return GlyphCode{0xe870, GlyphStyle::outlined};
    case Glyph::paymentsOutlined:
        return GlyphCode{0xef63, GlyphStyle::outlined};
    case Glyph::deleteOutlined:
        return GlyphCode{0xe872, GlyphStyle::outlined};
    case Glyph::addCardOutlined:
        return GlyphCode{0xeb86, GlyphStyle::outlined};
    case Glyph::receiptLongOutlined:
        return GlyphCode{0xef6e, GlyphStyle::outlined};
    case Glyph::searchRounded:
        return GlyphCode{0xe8b6, GlyphStyle::round};
    case Glyph::personOffOutlined:
        return GlyphCode{0xe510, GlyphStyle::outlined};
    case Glyph::flightTakeoffRounded:
        return GlyphCode{0xe905, GlyphStyle::round};
    case Glyph::verifiedRounded:
        return GlyphCode{0xef76, GlyphStyle::round};
    case Glyph::printDisabledOutlined:
        return GlyphCode{0xe9cf, GlyphStyle::outlined};
    case Glyph::syncRounded:
        return GlyphCode{0xe627, GlyphStyle::round};
    case Glyph::storefrontOutlined:
        return GlyphCode{0xea12, GlyphStyle::outlined};
    case Glyph::checkRounded:
        return GlyphCode{0xe5ca, GlyphStyle::round};
    case Glyph::boltRounded:
        return GlyphCode{0xea0b, GlyphStyle::round};
    case Glyph::badgeOutlined:
        return GlyphCode{0xea67, GlyphStyle::outlined};
    case Glyph::storeOutlined:
        return GlyphCode{0xe8d1, GlyphStyle::outlined};
    case Glyph::scheduleRounded:
        return GlyphCode{0xe8b5, GlyphStyle::round};
    case Glyph::arrowForwardRounded:
        return GlyphCode{0xe5c8, GlyphStyle::round};
    case Glyph::chevronRightRounded:
        return GlyphCode{0xe5cc, GlyphStyle::round};
    case Glyph::diamondRounded:
        return GlyphCode{0xead5, GlyphStyle::round};
    case Glyph::upcomingOutlined:
        return GlyphCode{0xf07e, GlyphStyle::outlined};
    case Glyph::expandLessRounded:
        return GlyphCode{0xe5ce, GlyphStyle::round};
    case Glyph::expandMoreRounded:
        return GlyphCode{0xe5cf, GlyphStyle::round};
    // A font glyph added to Glyph without a case here also ends up in this branch, and paint then
    // draws nothing for it.
    default:
        return std::nullopt; // a drawn glyph
    }
}

// Family names as Qt reports them; an empty name marks a font that failed to load.
struct GlyphFamilies {
    QString outlined;
    QString round;
    bool loaded = false;
};

QString addFont(const QString& resource)
{
    const int id = QFontDatabase::addApplicationFont(resource);
    // A negative id means the font was refused. It becomes an empty list, so one check covers this
    // and a font without families.
    const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty()) {
        qCCritical(logging::app) << "The glyph font" << resource << "could not be loaded.";
        return {};
    }
    return families.first();
}

const GlyphFamilies& families()
{
    // A static initialiser runs once, even with several threads calling, so each font is added a
    // single time.
    static const GlyphFamilies loaded = [] {
        GlyphFamilies result;
        result.outlined = addFont(QStringLiteral(":/assets/fonts/MaterialIcons-outlined.ttf"));
        result.round = addFont(QStringLiteral(":/assets/fonts/MaterialIcons-round.ttf"));
        // True only when both fonts loaded. Painting checks just the family it needs, so one
        // missing font does not stop the other's glyphs.
        result.loaded = !result.outlined.isEmpty() && !result.round.isEmpty();
        return result;
    }();
    return loaded;
}

} // namespace

bool registerFonts()
{
    // Calling this early moves the loading, and any error message, ahead of the first paint.
    return families().loaded;
}

void paint(QPainter& painter, const QRectF& target, Glyph glyph, const QColor& colour)
{
    const std::optional<GlyphCode> code = codeOf(glyph);
    if (!code) return;
    const GlyphFamilies& loaded = families();
    const QString& family = code->style == GlyphStyle::outlined ? loaded.outlined : loaded.round;
    // With an empty family Qt would substitute some other font and draw a wrong character or a
    // placeholder box.
    if (family.isEmpty()) return;
    QFont font(family);
    // The shorter side sets the size, so the glyph fits a target that is not square: 24 x 18 gives
    // 18 pixels. The minimum of 1 is there because Qt rejects a pixel size of zero.
    font.setPixelSize(qMax(1, qRound(qMin(target.width(), target.height()))));
    // Hinting would shift the outlines to whole pixels and distort small icons.
    font.setHintingPreference(QFont::PreferNoHinting);
    // Saved so that the caller gets back its own font, pen and render hints.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(target, Qt::AlignCenter, QString(QChar(code->codepoint)));
    painter.restore();
}

} // namespace valtora::glyph_fonts
