#pragma once

#include "features/sales/domain/local_customer.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace valtora {

// The customer picker's search view: the card of the chosen customer with its walk-in button, the
// search field, the button that opens the create view, and one checkable row a customer found. Its
// texts are the picker's, in the picker's translation context.
class CustomerSearchView : public QWidget {
public:
    explicit CustomerSearchView(QWidget* parent = nullptr);

    QToolButton* walkInButton() const { return walkIn_; }
    QLineEdit* searchInput() const { return search_; }
    QToolButton* searchButton() const { return searchButton_; }
    QPushButton* createButton() const { return create_; }

    // Replaces the rows with one a customer; a click on row i calls `chosen` with i. Tab reaches the
    // rows right after the create button, in the order shown.
    void showResults(const QList<LocalCustomer>& results, const std::function<void(int)>& chosen);
    // Shows the chosen customer (none: a walk-in sale) and checks its row; `noResults` shows the
    // note that the search found nobody.
    void render(const std::optional<LocalCustomer>& selected, const QList<LocalCustomer>& results, bool busy,
                bool noResults);

protected:
    // Down from the search field reaches the first result; Up and Down move between the results,
    // Up from the first goes back to the search field.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* selectedName_;
    QLabel* selectedNumber_;
    QToolButton* walkIn_;
    QLineEdit* search_;
    QToolButton* searchButton_;
    QPushButton* create_;
    QLabel* noResults_;
    QVBoxLayout* resultList_;
    QList<QPushButton*> resultRows_;
};

} // namespace valtora
