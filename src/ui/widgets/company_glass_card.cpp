#include "ui/widgets/company_glass_card.h"

#include "ui/theme/company_theme.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace valtora {

CompanyGlassCard::CompanyGlassCard(QWidget* child, const QMargins& padding, QWidget* parent)
    : QWidget(parent), layout_(new QVBoxLayout(this)), padding_(padding)
{
    layout_->setContentsMargins(shadowGutter() + padding);
    layout_->setSpacing(0);
    if (child != nullptr) setChild(child);
}

QMargins CompanyGlassCard::shadowGutter()
{
    return card_shadow::gutter();
}

QRect CompanyGlassCard::cardRect() const
{
    return rect().marginsRemoved(shadowGutter());
}

void CompanyGlassCard::setChild(QWidget* child)
{
    if (child == child_) return;
    if (child_) delete child_;
    child_ = child;
    if (child != nullptr) layout_->addWidget(child);
}

void CompanyGlassCard::setPadding(const QMargins& padding)
{
    padding_ = padding;
    layout_->setContentsMargins(shadowGutter() + padding);
}

void CompanyGlassCard::paintShadow(QPainter& painter)
{
    shadowTiles_.paint(painter, size(), devicePixelRatioF(), CompanyThemeX::companyTheme(this).espresso);
}

bool CompanyGlassCard::inFlatMiddle(const QRect& area) const
{
    // Two pixels in from the straight edges: the outline and its antialiasing stop short of them.
    const QRect card = cardRect();
    return card.adjusted(2, radius, -2, -radius).contains(area) || card.adjusted(radius, 2, -radius, -2).contains(area);
}

void CompanyGlassCard::paintEvent(QPaintEvent* event)
{
    const CompanyThemeTokens& tokens = CompanyThemeX::companyTheme(this);
    QPainter painter(this);
    // What lies behind a card is the page surface's soft glow, so the translucent fill shows it
    // through without a separate blur pass.
    QColor fill = tokens.surface;
    fill.setAlphaF(0.80);
    // A field's text or caret repainted inside the card asks only for the fill there: neither the
    // shadow nor the outline nor a corner reaches it, and drawing the whole card for it costs every key.
    if (inFlatMiddle(event->rect())) {
        painter.fillRect(event->rect(), fill);
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(cardRect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);

    // The shadow only round the card: the fill is translucent and must not darken.
    QPainterPath around;
    around.addRect(QRectF(rect()));
    painter.save();
    painter.setClipPath(around.subtracted(card));
    paintShadow(painter);
    painter.restore();

    painter.fillPath(card, fill);
    painter.setPen(QPen(tokens.outline, 1));
    painter.drawPath(card);
}

} // namespace valtora
