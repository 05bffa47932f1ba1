#pragma once

// The duty-free passenger bar of the sale workspace, shown at branches that sell without VAT:
// whether the passenger and flight details checkout needs are there, and the button to edit them.

#include "features/sales/application/local_sales_state.h"
#include "ui/widgets/company_glass_card.h"

class QLabel;
class QPushButton;

namespace valtora {

class GlyphView;

class SalesDutyFreeBar : public CompanyGlassCard {
    Q_OBJECT

public:
    explicit SalesDutyFreeBar(QWidget* parent = nullptr);

    // Shows the bar at a duty-free branch and hides it elsewhere.
    void render(const LocalSalesState& state);

signals:
    void detailsRequested();

private:
    GlyphView* missing_ = nullptr;
    GlyphView* verified_ = nullptr;
    QLabel* text_ = nullptr;
    QPushButton* details_ = nullptr;
};

} // namespace valtora
