#pragma once

// The cashier's workspace for one sale: the scan panel with its barcode suggestions, the customer
// bar, the duty-free passenger bar at non-VAT branches, the cart and the sale actions. It keeps no
// sale of its own: it renders the sale controller's state and turns each action into one
// controller operation, after the dialogs and checkout gates the action needs.

#include "features/sales/application/local_sales_state.h"
#include "features/sales/view/sale_dialogs.h"
#include "features/sales/view/workspace/sales_scan_panel.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <optional>

class QScrollArea;
class QStackedWidget;

namespace valtora {

class CompanyScrollColumn;
class LocalSalesController;
class SalesMessageBar;
class SalesPostedDialog;
class SalesWorkspaceBody;

class SalesWorkspace : public QWidget {
    Q_OBJECT

public:
    // Borrows the controller and the dialogs, which outlive the workspace.
    SalesWorkspace(LocalSalesController& controller, SaleDialogs& dialogs, QWidget* parent = nullptr);
    ~SalesWorkspace() override;

    LocalSalesController& controller() const { return controller_; }
    const SalesWorkspaceState& workspaceState() const;
    // Whether a suggestion request waits for its 2 seconds.
    bool suggestionPending() const;
    // Runs the pending suggestion request now, as its timer would (tests drive the debounce so).
    void fireSuggestionTimer();

    // The actions, as the controls run them; each ends early when the workspace goes meanwhile.
    QCoro::Task<> scan();
    QCoro::Task<> completeSale();
    QCoro::Task<> openLayby();
    QCoro::Task<> applySaleDiscount();
    QCoro::Task<> postQuotation();
    QCoro::Task<> clearCart();
    QCoro::Task<> settleUnaccountedCard(bool carriedOut);
    void showScan();
    QCoro::Task<> chooseCustomer();
    QCoro::Task<> editDutyFreeDetails();
    QCoro::Task<> editQuantity(int index);
    QCoro::Task<> applyDiscount(int index);
    // Applies a discount the dialog holds: the reason the controller refused it, or nothing.
    QCoro::Task<std::optional<QString>> checkDiscount(std::optional<int> line, SaleDiscountAnswer answer);
    QCoro::Task<> restorePrice(int index);
    QCoro::Task<> removeLine(int index);

signals:
    // A failure's message bar was shown with this text.
    void messageShown(const QString& text);
    // The posted dialog was opened.
    void postedDialogOpened(SalesPostedDialog* dialog);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void render(const LocalSalesState& state);
    void relayout();
    void showMessage(const QString& text);
    void focusScanUnlessTakenElsewhere();
    // Whether a printable key typed elsewhere in the window belongs in the scan field.
    bool redirectsToScan(QObject* watched, QEvent* event) const;

    QCoro::Task<bool> passCheckoutGates();
    QCoro::Task<> openPayments(bool layby);
    void showPosted(const LocalPostedTransaction& posted, bool printFailed);
    // Starts an action; its task runs on its own, held by the workspace.
    void run(QCoro::Task<> task);

    LocalSalesController& controller_;
    SaleDialogs& dialogs_;
    // The state rendered last: what the next state is compared with.
    std::optional<LocalSalesState> shown_;

    QStackedWidget* pages_;
    CompanyScrollColumn* scroll_ = nullptr;
    SalesWorkspaceBody* body_;
    SalesScanPanel& scanPanel_; // the body's
    SalesMessageBar* message_;
};

} // namespace valtora
