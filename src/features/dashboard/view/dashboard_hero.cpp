/*
 * Builds the dark welcome panel and keeps its terminal badge on the right side of the greeting or
 * below it, whichever the width allows. The constructor puts the texts and the badge into one box
 * layout, and the direction of that layout is the sole record of the arrangement: badgeBeside
 * reads it, resizeEvent changes it. Label colours are set once during construction, while the
 * panel and its glow are painted from theme tokens fetched at paint time.
 */
#include "features/dashboard/view/dashboard_hero.h"

#include "features/dashboard/view/dashboard_colours.h"
#include "ui/glyphs/glyph_view.h"
#include "ui/theme/company_theme.h"
#include "ui/widgets/company_elided_label.h"
#include "ui/widgets/company_panel.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QResizeEvent>

namespace valtora {

namespace {

// Used for the row's margins and again in resizeEvent's width sum, so both must keep using the
// same value.
constexpr int padding = 32;
constexpr int radius = 28;

// Returns the badge without a parent; the hero adopts it when its row layout is installed. A
// terminal number of 0 is shown as it is, as "Terminal 0".
QWidget* terminalBadge(const QString& branchName, qint64 terminalNo)
{
    const CompanyThemeTokens& tokens = currentCompanyTheme().tokens;
    auto* badge = new QWidget;
    // The style sheet below selects by this name, so the border and background stay on the badge
    // and do not spread to its child widgets. Renaming one without the other drops the styling.
    badge->setObjectName(QStringLiteral("hero_terminal_badge"));
    badge->setAttribute(Qt::WA_StyledBackground);
    badge->setStyleSheet(QStringLiteral("#hero_terminal_badge { background-color: %1; border: 1px solid %2;"
                                        " border-radius: 20px; }")
                             .arg(rgba(tokens.surface, 0.08), rgba(tokens.surface, 0.16)));
    // Maximum keeps the badge from growing past its content when the row has width to spare.
    badge->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(badge);
    row->setContentsMargins(16, 14, 22, 14);
    row->setSpacing(14);
    auto* tile = new QLabel;
    tile->setFixedSize(48, 48);
    tile->setStyleSheet(QStringLiteral("QLabel { background-color: %1; border-radius: 14px; border: none; }")
                            .arg(rgba(tokens.gold, 0.22)));
    auto* tileRow = new QHBoxLayout(tile);
    tileRow->setContentsMargins(0, 0, 0, 0);
    tileRow->addWidget(new GlyphView(Glyph::storefrontOutlined, 26, tokens.gold), 0, Qt::AlignCenter);
    row->addWidget(tile, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    auto* branch = new CompanyElidedLabel(branchName);
    branch->setObjectName(QStringLiteral("hero_terminal_branch"));
    applyTextStyle(branch, CompanyTextStyle::titleMedium, tokens.surface);
    // A long branch name is held to 280 px, so it cannot widen the badge at the expense of the
    // greeting.
    branch->setMaximumWidth(280);
    //: "Terminal" followed by the terminal number; the word is the same in both languages.
    auto* terminal = new QLabel(DashboardHero::tr("Terminal %1").arg(terminalNo));
    terminal->setObjectName(QStringLiteral("hero_terminal_number"));
    applyTextStyle(terminal, CompanyTextStyle::bodyMedium, withAlpha(tokens.surface, 0.72));
    terminal->setStyleSheet(QStringLiteral("border: none; background: transparent;"));
    texts->addWidget(branch);
    texts->addWidget(terminal);
    row->addLayout(texts);
    return badge;
}

} // namespace

// The row starts left to right with the badge centred vertically, which is the state resizeEvent
// compares against on the first resize. An empty login name leaves the greeting as "Welcome, "
// with nothing after it.
DashboardHero::DashboardHero(const QString& loginName, const QString& branchName, qint64 terminalNo, QWidget* parent)
    : QWidget(parent), row_(new QBoxLayout(QBoxLayout::LeftToRight)), badge_(terminalBadge(branchName, terminalNo)),
      headline_(new QLabel(tr("Welcome, %1").arg(loginName)))
{
    const CompanyThemeTokens& tokens = currentCompanyTheme().tokens;
    setObjectName(QStringLiteral("dashboard_hero"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    // The translated word is put into capitals here, so translations can keep normal case.
    auto* eyebrow = new QLabel(tr("Dashboard").toUpper());
    eyebrow->setObjectName(QStringLiteral("dashboard_hero_eyebrow"));
    applyTextStyle(eyebrow, CompanyTextStyle::labelSmall, tokens.espresso);
    eyebrow->setStyleSheet(QStringLiteral("QLabel { background-color: %1; border-radius: 11px; padding: 4px 12px; }")
                               .arg(tokens.gold.name()));
    eyebrow->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);

    headline_->setObjectName(QStringLiteral("dashboard_hero_headline"));
    headline_->setWordWrap(true);
    applyTextStyle(headline_, CompanyTextStyle::displaySmall, tokens.surface);
    auto* message = new QLabel(tr("Your terminal is configured and ready for local operation."));
    message->setObjectName(QStringLiteral("dashboard_hero_message"));
    message->setWordWrap(true);
    applyTextStyle(message, CompanyTextStyle::bodyLarge, withAlpha(tokens.surface, 0.78));

    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(10);
    texts->addWidget(eyebrow, 0, Qt::AlignLeft);
    texts->addSpacing(4);
    texts->addWidget(headline_);
    texts->addWidget(message);

    row_->setContentsMargins(padding, padding, padding, padding);
    row_->setSpacing(24);
    // Stretch 1 against the badge's 0 gives spare width to the texts.
    row_->addLayout(texts, 1);
    row_->addWidget(badge_, 0, Qt::AlignVCenter);
    setLayout(row_);
}

bool DashboardHero::badgeBeside() const
{
    return row_->direction() == QBoxLayout::LeftToRight;
}

void DashboardHero::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The threshold applies to the width inside the padding: 784 - 64 = 720 puts the badge beside
    // the text, 783 - 64 = 719 puts it below.
    const bool beside = event->size().width() - 2 * padding >= badgeBesideWidth;
    if (beside == badgeBeside()) return;
    row_->setDirection(beside ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    // The alignment has to turn with the direction: centred vertically in a row, but held to the
    // left edge in a column.
    row_->setAlignment(badge_, beside ? Qt::AlignVCenter : Qt::AlignLeft);
}

void DashboardHero::paintEvent(QPaintEvent* /*event*/)
{
    const CompanyThemeTokens& tokens = CompanyThemeX::companyTheme(this);
    QPainter painter(this);
    // The returned path is filled again with the glow, which keeps the glow inside that path and
    // not the whole widget rectangle.
    const QPainterPath panel = fillEspressoPanel(painter, QRectF(rect()), radius, PanelShading::diagonal, 0.7, tokens);
    // A faint gold glow in the upper right corner.
    QRadialGradient glow(QPointF(width() * 0.92, 0), height() * 1.1);
    // Fades from 22 % gold to the same gold at zero alpha. A panel 200 px high gets a radius of
    // 220 px; beyond it the gradient keeps its last, transparent colour.
    glow.setColorAt(0, withAlpha(tokens.gold, 0.22));
    glow.setColorAt(1, withAlpha(tokens.gold, 0.0));
    painter.fillPath(panel, glow);
}

} // namespace valtora
