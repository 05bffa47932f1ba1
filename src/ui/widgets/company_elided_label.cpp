/*
 * Draws one line of text shortened to the widget's current width, either with an ellipsis or after
 * whole sentences. displayedText() works the visible string out afresh from the stored text, the
 * font and the contents width, so a resize leaves nothing stale. The size hints measure the full
 * text, so shortening does not feed back into the layout.
 */
#include "ui/widgets/company_elided_label.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QRegularExpression>

namespace valtora {

CompanyElidedLabel::CompanyElidedLabel(const QString& text, QWidget* parent) : QWidget(parent), text_(text)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void CompanyElidedLabel::setText(const QString& text)
{
    if (text == text_) return;
    text_ = text;
    updateGeometry();
    update();
}

void CompanyElidedLabel::setCutAtSentences(bool whole)
{
    if (whole == sentences_) return;
    sentences_ = whole;
    // A repaint is enough: the size hint does not depend on how the text is cut.
    update();
}

QString CompanyElidedLabel::displayedText() const
{
    const QFontMetrics metrics = fontMetrics();
    const int width = contentsRect().width();
    if (!sentences_) return metrics.elidedText(text_, Qt::ElideRight, width);
    if (metrics.horizontalAdvance(text_) <= width) return text_;
    // The lookbehind leaves the mark with its sentence and drops the white space: "Saved. Go on."
    // gives "Saved." and "Go on.", while "2.5" stays whole.
    static const QRegularExpression sentenceEnd(QStringLiteral("(?<=[.!?])\\s+"));
    const QStringList sentences = text_.split(sentenceEnd, Qt::SkipEmptyParts);
    QString shown;
    for (const QString& sentence : sentences) {
        const QString longer = shown.isEmpty() ? sentence : shown + QLatin1Char(' ') + sentence;
        if (metrics.horizontalAdvance(longer) > width) break;
        shown = longer;
    }
    if (!shown.isEmpty() || sentences.isEmpty()) return shown;
    // Not even the first sentence fits: as many of its whole words as fit, then "…".
    const QString ellipsis(QChar(0x2026));
    // The ellipsis is measured with each candidate, so the result still fits once it is added. If
    // not even one word fits with it, nothing is drawn.
    for (const QString& word : sentences.first().split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString longer = shown.isEmpty() ? word : shown + QLatin1Char(' ') + word;
        if (metrics.horizontalAdvance(longer + ellipsis) > width) break;
        shown = longer;
    }
    return shown.isEmpty() ? QString() : shown + ellipsis;
}

QSize CompanyElidedLabel::sizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    const QMargins margins = contentsMargins();
    return {metrics.horizontalAdvance(text_) + margins.left() + margins.right() + 1,
            metrics.height() + margins.top() + margins.bottom()};
}

QSize CompanyElidedLabel::minimumSizeHint() const
{
    // The full line height stays, as only the width may shrink.
    return {0, sizeHint().height()};
}

void CompanyElidedLabel::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter, displayedText());
}

void CompanyElidedLabel::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange) updateGeometry();
    QWidget::changeEvent(event);
}

} // namespace valtora
