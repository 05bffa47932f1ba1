#pragma once

// The customer bar of the sale workspace: who the sale is for, whether VAT refund details are
// added, and the buttons to go back to a walk-in sale or to choose a customer.

#include "features/sales/application/local_sales_state.h"
#include "ui/widgets/company_glass_card.h"

class QBoxLayout;
class QLabel;
class QPushButton;
class QToolButton;

namespace valtora {

class SalesCustomerBar : public CompanyGlassCard {
    Q_OBJECT

public:
    explicit SalesCustomerBar(QWidget* parent = nullptr);

    void render(const LocalSalesState& state);
    // Side by side at wide widths, stacked otherwise.
    void setWide(bool wide);

signals:
    void walkInRequested();
    void customerChoiceRequested();

private:
    QBoxLayout* row_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* name_ = nullptr;
    QLabel* taxNote_ = nullptr;
    QToolButton* walkIn_ = nullptr;
    QPushButton* choose_ = nullptr;
};

} // namespace valtora
