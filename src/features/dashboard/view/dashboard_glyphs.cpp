/*
 * Draws the dashboard's icons as characters of two Material Icons fonts built into the
 * application, one outlined and one round. codeOf() turns a glyph into a codepoint and a style,
 * the style picks the font family, and paintDashboardGlyph() draws the character; the icon and the
 * glyph widget both go through it. The families are loaded once, on first use, and shared from
 * then on. Qt's font database needs the application object, so none of this may run before that
 * exists.
 */
#include "features/dashboard/view/dashboard_glyphs.h"

#include "core/support/logging.h"
#include "ui/glyphs/company_glyphs.h"

#include <QFontDatabase>
#include <QPainter>
#include <QStringList>

namespace valtora {

namespace {

enum class GlyphStyle { outlined, round };

// The codepoint alone does not settle the picture: 0xe860 is used in both styles and drawn from a
// different font for each.
struct GlyphCode {
    // One UTF-16 unit is enough for the codes below, which reach 0xf184. A codepoint above 0xffff
    // would not fit and would need a surrogate pair when drawn.
    char16_t codepoint;
    GlyphStyle style;
};

GlyphCode codeOf(DashboardGlyph glyph)
{
    switch (glyph) {
    case DashboardGlyph::dashboardRounded:
        return {0xe871, GlyphStyle::round};
    case DashboardGlyph::pointOfSaleOutlined:
        return {0xf17e, GlyphStyle::outlined};
    case DashboardGlyph::altRouteRounded:
        return {0xf184, GlyphStyle::round};
    case DashboardGlyph::assignmentReturnOutlined:
        return {0xe860, GlyphStyle::outlined};
    case DashboardGlyph::assignmentReturnRounded:
        return {0xe860, GlyphStyle::round};
    case DashboardGlyph::eventRepeatOutlined:
        return {0xeb7b, GlyphStyle::outlined};
    case DashboardGlyph::accountBalanceWalletOutlined:
        return {0xe850, GlyphStyle::outlined};
    case DashboardGlyph::workHistoryOutlined:
        return {0xec09, GlyphStyle::outlined};
    case DashboardGlyph::manageSearchRounded:
        return {0xf02f, GlyphStyle::round};
    case DashboardGlyph::sensorsRounded:
        return {0xe51e, GlyphStyle::round};
    case DashboardGlyph::personSearchRounded:
        return {0xf106, GlyphStyle::round};
    case DashboardGlyph::queryStatsRounded:
        return {0xe4fc, GlyphStyle::round};
    case DashboardGlyph::warehouseOutlined:
        return {0xebb8, GlyphStyle::outlined};
    case DashboardGlyph::printOutlined:
        return {0xe8ad, GlyphStyle::outlined};
    case DashboardGlyph::qrCode2Rounded:
        return {0xe00a, GlyphStyle::round};
    case DashboardGlyph::syncRounded:
        return {0xe627, GlyphStyle::round};
    case DashboardGlyph::storefrontOutlined:
        return {0xea12, GlyphStyle::outlined};
    case DashboardGlyph::checkRounded:
        return {0xe5ca, GlyphStyle::round};
    case DashboardGlyph::boltRounded:
        return {0xea0b, GlyphStyle::round};
    case DashboardGlyph::badgeOutlined:
        return {0xea67, GlyphStyle::outlined};
    case DashboardGlyph::storeOutlined:
        return {0xe8d1, GlyphStyle::outlined};
    case DashboardGlyph::scheduleRounded:
        return {0xe8b5, GlyphStyle::round};
    case DashboardGlyph::arrowForwardRounded:
        return {0xe5c8, GlyphStyle::round};
    case DashboardGlyph::chevronRightRounded:
        return {0xe5cc, GlyphStyle::round};
    case DashboardGlyph::diamondRounded:
        return {0xead5, GlyphStyle::round};
    case DashboardGlyph::upcomingOutlined:
        return {0xf07e, GlyphStyle::outlined};
    }
    // Reached just for a value outside the enum, which is drawn as dashboardRounded.
    return {0xe871, GlyphStyle::round};
}

struct GlyphFamilies {
    QString outlined;
    QString round;
    // True when both fonts loaded. With one missing, glyphs of the other style can still be drawn,
    // as painting tests the family it needs.
    bool loaded = false;
};

// Returns the family name the font itself declares, since QFont looks fonts up by that and not by
// file. An empty string marks failure, whether the font was refused (a negative id) or holds no
// family.
QString addFont(const QString& resource)
{
    const int id = QFontDatabase::addApplicationFont(resource);
    const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty()) {
        qCCritical(logging::app) << "The glyph font" << resource << "could not be loaded.";
        return {};
    }
    return families.first();
}

const GlyphFamilies& families()
{
    // A local static is initialised once, even with several threads calling. A failed load is
    // therefore not tried again, and its message is logged once rather than at each paint.
    static const GlyphFamilies loaded = [] {
        GlyphFamilies result;
        result.outlined = addFont(QStringLiteral(":/assets/fonts/MaterialIcons-outlined.ttf"));
        result.round = addFont(QStringLiteral(":/assets/fonts/MaterialIcons-round.ttf"));
        result.loaded = !result.outlined.isEmpty() && !result.round.isEmpty();
        return result;
    }();
    return loaded;
}

} // namespace

