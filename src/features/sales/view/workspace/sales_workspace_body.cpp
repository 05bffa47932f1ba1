#include "features/sales/view/workspace/sales_workspace_body.h"

#include "features/sales/view/workspace/sales_actions_panel.h"
#include "features/sales/view/workspace/sales_cart_panel.h"
#include "features/sales/view/workspace/sales_customer_bar.h"
#include "features/sales/view/workspace/sales_duty_free_bar.h"
#include "features/sales/view/workspace/sales_scan_panel.h"
#include "features/sales/view/workspace/sales_workspace_controls.h"
#include "ui/widgets/company_glass_card.h"

#include <QBoxLayout>

namespace valtora {

namespace {

// The inner width from which the till card and the sale card stand side by side.
constexpr int sideBySideWidth = 560;
// The sale card's share of a wide body, and the narrowest and widest it gets.
constexpr int saleCardMinimum = 290;
constexpr int saleCardMaximum = 380;
// The till card's width from which the scan field, the quantity and the button share one row.
constexpr int scanRowWidth = 600;
// The sale card's inner width from which the passenger's title and details stand beside their
// button. The customer's buttons stand beside its name where the bar measures room for both.
constexpr int passengerRowWidth = 340;

// The body's row of cards. It tells the page around it that its height does not follow its width:
// a scroll area then gives a body that has a height for its width that whole height, however low
// the window, where the till wants the window's height and its minimum only.
class TillRow final : public QBoxLayout {
public:
    explicit TillRow(QWidget* parent) : QBoxLayout(QBoxLayout::LeftToRight, parent) {}
    bool hasHeightForWidth() const override { return false; }
};

} // namespace

SalesWorkspaceBody::SalesWorkspaceBody(LocalSalesController& controller, QWidget* parent)
    : QWidget(parent), row_(new TillRow(this)), scanPanel_(new SalesScanPanel(controller)),
      customerBar_(new SalesCustomerBar), dutyFreeBar_(new SalesDutyFreeBar), cartPanel_(new SalesCartPanel),
      actionsPanel_(new SalesActionsPanel)
{
    setObjectName(QStringLiteral("sales_body"));
    // The body draws nothing itself: a cart that grows repaints what moved or grew, not the rest.
    setAttribute(Qt::WA_StaticContents);
    row_->setSpacing(0); // the cards' shadow gutters keep them apart

    auto* till = new QWidget;
    auto* tillColumn = salesFlushLayout<QVBoxLayout>(till, 8);
    tillColumn->addWidget(scanPanel_);
    tillColumn->addWidget(salesDivider());
    tillColumn->addWidget(cartPanel_, 1);
    tillCard_ = new CompanyGlassCard(till, QMargins(16, 10, 16, 10));
    tillCard_->setObjectName(QStringLiteral("sales_till_card"));

    auto* sale = new QWidget;
    auto* saleColumn = salesFlushLayout<QVBoxLayout>(sale, 6);
    saleColumn->addWidget(customerBar_);
    saleColumn->addWidget(dutyFreeBar_);
    saleColumn->addWidget(salesDivider());
    saleColumn->addWidget(actionsPanel_, 1);
    saleCard_ = new CompanyGlassCard(sale, QMargins(12, 8, 12, 8));
    saleCard_->setObjectName(QStringLiteral("sales_sale_card"));

    row_->addWidget(tillCard_, 1);
    row_->addWidget(saleCard_, 0);
}

void SalesWorkspaceBody::relayout(int available)
{
    // The cards' shadow gutters keep them off the window's edges; the body adds a little to that.
    const int padding = available >= 900 ? 8 : 0;
    row_->setContentsMargins(padding, 0, padding, 0);
    const int inner = qMin(available, maxWidth) - 2 * padding;
    const bool sideBySide = inner >= sideBySideWidth;
    const QMargins gutter = CompanyGlassCard::shadowGutter();
    const int chrome = gutter.left() + gutter.right() + 24; // a card's gutter and padding across
    int saleWidth = inner;
    if (sideBySide) {
        // Never narrower than its buttons' texts need (they are longer in Spanish), measured in the
        // style they are shown in.
        saleCard_->ensurePolished();
        saleWidth = qMax(qBound(saleCardMinimum, inner * 3 / 10, saleCardMaximum), saleCard_->minimumSizeHint().width());
        row_->setDirection(QBoxLayout::LeftToRight);
        if (saleCard_->minimumWidth() != saleWidth || saleCard_->maximumWidth() != saleWidth)
            saleCard_->setFixedWidth(saleWidth);
        row_->setStretch(0, 1);
        row_->setStretch(1, 0);
    } else {
        // Narrow: the till card over the sale card, which keeps the height of its parts.
        row_->setDirection(QBoxLayout::TopToBottom);
        saleCard_->setMinimumWidth(0);
        saleCard_->setMaximumWidth(QWIDGETSIZE_MAX);
        row_->setStretch(0, 1);
        row_->setStretch(1, 0);
    }
    const int tillWidth = sideBySide ? inner - saleWidth : inner;
    scanPanel_->setWide(tillWidth - chrome >= scanRowWidth);
    customerBar_->ensurePolished();
    customerBar_->setWide(saleWidth - chrome >= customerBar_->wideRowWidth());
    dutyFreeBar_->setWide(saleWidth - chrome >= passengerRowWidth);
}

} // namespace valtora
