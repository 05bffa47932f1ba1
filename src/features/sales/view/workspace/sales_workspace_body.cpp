#include "features/sales/view/workspace/sales_workspace_body.h"

#include "features/sales/view/workspace/sales_actions_panel.h"
#include "features/sales/view/workspace/sales_cart_panel.h"
#include "features/sales/view/workspace/sales_customer_bar.h"
#include "features/sales/view/workspace/sales_duty_free_bar.h"
#include "features/sales/view/workspace/sales_scan_panel.h"

#include <QBoxLayout>

namespace valtora {

namespace {

// The widths below which a row stacks its parts.
constexpr int scanRowWidth = 720;
constexpr int customerRowWidth = 520;
constexpr int saleRowWidth = 980;

} // namespace

SalesWorkspaceBody::SalesWorkspaceBody(LocalSalesController& controller, QWidget* parent)
    : QWidget(parent), column_(new QVBoxLayout(this)), saleRow_(new QBoxLayout(QBoxLayout::LeftToRight)),
      scanPanel_(new SalesScanPanel(controller)), customerBar_(new SalesCustomerBar),
      dutyFreeBar_(new SalesDutyFreeBar), cartPanel_(new SalesCartPanel), actionsPanel_(new SalesActionsPanel)
{
    setObjectName(QStringLiteral("sales_body"));
    // The body draws nothing itself: a cart that grows repaints the cards that moved or grew, not
    // the scan panel and the customer bar above it.
    setAttribute(Qt::WA_StaticContents);
    column_->setContentsMargins(24, 16, 24, 24);
    column_->setSpacing(0); // the cards' shadow gutters keep them apart
    column_->addWidget(scanPanel_);
    column_->addWidget(customerBar_);
    column_->addWidget(dutyFreeBar_);
    saleRow_->setSpacing(16);
    saleRow_->addWidget(cartPanel_, 7);
    saleRow_->addWidget(actionsPanel_, 4);
    column_->addLayout(saleRow_);
    column_->addStretch(1);
}

void SalesWorkspaceBody::relayout(int available)
{
    const int padding = available >= 600 ? 24 : 16;
    const int inner = qMin(available, maxWidth) - 2 * padding;
    scanPanel_->setWide(inner >= scanRowWidth);
    customerBar_->setWide(inner >= customerRowWidth);
    const QBoxLayout::Direction sale = inner >= saleRowWidth ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (saleRow_->direction() != sale) {
        saleRow_->setDirection(sale);
        cartPanel_->rebuildRows();
    }
    // Side by side, the sale row takes the height left under the scan panel and the cart scrolls
    // its lines itself; stacked, the page scrolls as one.
    const bool fill = sale == QBoxLayout::LeftToRight;
    // Filling the view, the cards' own shadow gutters keep them off its edges.
    column_->setContentsMargins(padding, fill ? 0 : 16, padding, fill ? 8 : 24);
    if (fill != fillsHeight_) {
        fillsHeight_ = fill;
        cartPanel_->setScrollsInside(fill);
        actionsPanel_->setFillsHeight(fill);
        column_->setStretch(column_->indexOf(saleRow_), fill ? 1 : 0);
        column_->setStretch(column_->count() - 1, fill ? 0 : 1);
    }
}

} // namespace valtora