bool registerDashboardGlyphFonts()
{
    // Loads the fonts if nothing has yet, so calling it at start-up brings a failure to light
    // before the first paint. Painting does not depend on it.
    return families().loaded;
}

void paintDashboardGlyph(QPainter& painter, const QRectF& target, DashboardGlyph glyph, const QColor& colour)
{
    const GlyphCode code = codeOf(glyph);
    const GlyphFamilies& loaded = families();
    const QString& family = code.style == GlyphStyle::outlined ? loaded.outlined : loaded.round;
    // Leaves the place blank; an empty family would make Qt draw the code from some substitute
    // font.
    if (family.isEmpty()) return;
    QFont font(family);
    // The smaller side sets the size, so the glyph fits both ways: 24 by 18.4 gives 18 pixels. The
    // minimum of 1 is needed because setPixelSize() refuses 0, which a side of 0.3 would round to.
    font.setPixelSize(qMax(1, qRound(qMin(target.width(), target.height()))));
    font.setHintingPreference(QFont::PreferNoHinting);
    // The caller's font, pen and render hints come back with restore(). The early return above
    // lies before save(), so the two stay paired.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(target, Qt::AlignCenter, QString(QChar(code.codepoint)));
    painter.restore();
}

QIcon dashboardGlyphIcon(DashboardGlyph glyph, const QColor& colour)
{
    return paintedGlyphIcon(
        [glyph](QPainter& painter, const QRectF& target, const QColor& shade) {
            // Draws with the shade it is handed, not the colour given to dashboardGlyphIcon(), so
            // the icon helper decides the colour for each painting.
            paintDashboardGlyph(painter, target, glyph, shade);
        },
        colour);
}

DashboardGlyphView::DashboardGlyphView(DashboardGlyph glyph, int size, const QColor& colour, QWidget* parent)
    : QWidget(parent), glyph_(glyph), colour_(colour)
{
    setFixedSize(size, size);
    // Clicks and hovering pass through to the widget beneath, so a glyph on a button or tile does
    // not block it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void DashboardGlyphView::setColour(const QColor& colour)
{
    // Setting the same colour again costs no repaint.
    if (colour_ == colour) return;
    colour_ = colour;
    update();
}

void DashboardGlyphView::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    paintDashboardGlyph(painter, QRectF(rect()), glyph_, colour_);
}

DashboardStatusDot::DashboardStatusDot(const QColor& colour, int diameter, QWidget* parent)
    : QWidget(parent), colour_(colour)
{
    setFixedSize(diameter, diameter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void DashboardStatusDot::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // An outline would be centred on the edge of the circle and be cut off at the widget's border,
    // as the circle fills the whole widget.
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour_);
    painter.drawEllipse(QRectF(rect()));
}

} // namespace valtora
