/*
 * Builds a fixed-width tile from two stacked labels and lets its owner replace the amount text
 * later.
 */
#include "money/view/dialogs/amount_metric.h"

#include "ui/theme/company_theme.h"

#include <QLabel>
#include <QVBoxLayout>

namespace valtora {

AmountMetric::AmountMetric(const QString& label, const QString& amount, bool emphasised, QWidget* parent)
    : QWidget(parent), label_(new QLabel(label, this)), amount_(new QLabel(amount, this))
{
    // Long texts do not widen the tile.
    setFixedWidth(width);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 8, 12, 8);
    column->setSpacing(2);
    applyTextStyle(label_, CompanyTextStyle::labelSmall);
    applyTextStyle(amount_, emphasised ? CompanyTextStyle::headlineSmall : CompanyTextStyle::titleMedium);
    // Each tile gives its value label this same name, so a lookup by name has to start from the
    // tile.
    amount_->setObjectName(QStringLiteral("amount_metric_value"));
    column->addWidget(label_);
    column->addWidget(amount_);
}

QString AmountMetric::amount() const
{
    return amount_->text();
}

void AmountMetric::setAmount(const QString& amount)
{
    amount_->setText(amount);
}

} // namespace valtora
