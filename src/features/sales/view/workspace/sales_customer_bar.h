#pragma once

// The customer strip of the sale workspace: who the sale is for, whether VAT refund details are
// added, and the buttons to go back to a walk-in sale or to choose a customer.

#include "features/sales/application/local_sales_state.h"

#include <QWidget>

class QBoxLayout;
class QLabel;
class QPushButton;
class QToolButton;

namespace valtora {

class SalesCustomerBar : public QWidget {
    Q_OBJECT

public:
    explicit SalesCustomerBar(QWidget* parent = nullptr);

    void render(const LocalSalesState& state);
    // The buttons beside the texts when there is room, under them otherwise.
    void setWide(bool wide);
    // The width the bar needs to set its buttons beside its title on one line, as they read now (the
    // texts are longer in Spanish).
    int wideRowWidth() const;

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
