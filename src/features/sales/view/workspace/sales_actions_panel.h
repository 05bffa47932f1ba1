#pragma once

// The actions panel of the sale workspace: the sale's total and salesperson, a notice while a
// charged card whose pay type is no longer offered waits for its refund, and the buttons that
// complete the sale, open a lay-by, discount the whole sale, post a quotation or clear the sale.
// While a sale posts, a progress indicator stands beside the complete button. The panel takes the
// height it is given: the less frequent actions scroll inside it when that is short.

#include "features/sales/application/local_sales_state.h"

#include <QColor>
#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;

namespace valtora {

class CompanyProgressIndicator;
class SalesInnerScroll;
class StatusNotice;

class SalesActionsPanel : public QWidget {
    Q_OBJECT

public:
    explicit SalesActionsPanel(QWidget* parent = nullptr);

    void render(const LocalSalesState& state);

signals:
    void completeRequested();
    void laybyRequested();
    void saleDiscountRequested();
    void quotationRequested();
    void clearRequested();
    // A supervisor's word on a card operation the terminal has not answered: it carried it out.
    void unaccountedCardWord(bool carriedOut);

private:
    SalesInnerScroll* scroll_ = nullptr;
    QLabel* total_ = nullptr;
    QLabel* salesperson_ = nullptr;
    // Held card money, as warnings: a charged card whose pay type is no longer offered, and card
    // money of the sale the tenders do not account for (with the supervisor's word on an operation
    // the terminal has not answered).
    StatusNotice* withdrawnCard_ = nullptr;
    StatusNotice* unaccountedCard_ = nullptr;
    QPushButton* cardCarriedOut_ = nullptr;
    QPushButton* cardNotCarriedOut_ = nullptr;
    QPushButton* complete_ = nullptr;
    std::optional<QColor> completeIconInk_; // the ink of the icon on complete_; none: no icon
    CompanyProgressIndicator* completeProgress_ = nullptr;
    QPushButton* layby_ = nullptr;
    QPushButton* discountSale_ = nullptr;
    QPushButton* quotation_ = nullptr;
    QPushButton* clear_ = nullptr;
};

} // namespace valtora
