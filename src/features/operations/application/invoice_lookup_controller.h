#pragma once

// The invoice lookup screen's state holder: the completed invoice lines of the terminal's branch
// found by an exact EAN or supplier reference, a page at a time, and the invoice opened from a line.

#include "features/operations/domain/local_operations_repository.h"

#include <QObject>
#include <QString>

#include <exception>
#include <optional>

namespace valtora {

// Why a search or an invoice could not be shown.
enum class InvoiceLookupFailure {
    database,
    invoiceGone, // the invoice opened is not (or no longer) the branch's
    noValue,     // a blank search value, refused before the store was asked
};

// The failure a caught exception of the store stands for.
InvoiceLookupFailure invoiceLookupFailureOf(const std::exception_ptr& error);

// Replaced whole at every step.
struct InvoiceLookupState {
    std::optional<InvoiceLookupResult> result;
    int page = 0;
    // A search or an invoice runs, or the opened invoice is still shown.
    bool busy = false;
    std::optional<InvoiceLookupFailure> failure;
    // The invoice opened, from its load until the screen closes it.
    std::optional<InvoiceDetails> details;

    // The pager's range: first and last line shown (0 and 0 without lines).
    int first() const;
    int last() const;

    friend bool operator==(const InvoiceLookupState&, const InvoiceLookupState&) = default;
};

// Searches do not wait for one another: the field stays usable while one runs, and each answer
// replaces the result (or sets the failure) as it arrives. It never throws. Answers that arrive
// after the holder is gone change nothing.
class InvoiceLookupController : public QObject {
    Q_OBJECT

public:
    // `store` outlives the holder; `branchId` is the terminal's branch.
    InvoiceLookupController(LocalOperationsRepository& store, qint64 branchId, QObject* parent = nullptr);

    const InvoiceLookupState& state() const { return state_; }

    // The page `page` of the lines matching `code`, sent as typed (the store trims it); a blank code
    // is refused and the result kept.
    void search(const QString& code, int page);
    // Loads the invoice `invoiceNo` for the screen to show; busy until closeInvoice().
    void openInvoice(const QString& invoiceNo);
    // The screen closed the opened invoice.
    void closeInvoice();

signals:
    void stateChanged(const valtora::InvoiceLookupState& state);

private:
    void publish(InvoiceLookupState next);

    LocalOperationsRepository& store_;
    qint64 branchId_;
    InvoiceLookupState state_;
};

} // namespace valtora
