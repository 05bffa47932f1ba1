#include "ui/widgets/company_glass_card.h"

#include "ui/theme/company_theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <vector>

namespace valtora {

namespace {

constexpr int shadowBlur = 16;   // how far the shadow fades out
constexpr int shadowOffsetY = 10;
constexpr qreal shadowOpacity = 0.16;

// One pass of a sliding box average over a line of alpha values.
void boxBlurLine(const std::vector<int>& in, std::vector<int>& out, int radius)
{
    const int n = static_cast<int>(in.size());
    const int window = 2 * radius + 1;
    long sum = 0;
    for (int i = -radius; i <= radius; ++i) sum += in[std::clamp(i, 0, n - 1)];
    for (int i = 0; i < n; ++i) {
        out[i] = static_cast<int>(sum / window);
        sum += in[std::clamp(i + radius + 1, 0, n - 1)] - in[std::clamp(i - radius, 0, n - 1)];
    }
}

// Three box passes each way come close to a Gaussian blur of the alpha mask.
void blurAlpha(std::vector<int>& alpha, int width, int height, int reach)
{
    const int radius = std::max(1, reach / 3);
    std::vector<int> line, blurred;
    for (int pass = 0; pass < 3; ++pass) {
        line.resize(width);
        blurred.resize(width);
        for (int y = 0; y < height; ++y) {
            std::copy_n(alpha.begin() + static_cast<long>(y) * width, width, line.begin());
            boxBlurLine(line, blurred, radius);
            std::copy(blurred.begin(), blurred.end(), alpha.begin() + static_cast<long>(y) * width);
        }
        line.resize(height);
        blurred.resize(height);
        for (int x = 0; x < width; ++x) {
            for (int y = 0; y < height; ++y) line[y] = alpha[static_cast<long>(y) * width + x];
            boxBlurLine(line, blurred, radius);
            for (int y = 0; y < height; ++y) alpha[static_cast<long>(y) * width + x] = blurred[y];
        }
    }
}

} // namespace

CompanyGlassCard::CompanyGlassCard(QWidget* child, const QMargins& padding, QWidget* parent)
    : QWidget(parent), layout_(new QVBoxLayout(this)), padding_(padding)
{
    layout_->setContentsMargins(shadowGutter() + padding);
    layout_->setSpacing(0);
    if (child != nullptr) setChild(child);
}

QMargins CompanyGlassCard::shadowGutter()
{
    return {shadowBlur, shadowBlur - shadowOffsetY + 2, shadowBlur, shadowBlur + shadowOffsetY + 2};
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

const QImage& CompanyGlassCard::shadow(qreal devicePixelRatio)
{
    const QSize pixels = (QSizeF(size()) * devicePixelRatio).toSize();
    if (shadow_.size() == pixels && shadow_.devicePixelRatio() == devicePixelRatio) return shadow_;

    QImage mask(pixels, QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter painter(&mask);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(devicePixelRatio, devicePixelRatio);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        const QRectF body = QRectF(cardRect()).adjusted(2, 2, -2, 0).translated(0, shadowOffsetY);
        painter.drawRoundedRect(body, radius, radius);
    }
    const int width = pixels.width();
    const int height = pixels.height();
    std::vector<int> alpha(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        const uchar* line = mask.constScanLine(y);
        for (int x = 0; x < width; ++x) alpha[static_cast<size_t>(y) * width + x] = line[x];
    }
    blurAlpha(alpha, width, height, static_cast<int>(std::lround(shadowBlur * devicePixelRatio)));

    QColor colour = CompanyThemeX::companyTheme(this).espresso;
    shadow_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(shadow_.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int a = static_cast<int>(std::lround(alpha[static_cast<size_t>(y) * width + x] * shadowOpacity));
            line[x] = qPremultiply(qRgba(colour.red(), colour.green(), colour.blue(), a));
        }
    }
    shadow_.setDevicePixelRatio(devicePixelRatio);
    return shadow_;
}

void CompanyGlassCard::paintEvent(QPaintEvent* /*event*/)
{
    const CompanyThemeTokens& tokens = CompanyThemeX::companyTheme(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(cardRect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);

    // The shadow only round the card: the fill is translucent and must not darken.
    QPainterPath around;
    around.addRect(QRectF(rect()));
    painter.save();
    painter.setClipPath(around.subtracted(card));
    painter.drawImage(QPointF(0, 0), shadow(devicePixelRatioF()));
    painter.restore();

    // What lies behind a card is the page surface's soft glow, so the translucent fill shows it
    // through without a separate blur pass.
    QColor fill = tokens.surface;
    fill.setAlphaF(0.80);
    painter.fillPath(card, fill);
    painter.setPen(QPen(tokens.outline, 1));
    painter.drawPath(card);
}

} // namespace valtora
