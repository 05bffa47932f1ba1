#pragma once

// The cart panel of the sale workspace: the count, the empty state and one row per sale line with
// its quantity, price, discount and the line's buttons. Rows that still show the same line stay as
// they are, so a scan builds one row whatever the length of the sale.

#include "features/sales/application/local_sales_state.h"
#include "ui/widgets/company_glass_card.h"

#include <QList>

#include <optional>

class QLabel;

class QVBoxLayout;

namespace valtora {

class SalesInnerScroll;

class SalesCartPanel : public CompanyGlassCard {
    Q_OBJECT

public:
    explicit SalesCartPanel(QWidget* parent = nullptr);

    // Shows these lines, rebuilt from the first line that changed; the customer's discount shows in
    // every row, so another customer rebuilds them all.
    void render(const QList<LocalSaleLine>& lines, const std::optional<LocalCustomer>& customer);
    // Builds the rows anew, for a width they may have to be laid out for differently.
    void rebuildRows();
    // Whether the lines scroll inside the cart, which then takes the height it is given, the last
    // line kept in view as lines are added; else the cart is as tall as its lines.
    void setScrollsInside(bool inside);

signals:
    void editQuantityRequested(int index);
    void discountRequested(int index);
    void restorePriceRequested(int index);
    void removeRequested(int index);

private:
    // Shows the shown lines. The first `unchanged` rows stay as they are, unless the rows are to be
    // laid out for another width; the rows after them are built anew.
    void renderRows(qsizetype unchanged);
    // Whether the rows set their texts and buttons side by side at the cart's width.
    bool linesAreWide() const;
    QWidget* buildLine(int index, const LocalSaleLine& line);

    std::optional<QList<LocalSaleLine>> lines_; // none until the first render
    std::optional<LocalCustomer> customer_;

    QLabel* count_ = nullptr;
    QWidget* empty_ = nullptr;
    QWidget* linesHost_ = nullptr;
    QVBoxLayout* rows_ = nullptr;
    QVBoxLayout* layout_ = nullptr;
    SalesInnerScroll* linesScroll_ = nullptr;
    bool scrollsInside_ = false;
    bool followLast_ = false; // lines were added: the scroll keeps the last one in view
    bool rowsWide_ = true; // how the rows in rows_ are laid out
};

} // namespace valtora
