#pragma once

// The sale page of the workspace, laid out as a till that fills the window: on the left, one card
// with the scan field over the cart, whose lines take the height left and scroll inside it; on the
// right, one card with the customer and the duty-free passenger as slim strips over the total,
// "Complete sale" and the other sale actions. In a narrow window the two cards stand one above the
// other. The page around the body scrolls only when the window is lower than the body's minimum.

#include <QWidget>

class QBoxLayout;

namespace valtora {

class CompanyGlassCard;
class LocalSalesController;
class SalesActionsPanel;
class SalesCartPanel;
class SalesCustomerBar;
class SalesDutyFreeBar;
class SalesScanPanel;

class SalesWorkspaceBody : public QWidget {
    Q_OBJECT

public:
    // The widest the body grows.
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

private:
    QBoxLayout* row_ = nullptr;
    CompanyGlassCard* tillCard_ = nullptr;
    CompanyGlassCard* saleCard_ = nullptr;
    SalesScanPanel* scanPanel_ = nullptr;
    SalesCustomerBar* customerBar_ = nullptr;
    SalesDutyFreeBar* dutyFreeBar_ = nullptr;
    SalesCartPanel* cartPanel_ = nullptr;
    SalesActionsPanel* actionsPanel_ = nullptr;
};

} // namespace valtora
