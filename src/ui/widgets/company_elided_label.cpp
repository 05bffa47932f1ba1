#include "ui/widgets/company_elided_label.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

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

QString CompanyElidedLabel::displayedText() const
{
    return fontMetrics().elidedText(text_, Qt::ElideRight, contentsRect().width());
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
