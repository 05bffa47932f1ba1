#pragma once

// The duty-free passenger strip of the sale workspace, shown at branches that sell without VAT:
// whether the passenger and flight details checkout needs are there, and the button to edit them.

#include "features/sales/application/local_sales_state.h"

#include <QWidget>

class QBoxLayout;
class QLabel;
class QVBoxLayout;
class QPushButton;

namespace valtora {

class GlyphView;

class SalesDutyFreeBar : public QWidget {
    Q_OBJECT

public:
    explicit SalesDutyFreeBar(QWidget* parent = nullptr);

    // The title over the text with the button beside them when there is room; narrow, the text
    // beside the icon and the button under it.
    void setWide(bool wide);
    // Shows the bar at a duty-free branch and hides it elsewhere.
    void render(const LocalSalesState& state);

signals:
    void detailsRequested();

private:
    GlyphView* missing_ = nullptr;
    GlyphView* verified_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* text_ = nullptr;
    QBoxLayout* row_ = nullptr;
    QVBoxLayout* texts_ = nullptr;
    bool wide_ = true;
    QPushButton* details_ = nullptr;
};

} // namespace valtora
