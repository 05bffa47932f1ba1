#pragma once

#include "features/operations/domain/local_operations_repository.h"
#include "features/operations/view/invoice_details_dialog.h"
#include "till/signed_in_session.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace valtora {

class CompanyProgressIndicator;
class OperationsNotice;

// What the invoice lookup screen holds while it is shown.
struct InvoiceLookupPageState {
    std::optional<InvoiceLookupResult> result;
    int page = 0;
    bool busy = false;
    std::optional<QString> error;

    // The pager's range: first and last line shown (0 and 0 without lines).
    int first() const;
    int last() const;

    friend bool operator==(const InvoiceLookupPageState&, const InvoiceLookupPageState&) = default;
};

// The back-office screen that finds the completed invoice lines of the terminal's branch by an exact
// EAN or supplier reference, 50 a page, and opens a line's invoice in a details dialog. The search
// field and the rows stay usable while a search or a details load runs.
class InvoiceLookupPage : public QWidget {
    Q_OBJECT

public:
    // `store` outlives the page.
    InvoiceLookupPage(const SignedInSession& session, LocalOperationsRepository& store, QWidget* parent = nullptr);

    const InvoiceLookupPageState& state() const { return state_; }
    // The details dialog while it is open.
    InvoiceDetailsDialog* detailsDialog() const { return dialog_; }

    void search(int page = 0);
    void openInvoice(const QString& invoiceNo);

private:
    void setState(InvoiceLookupPageState next);
    void render();
    QWidget* resultsView();

    SignedInSession session_;
    LocalOperationsRepository& store_;
    InvoiceLookupPageState state_;
    QLineEdit* field_;
    QPushButton* submit_;
    CompanyProgressIndicator* spinner_;
    OperationsNotice* notice_;
    QVBoxLayout* results_;
    QPointer<QWidget> shown_;
    QPointer<InvoiceDetailsDialog> dialog_;
};

} // namespace valtora
