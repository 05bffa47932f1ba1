/*
 * Shows one text at a time over its parent and hides it again when a single-shot timer runs out.
 */
#include "features/sales/view/workspace/sales_message_bar.h"

#include "ui/theme/company_theme.h"

#include <QTimer>

namespace valtora {

namespace {

constexpr int messageMs = 4000;

} // namespace

SalesMessageBar::SalesMessageBar(QWidget* parent) : QLabel(parent), timer_(new QTimer(this))
{
    setObjectName(QStringLiteral("sales_failure_message"));
    setWordWrap(true);
    setMargin(14);
    setStyleSheet(QStringLiteral("QLabel#sales_failure_message { background: %1; color: %2; "
                                 "border-radius: 12px; }")
                      .arg(currentCompanyTheme().tokens.espresso.name(), currentCompanyTheme().tokens.surface.name()));
    hide();
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, &QWidget::hide);
}

void SalesMessageBar::showText(const QString& text)
{
    hide();
    setText(text);
    place();
    show();
    raise();
    // Starting a running timer restarts it, so a second text gets its full time too.
    timer_->start(messageMs);
}

void SalesMessageBar::place()
{
    const QWidget* host = parentWidget();
    // Leaves 24 free on each side, within 200 to 560: a host 500 wide gives 452, one 1000 wide
    // gives 560.
    const int barWidth = qMin(560, qMax(200, host->width() - 48));
    setFixedWidth(barWidth);
    adjustSize();
    move((host->width() - barWidth) / 2, qMax(0, host->height() - height() - 24));
}

} // namespace valtora
