#pragma once

#include "features/operations/application/invoice_lookup_controller.h"
#include "features/operations/view/invoice_details_dialog.h"
#include "till/signed_in_session.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace valtora {

class CompanyProgressIndicator;
class StatusNotice;

// The back-office screen that finds the completed invoice lines of the terminal's branch by an exact
// EAN or supplier reference, 50 a page, and opens a line's invoice in a details dialog. The search
// field and the rows stay usable while a search or a details load runs.
class InvoiceLookupPage : public QWidget {
    Q_OBJECT

public:
    // The page holds `controller` and draws its state.
    InvoiceLookupPage(const SignedInSession& session, std::unique_ptr<InvoiceLookupController> controller,
                      QWidget* parent = nullptr);
    ~InvoiceLookupPage() override;

    const InvoiceLookupState& state() const { return controller_->state(); }
    // The details dialog while it is open.
    InvoiceDetailsDialog* detailsDialog() const { return dialog_; }

    void search(int page = 0);
    void openInvoice(const QString& invoiceNo);

private:
    void render();
    void showDetails(const InvoiceDetails& details);
    QWidget* resultsView();

    std::unique_ptr<InvoiceLookupController> controller_;
    // What the results were last drawn from: they are drawn again when the result, its page or
    // busy changes.
    std::optional<InvoiceLookupState> drawn_;
    QLineEdit* field_;
    QPushButton* submit_;
    CompanyProgressIndicator* spinner_;
    StatusNotice* notice_;
    QVBoxLayout* results_;
    QPointer<QWidget> shown_;
    QPointer<InvoiceDetailsDialog> dialog_;
};

} // namespace valtora
