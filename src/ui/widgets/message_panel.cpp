/*
 * Draws a notice box whose colours, and glyph unless one was given, follow the error flag. A
 * change of flag through setError replaces the icon, restyles the label and asks for a repaint,
 * while setText touches the label alone. Painting reads the theme afresh each time; the icon and
 * label keep the tone they were last given.
 */
#include "ui/widgets/message_panel.h"

#include "ui/glyphs/glyph_view.h"
#include "ui/theme/company_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace valtora {

namespace {
constexpr int glyphSize = 22;
constexpr int padding = 12;
constexpr qreal radius = 12;

// Shared by the glyph and the text; the box picks its own fill and border when painted.
QColor tone(bool isError)
{
    const CompanyTheme& theme = currentCompanyTheme();
    return isError ? theme.scheme.error : theme.ink;
}
} // namespace

MessagePanel::MessagePanel(const QString& text, bool isError, std::optional<Glyph> glyph, QWidget* parent)
    : QWidget(parent), isError_(isError), glyph_(glyph), label_(new QLabel(text, this))
{
    setObjectName(QStringLiteral("message_panel"));
    label_->setObjectName(QStringLiteral("message_panel_text"));
    label_->setWordWrap(true);
    label_->setTextFormat(Qt::PlainText);
    label_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(padding, padding, padding, padding);
    row->setSpacing(12);
    // Needs the row installed already, because it fetches it back through layout().
    rebuildIcon();
    row->addWidget(label_, 1);
    applyTextStyle(label_, CompanyTextStyle::bodyLarge, tone(isError_));
}

QString MessagePanel::text() const
{
    return label_->text();
}

void MessagePanel::setText(const QString& text)
{
    label_->setText(text);
}

void MessagePanel::setError(bool isError)
{
    if (isError_ == isError) return;
    isError_ = isError;
    rebuildIcon();
    applyTextStyle(label_, CompanyTextStyle::bodyLarge, tone(isError_));
    update();
}

void MessagePanel::rebuildIcon()
{
    // A glyph given at construction survives a change of flag and only changes colour.
    const Glyph shown = glyph_.value_or(isError_ ? Glyph::error : Glyph::info);
    auto* icon = new GlyphView(shown, glyphSize, tone(isError_), this);
    icon->setObjectName(QStringLiteral("message_panel_glyph"));
    // The cast holds because the constructor installs a QHBoxLayout before the first call.
    auto* row = static_cast<QHBoxLayout*>(layout());
    if (icon_ != nullptr) {
        // The layout hands back the item that held the old glyph: both are ours to delete.
        delete row->replaceWidget(icon_, icon);
        delete icon_;
    } else {
        row->insertWidget(0, icon, 0, Qt::AlignTop);
    }
    icon_ = icon;
}

void MessagePanel::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const CompanyTheme& theme = currentCompanyTheme();
    QColor fill = isError_ ? theme.scheme.error : theme.tokens.outline;
    // Alpha runs to 255: 26 is about 10% and 60 about 24%, so the fill stays fainter than the
    // border.
    fill.setAlpha(isError_ ? 26 : 60);
    QColor border = isError_ ? theme.scheme.error : theme.tokens.outline;
    border.setAlpha(isError_ ? 90 : 160);
    QPainterPath path;
    // Half a pixel in, the 1 px pen runs along pixel centres: the straight edges stay sharp and
    // the border is not clipped by the widget.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    painter.fillPath(path, fill);
    painter.setPen(QPen(border, 1));
    painter.drawPath(path);
}

} // namespace valtora
