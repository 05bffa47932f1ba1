#pragma once

// The dashboard's point-of-sale page: the sale workspace over the sale controller the dashboard
// keeps for the signed-in session. The page neither makes nor closes the controller, so leaving
// the section and coming back shows the same sale.

#include <QWidget>

namespace valtora {

class LocalSalesController;
class SaleDialogs;
class SalesWorkspace;

class LocalSalesPage : public QWidget {
    Q_OBJECT

public:
    // Borrows the controller and the dialogs, which outlive the page.
    LocalSalesPage(LocalSalesController& controller, SaleDialogs& dialogs, QWidget* parent = nullptr);

    SalesWorkspace& workspace() const { return *workspace_; }

private:
    SalesWorkspace* workspace_;
};

} // namespace valtora
