#include "ui/widgets/metric_tile.h"

#include "ui/glyphs/glyph.h"
#include "ui/theme/company_theme.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <algorithm>

namespace valtora {

namespace {
constexpr int glyphSize = 24;
constexpr int radius = 12;
constexpr int padding = 16;
constexpr double fillOpacity = 0.62;
// The tile's column: its texts wrap at the tile's own width, whatever width a layout asks about (a
// row measures a fixed-width tile at the row's width, and a label that wraps in the tile would be
// squeezed).
class TileColumn final : public QVBoxLayout {
public:
    using QVBoxLayout::QVBoxLayout;

    int heightForWidth(int width) const override { return QVBoxLayout::heightForWidth(ownWidth(width)); }
    int minimumHeightForWidth(int width) const override { return QVBoxLayout::minimumHeightForWidth(ownWidth(width)); }

private:
    int ownWidth(int offered) const
    {
        const QWidget* tile = parentWidget();
        // The box layout takes its own padding off the width it is given.
        if (tile == nullptr || tile->minimumWidth() != tile->maximumWidth()) return offered;
        return tile->minimumWidth();
    }
};

} // namespace

MetricTile::MetricTile(const QString& label, const QString& value, const std::optional<QIcon>& icon, QWidget* parent)
    : QWidget(parent), label_(new QLabel(label, this)), value_(new QLabel(value, this))
{
    setObjectName(QStringLiteral("operations_metric"));
    setFixedWidth(tileWidth);
    // As tall as its texts: a row of tiles does not stretch the short ones.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Maximum);
    const CompanyThemeTokens& tokens = CompanyThemeX::companyTheme(this);

    auto* column = new TileColumn(this);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(0);
    // Without a glyph the label starts at the padding: no gap is left for the missing icon.
    if (icon) {
        auto* glyph = new QLabel(this);
        glyph->setObjectName(QStringLiteral("operations_metric_icon"));
        glyph->setFixedSize(glyphSize, glyphSize);
        glyph->setPixmap(tintedIconPixmap(*icon, glyphSize, tokens.bronze, devicePixelRatioF()));
        column->addWidget(glyph, 0, Qt::AlignLeft);
        column->addSpacing(8);
    }
    label_->setObjectName(QStringLiteral("operations_metric_label"));
    label_->setWordWrap(true);
    applyTextStyle(label_, CompanyTextStyle::labelSmall);
    value_->setObjectName(QStringLiteral("operations_metric_value"));
    value_->setWordWrap(true);
    // Values can be the ERP's or a customer's texts: shown as they are, never read as markup.
    value_->setTextFormat(Qt::PlainText);
    applyTextStyle(value_, CompanyTextStyle::titleLarge);
    column->addWidget(label_);
    column->addSpacing(4);
    column->addWidget(value_);
    column->addStretch(1);
    fitWidth();
}

void MetricTile::fitWidth()
{
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    int widest = 0;
    for (const QLabel* text : {label_, value_}) {
        const QFontMetrics metrics(text->font());
        for (const QString& word : text->text().split(spaces, Qt::SkipEmptyParts))
            widest = std::max(widest, metrics.horizontalAdvance(word));
    }
    // A pixel to spare: a text measured exactly as wide as its room is sometimes broken by the label.
    setFixedWidth(std::max(tileWidth, widest + 2 * padding + 2));
}

QString MetricTile::label() const
{
    return label_->text();
}

QString MetricTile::value() const
{
    return value_->text();
}

void MetricTile::setValue(const QString& value)
{
    value_->setText(value);
    fitWidth();
}

int MetricTile::heightForWidth(int /*width*/) const
{
    return layout()->totalHeightForWidth(minimumWidth());
}

QSize MetricTile::sizeHint() const
{
    return {minimumWidth(), heightForWidth(minimumWidth())};
}

QSize MetricTile::minimumSizeHint() const
{
    return sizeHint();
}

void MetricTile::paintEvent(QPaintEvent* /*event*/)
{
    const CompanyThemeTokens& tokens = CompanyThemeX::companyTheme(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = tokens.surface;
    fill.setAlphaF(fillOpacity);
    painter.setPen(QPen(tokens.outline, 1.0));
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

} // namespace valtora
