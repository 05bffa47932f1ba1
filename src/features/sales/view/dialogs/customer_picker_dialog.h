#pragma once

#include "features/sales/domain/local_customer.h"
#include "features/sales/view/dialogs/customer_selection.h"
#include "ui/dialogs/sale_dialog.h"

#include <QList>
#include <QPointer>

#include <optional>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace valtora {

class CustomerCreateView;
class CustomerSearchView;
class CustomerTaxDetailsTab;
class LocalSalesController;
class MessagePanel;

// Sets, changes or clears the sale's customer over the live sale controller: keep the current one,
// make the sale a walk-in sale, search the ERP's customers and pick one, or create a cash customer
// in the ERP. At a VAT branch a second tab takes the receipt's optional passport number and
// address. Apply closes it (accepted) with a CustomerSelection; Cancel closes it with nothing. It
// cannot be dismissed while a search, creation, retry or preparation runs.
class CustomerPickerDialog : public SaleDialog {
    Q_OBJECT

public:
    explicit CustomerPickerDialog(LocalSalesController& controller, QWidget* parent = nullptr);
    ~CustomerPickerDialog() override;

    const std::optional<CustomerSelection>& selection() const { return selection_; }

    // The controller's configuration exists and is a VAT branch.
    bool vatBranch() const;
    bool isBusy() const { return busy_; }
    bool isCreateView() const { return createView_; }
    int tab() const { return tab_; }
    QString errorText() const;
    const std::optional<LocalCustomer>& selectedCustomer() const { return selected_; }
    const QList<LocalCustomer>& results() const { return results_; }

    QCoro::Task<> runSearch();
    QCoro::Task<> apply();
    void showCreateView(bool on);
    void setTab(int tab);

    bool mayDismiss() const override { return !busy_; }

private:
    void setBusy(bool busy);
    void setErrorText(const QString& text);
    void render();
    void renderResults();

    LocalSalesController& controller_;
    bool vatBranch_;
    std::optional<LocalCustomer> selected_;
    bool selectedFromResults_ = false;
    QList<LocalCustomer> results_;
    bool searched_ = false;
    bool busy_ = false;
    bool createView_ = false;
    int tab_ = 0;
    QString error_;
    std::optional<CustomerSelection> selection_;

    QButtonGroup* tabs_ = nullptr;
    QList<QPushButton*> tabButtons_;
    QProgressBar* progress_;
    MessagePanel* errorPanel_;
    QStackedWidget* pages_;
    // Customer tab: search view.
    CustomerSearchView* searchView_;
    // Customer tab: create view.
    CustomerCreateView* createPage_;
    // VAT refund details tab.
    CustomerTaxDetailsTab* taxTab_ = nullptr;

    QPushButton* cancel_;
    QPushButton* apply_;
};

} // namespace valtora
