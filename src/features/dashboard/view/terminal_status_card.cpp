/*
 * Builds the card that shows who is working where: a fixed header with a check mark and the local
 * mode line, a divider, and four values in a responsive grid. statusValue() makes each grid cell,
 * and the constructor assembles the parts in a body widget that becomes the card's child. The
 * texts are put into labels at construction and the card has no setters, so a changed shift number
 * calls for a new card.
 */
#include "features/dashboard/view/terminal_status_card.h"

#include "features/dashboard/view/dashboard_colours.h"
#include "features/dashboard/view/dashboard_status_dot.h"
#include "features/dashboard/view/responsive_grid.h"
#include "ui/glyphs/glyph_view.h"
#include "ui/theme/company_theme.h"
#include "ui/widgets/company_elided_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace valtora {

namespace {

// A glyph, a small label and a value on one line.
QWidget* statusValue(const QString& key, Glyph glyph, const QString& label, const QString& value)
{
    // The key makes three object names: "shift" gives "status_value_shift" for the cell, and the
    // same name with "_label" and "_value" for its two texts. Changing a key changes all of them.
    const CompanyTheme& theme = currentCompanyTheme();
    auto* cell = new QWidget;
    cell->setObjectName(QStringLiteral("status_value_") + key);
    auto* row = new QHBoxLayout(cell);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto* tile = new QLabel;
    tile->setFixedSize(40, 40);
    // The QLabel selector limits the rule to labels; a bare declaration would pass the background
    // and rounding on to every child widget.
    tile->setStyleSheet(
        QStringLiteral("QLabel { background-color: %1; border-radius: 12px; }").arg(rgba(theme.tokens.gold, 0.16)));
    auto* tileRow = new QHBoxLayout(tile);
    tileRow->setContentsMargins(0, 0, 0, 0);
    tileRow->addWidget(new GlyphView(glyph, 22, theme.tokens.bronze), 0, Qt::AlignCenter);
    row->addWidget(tile, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    auto* caption = new QLabel(label);
    caption->setObjectName(QStringLiteral("status_value_") + key + QStringLiteral("_label"));
    applyTextStyle(caption, CompanyTextStyle::labelSmall);
    auto* shown = new CompanyElidedLabel(value);
    shown->setObjectName(QStringLiteral("status_value_") + key + QStringLiteral("_value"));
    applyTextStyle(shown, CompanyTextStyle::titleMedium);
    texts->addWidget(caption);
    texts->addWidget(shown);
    // The stretch hands the texts the width left beside the 40 px tile, so the value has as much
    // room as possible before it is cut.
    row->addLayout(texts, 1);
    return cell;
}

} // namespace

// The grid is created before the body exists and gets its parent when it is added to the column.
// At a grid width of 420 the cells are (420 - 16) / 2 = 202 px wide in two rows; at 419 they stand
// in four full-width rows.
TerminalStatusCard::TerminalStatusCard(const QString& employee, const QString& branch, const QString& terminalNo,
                                       const QString& shiftNo, QWidget* parent)
    : CompanyGlassCard(nullptr, QMargins(24, 24, 24, 24), parent), grid_(new ResponsiveGrid(twoColumnWidth, 16))
{
    const CompanyTheme& theme = currentCompanyTheme();
    const CompanyThemeTokens& tokens = theme.tokens;
    setObjectName(QStringLiteral("terminal_status_card"));

    auto* body = new QWidget;
    auto* check = new QLabel;
    check->setFixedSize(48, 48);
    check->setStyleSheet(
        QStringLiteral("QLabel { background-color: %1; border-radius: 14px; }").arg(rgba(tokens.success, 0.14)));
    auto* checkRow = new QHBoxLayout(check);
    checkRow->setContentsMargins(0, 0, 0, 0);
    checkRow->addWidget(new GlyphView(Glyph::checkRounded, 28, tokens.success), 0, Qt::AlignCenter);

    auto* title = new QLabel(tr("Terminal ready"));
    title->setObjectName(QStringLiteral("terminal_status_title"));
    applyTextStyle(title, CompanyTextStyle::titleLarge);
    auto* mode = new QWidget;
    mode->setObjectName(QStringLiteral("terminal_status_local_mode"));
    auto* modeRow = new QHBoxLayout(mode);
    modeRow->setContentsMargins(0, 0, 0, 0);
    modeRow->setSpacing(6);
    modeRow->addWidget(new DashboardStatusDot(tokens.success, 8), 0, Qt::AlignVCenter);
    auto* modeText = new QLabel(tr("LOCAL MODE"));
    applyTextStyle(modeText, CompanyTextStyle::labelSmall, tokens.success);
    modeRow->addWidget(modeText, 0, Qt::AlignVCenter);
    modeRow->addStretch(1);
    auto* titles = new QVBoxLayout;
    titles->setContentsMargins(0, 0, 0, 0);
    titles->setSpacing(4);
    titles->addWidget(title);
    titles->addWidget(mode);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(14);
    header->addWidget(check, 0, Qt::AlignVCenter);
    header->addLayout(titles, 1);

    auto* divider = new QWidget;
    divider->setFixedHeight(1);
    // The outline's own alpha is passed on, since QColor::name() would drop it and draw a stronger
    // line.
    divider->setStyleSheet(QStringLiteral("background-color: %1;").arg(rgba(tokens.outline, tokens.outline.alphaF())));

    grid_->addCell(statusValue(QStringLiteral("employee"), Glyph::badgeOutlined, tr("Employee"), employee));
    grid_->addCell(statusValue(QStringLiteral("branch"), Glyph::storeOutlined, tr("Branch"), branch));
    //: Label of the terminal number; the same word in both languages.
    grid_->addCell(statusValue(QStringLiteral("terminal"), Glyph::pointOfSaleOutlined, tr("Terminal"), terminalNo));
    grid_->addCell(statusValue(QStringLiteral("shift"), Glyph::scheduleRounded, tr("Shift number"), shiftNo));

    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(18);
    // Adding the header to a layout installed on the body also makes the body the parent of the
    // header's widgets.
    column->addLayout(header);
    column->addWidget(divider);
    column->addWidget(grid_);
    column->addStretch(1);
    setChild(body);
}

} // namespace valtora
