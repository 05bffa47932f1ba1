/*
 * Builds the dark panel with an icon tile, a headline and a message. The constructor reads the
 * company colours once, for the tile and the texts, and stacks the three labels in a column.
 * paintEvent draws the background behind them and asks for the colours again at each repaint.
 */
#include "ui/widgets/auth_hero.h"

#include "ui/glyphs/glyph.h"
#include "ui/theme/company_theme.h"
#include "ui/widgets/company_panel.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace valtora {

namespace {
constexpr int cornerRadius = 28;
constexpr int tileSize = 64;
// Centred in the 64 px tile, the glyph has 16 px free on each side.
constexpr int glyphSize = 32;
constexpr int messageMaxWidth = 560;
} // namespace

AuthHero::AuthHero(const QIcon& icon, const QString& headline, const QString& message, QWidget* parent)
    : QWidget(parent), glyph_(new QLabel(this)), headline_(new QLabel(headline, this)), message_(new QLabel(message, this))
{
    const CompanyThemeTokens& tokens = CompanyThemeX::companyTheme(this);
    setObjectName(QStringLiteral("auth_hero"));

    glyph_->setObjectName(QStringLiteral("auth_hero_glyph"));
    glyph_->setFixedSize(tileSize, tileSize);
    glyph_->setAlignment(Qt::AlignCenter);
    glyph_->setPixmap(tintedIconPixmap(icon, glyphSize, tokens.gold, devicePixelRatioF()));
    QColor tile = tokens.gold;
    tile.setAlphaF(0.14);
    // With the company gold 0xC8A96A this becomes rgba(200, 169, 106, about 0.14), a faint tint
    // that lets the panel's gradient show through.
    glyph_->setStyleSheet(QStringLiteral("QLabel { background-color: rgba(%1, %2, %3, %4); border-radius: 18px; }")
                              .arg(tile.red())
                              .arg(tile.green())
                              .arg(tile.blue())
                              .arg(tile.alphaF()));

    headline_->setObjectName(QStringLiteral("auth_hero_headline"));
    headline_->setWordWrap(true);
    applyTextStyle(headline_, CompanyTextStyle::displaySmall, tokens.surface);

    message_->setObjectName(QStringLiteral("auth_hero_message"));
    message_->setWordWrap(true);
    message_->setMaximumWidth(messageMaxWidth);
    QColor faded = tokens.surface;
    faded.setAlphaF(0.74);
    applyTextStyle(message_, CompanyTextStyle::bodyLarge, faded);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(48, 48, 48, 48);
    // With no default spacing, the gaps are exactly the 28 and 16 px added below. The equal
    // stretches at both ends share the spare height: in a 600 px panel the margins leave 504, so
    // 204 px of content gets 150 above and 150 below.
    column->setSpacing(0);
    column->addStretch(1);
    // Without the alignment, the layout would centre the fixed-size tile across the column.
    column->addWidget(glyph_, 0, Qt::AlignLeft);
    column->addSpacing(28);
    column->addWidget(headline_);
    column->addSpacing(16);
    column->addWidget(message_);
    column->addStretch(1);
}

// The label wraps, so a longer headline may need more lines; the layout then takes the height from
// the stretches.
void AuthHero::setHeadline(const QString& headline)
{
    headline_->setText(headline);
}

void AuthHero::setMessage(const QString& message)
{
    message_->setText(message);
}

void AuthHero::paintEvent(QPaintEvent* /*event*/)
{
    // Qt paints child widgets after their parent, so the tile and texts land on top of this
    // background.
    QPainter painter(this);
    fillEspressoPanel(painter, QRectF(rect()), cornerRadius, PanelShading::diagonal, 0.8,
                      CompanyThemeX::companyTheme(this));
}

} // namespace valtora
