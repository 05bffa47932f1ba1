#pragma once

// The sale page of the workspace: the scan panel, the customer bar and the duty-free bar above the
// cart and the actions, in a column that stacks each row's parts when the window is narrow.

#include <QWidget>

class QBoxLayout;
class QVBoxLayout;

namespace valtora {

class LocalSalesController;
class SalesActionsPanel;
class SalesCartPanel;
class SalesCustomerBar;
class SalesDutyFreeBar;
class SalesScanPanel;

class SalesWorkspaceBody : public QWidget {
    Q_OBJECT

public:
    // The widest the column grows.
    static constexpr int maxWidth = 1440;

    // Borrows the controller for the scan panel's suggestions.
    explicit SalesWorkspaceBody(LocalSalesController& controller, QWidget* parent = nullptr);

    SalesScanPanel& scanPanel() const { return *scanPanel_; }
    SalesCustomerBar& customerBar() const { return *customerBar_; }
    SalesDutyFreeBar& dutyFreeBar() const { return *dutyFreeBar_; }
    SalesCartPanel& cartPanel() const { return *cartPanel_; }
    SalesActionsPanel& actionsPanel() const { return *actionsPanel_; }

    // Lays the parts out for a workspace this wide.
    void relayout(int available);
    // Whether the body fills the view's height: with the cart and the actions side by side, the
    // cart's lines scroll inside it, so that the scan field, the last lines, the total and
    // "Complete sale" stay in view together.
    bool fillsHeight() const { return fillsHeight_; }

private:
    QVBoxLayout* column_ = nullptr;
    QBoxLayout* saleRow_ = nullptr;
    SalesScanPanel* scanPanel_ = nullptr;
    SalesCustomerBar* customerBar_ = nullptr;
    SalesDutyFreeBar* dutyFreeBar_ = nullptr;
    SalesCartPanel* cartPanel_ = nullptr;
    SalesActionsPanel* actionsPanel_ = nullptr;
    bool fillsHeight_ = false;
};

} // namespace valtora
