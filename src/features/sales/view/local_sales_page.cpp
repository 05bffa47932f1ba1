/*
 * Fills the page with a single SalesWorkspace built on the borrowed controller and dialogs.
 */
#include "features/sales/view/local_sales_page.h"

#include "features/sales/view/sales_workspace.h"

#include <QVBoxLayout>

namespace valtora {

LocalSalesPage::LocalSalesPage(LocalSalesController& controller, SaleDialogs& dialogs, QWidget* parent)
    : QWidget(parent), workspace_(new SalesWorkspace(controller, dialogs))
{
    setObjectName(QStringLiteral("local_sales_page"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The layout makes the page the workspace's parent, so the page deletes it.
    layout->addWidget(workspace_);
}

} // namespace valtora
