#pragma once

// The named glyphs of the dashboard, drawn from the embedded Material Icons fonts (the outlined and
// the round style), so that every section keeps the glyph its name says.

#include <QColor>
#include <QIcon>
#include <QRectF>
#include <QWidget>

class QPainter;

namespace valtora {

enum class DashboardGlyph {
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
};

// Registers the two glyph fonts once per process; false (logged) when one could not be loaded, and
// then glyphs draw nothing.
bool registerDashboardGlyphFonts();

// Paints the glyph centred in `target`, as large as the smaller side.
void paintDashboardGlyph(QPainter& painter, const QRectF& target, DashboardGlyph glyph, const QColor& colour);

QIcon dashboardGlyphIcon(DashboardGlyph glyph, const QColor& colour);

// A glyph of a fixed size, for rows and tiles.
class DashboardGlyphView : public QWidget {
    Q_OBJECT

public:
    DashboardGlyphView(DashboardGlyph glyph, int size, const QColor& colour, QWidget* parent = nullptr);

    DashboardGlyph glyph() const { return glyph_; }
    void setColour(const QColor& colour);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DashboardGlyph glyph_;
    QColor colour_;
};

// A small round dot in one colour (the success status dot of the local-mode badges).
class DashboardStatusDot : public QWidget {
    Q_OBJECT

public:
    explicit DashboardStatusDot(const QColor& colour, int diameter = 8, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor colour_;
};

} // namespace valtora
