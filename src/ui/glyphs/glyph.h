#pragma once

// Every glyph the screens show, in one set. The drawn glyphs are vector paths designed on a 24 x 24
// grid, so that they stay sharp at any size and need no icon font; the named navigation glyphs come
// from the embedded Material Icons fonts (outlined and round styles). Either kind keeps its
// proportions: it fills a square as large as the smaller side of its target, centred. Disabled icons
// fade to 38%.

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QRectF>

class QPainter;

namespace valtora {

enum class Glyph {
    // Drawn.
    storefront,    // the product mark
    storage,       // the local database
    refresh,       // retry
    menu,          // opening the navigation
    logout,        // signing out
    accountTree,   // the branch id field
    pointOfSale,   // the terminal number field and the registration hero
    verifiedUser,  // registering the device
    sync,          // retrying the setup download
    info,          // the information note
    person,        // the login name field
    lock,          // the password field
    lockPerson,    // the sign-in hero
    visibility,    // showing the password
    visibilityOff, // hiding it again
    login,         // signing in
    error,         // the failure banner
    cloudOff,      // the refused device session
    cloudDone,     // synchronised, nothing waiting
    cloudQueued,   // changes waiting to be uploaded
    cloudCrossed,  // offline or not configured
    errorFilled,   // failures, on a filled disc
    checkCircle,   // an operation that succeeded
    quantity,      // changing a quantity: plus over minus
    discount,      // a discount: a price tag with a percent sign
    undo,          // taking a change back, such as a discounted price
    warning,       // something held that someone must finish or settle

    // From the icon fonts, named after the icon and its style.
    dashboardRounded,
    pointOfSaleOutlined,
    altRouteRounded,
    assignmentReturnOutlined,
    assignmentReturnRounded,
    eventRepeatOutlined,
    accountBalanceWalletOutlined,
    workHistoryOutlined,
    manageSearchRounded,
    sensorsRounded,
    personSearchRounded,
    queryStatsRounded,
    warehouseOutlined,
    printOutlined,
    qrCode2Rounded,
    // The sale dialogs.
    creditCardOutlined,
    paymentsOutlined,
    deleteOutlined,
    addCardOutlined,
    receiptLongOutlined,
    searchRounded,
    personOffOutlined,
    flightTakeoffRounded,
    verifiedRounded,
    printDisabledOutlined,
    syncRounded,
    storefrontOutlined,
    checkRounded,
    boltRounded,
    badgeOutlined,
    storeOutlined,
    scheduleRounded,
    arrowForwardRounded,
    chevronRightRounded,
    diamondRounded,
    upcomingOutlined,
    expandLessRounded,
    expandMoreRounded,
};

// Registers the two icon fonts once per process; false (logged) when one could not be loaded, and
// then the font glyphs draw nothing.
bool registerGlyphFonts();

// Paints `glyph` in `colour`, centred in `target` and as large as its smaller side.
void paintGlyph(QPainter& painter, const QRectF& target, Glyph glyph, const QColor& colour);

// An icon that draws `glyph` afresh at every size asked of it.
QIcon glyphIcon(Glyph glyph, const QColor& colour);

// Any icon redrawn in one colour (its alpha kept), for glyph tiles that colour the caller's icon.
QPixmap tintedIconPixmap(const QIcon& icon, int size, const QColor& colour, qreal devicePixelRatio);

} // namespace valtora
