#pragma once

// The cart panel of the sale workspace: the count, the empty state and one compact row per sale
// line (its description, quantity, amount and buttons, its details in small print under them) in a
// list that scrolls inside the panel, so that the panel takes whatever height the screen leaves it.
// Rows that still show the same line stay as they are, so a scan builds one row whatever the length
// of the sale; the line just added is selected and scrolled fully into view.

#include "features/sales/application/local_sales_state.h"

#include <QList>
#include <QWidget>

#include <optional>

class QLabel;
class QVBoxLayout;

namespace valtora {

class SalesInnerScroll;
class StatusNotice;
struct LocalSalesState;

class SalesCartPanel : public QWidget {
    Q_OBJECT

public:
    explicit SalesCartPanel(QWidget* parent = nullptr);

    // Shows these lines, rebuilt from the first line that changed; the customer's discount shows in
    // every row, so another customer rebuilds them all.
    void render(const QList<LocalSaleLine>& lines, const std::optional<LocalCustomer>& customer);
    // Card money the terminal already took for the unposted sale (also after a restart brought it
    // back) shows above the lines with what is still due, so that the card is not charged again;
    // hidden when the sale holds none.
    void renderHeldCard(const LocalSalesState& state);
    // Builds the rows anew, for a width they may have to be laid out for differently.
    void rebuildRows();
    // The line shown selected: the one added last; none without lines.
    std::optional<int> selectedLine() const { return selected_; }

signals:
    void editQuantityRequested(int index);
    void discountRequested(int index);
    void restorePriceRequested(int index);
    void removeRequested(int index);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Shows the shown lines. The first `unchanged` rows stay as they are, unless the rows are to be
    // laid out for another width; the rows after them are built anew.
    void renderRows(qsizetype unchanged);
    // Whether a row sets its description, amount and buttons on one line at the cart's width.
    bool linesAreWide() const;
    QWidget* buildLine(int index, const LocalSaleLine& line);
    void select(std::optional<int> index);
    // The cashier picked this line (a tap, the Tab key): it is selected and shown whole.
    void choose(int index);

    StatusNotice* heldCard_ = nullptr;
    std::optional<QList<LocalSaleLine>> lines_; // none until the first render
    std::optional<LocalCustomer> customer_;
    std::optional<int> selected_;

    QLabel* count_ = nullptr;
    QWidget* empty_ = nullptr;
    QWidget* linesHost_ = nullptr;
    QVBoxLayout* rows_ = nullptr;
    QVBoxLayout* layout_ = nullptr;
    SalesInnerScroll* linesScroll_ = nullptr;
    bool followLast_ = false; // lines were added: the scroll keeps the last one in view
    bool rowsWide_ = true; // how the rows in rows_ are laid out
};

} // namespace valtora
