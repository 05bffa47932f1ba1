/*
 * Paints a gold arc turning over a fainter ring. An endless animation supplies a phase from 0 to
 * 1, each change asks for a repaint, and paintEvent() derives the arc from that phase alone.
 * Showing the widget starts the animation and hiding it stops it.
 */
#include "ui/widgets/company_progress_indicator.h"

#include "ui/theme/company_theme.h"

#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace valtora {

CompanyProgressIndicator::CompanyProgressIndicator(int diameter, QWidget* parent)
    : QWidget(parent), diameter_(diameter), turn_(new QVariantAnimation(this))
{
    setFixedSize(diameter, diameter);
    turn_->setStartValue(0.0);
    turn_->setEndValue(1.0);
    turn_->setDuration(1400);
    turn_->setLoopCount(-1);
    connect(turn_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

bool CompanyProgressIndicator::isTurning() const
{
    return turn_->state() == QAbstractAnimation::Running;
}

void CompanyProgressIndicator::paintEvent(QPaintEvent* /*event*/)
{
    const CompanyThemeTokens& tokens = CompanyThemeX::companyTheme(this);
    const double phase = turn_->currentValue().toDouble();
    const double stroke = std::max(2.0, diameter_ / 10.0);
    // The pen straddles its path, so half a stroke of inset keeps the ring inside the widget: 2 px
    // for a diameter of 40.
    const QRectF ring = QRectF(rect()).adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor track = tokens.gold;
    track.setAlphaF(0.22);
    painter.setPen(QPen(track, stroke));
    painter.drawEllipse(ring);

    // The arc grows and shrinks as it turns.
    const double sweep = 60 + 200 * (0.5 - 0.5 * std::cos(phase * 2 * std::numbers::pi));
    // Two whole turns per cycle, so phase 1 meets phase 0 without a jump; the sweep likewise goes
    // from 60 to 260 degrees and back.
    const double start = 90 - phase * 720;
    painter.setPen(QPen(tokens.gold, stroke, Qt::SolidLine, Qt::RoundCap));
    // drawArc() counts in sixteenths of a degree, and a negative span runs clockwise.
    painter.drawArc(ring, static_cast<int>(start * 16), static_cast<int>(-sweep * 16));
}

void CompanyProgressIndicator::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    turn_->start();
}

void CompanyProgressIndicator::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    turn_->stop();
}

} // namespace valtora
