/*
 * Runs invoice searches and invoice loads against the store and turns each outcome into a new
 * state for the screen. search() and openInvoice() publish a busy state, then start a coroutine
 * that hands back a value or a failure instead of throwing. The state published at the end is
 * copied from state_ when the answer arrives, not when the question was sent, so other fields
 * changed in between are kept. closeInvoice() completes a successful openInvoice(), which leaves
 * busy set.
 */
#include "features/operations/application/invoice_lookup_controller.h"

#include "features/operations/domain/operations_exceptions.h"

#include <QCoro/QCoroTask>

#include <algorithm>
#include <variant>

namespace valtora {

namespace {

constexpr int pageRows = InvoiceLookupResult::pageSize;

// The store's answer or what went wrong, so that the holder decides after the await.
template <typename T> using Outcome = std::variant<T, InvoiceLookupFailure>;

// The code is taken by value because the coroutine can still be suspended when the caller's string
// is gone.
QCoro::Task<Outcome<InvoiceLookupResult>> lookup(LocalOperationsRepository& store, qint64 branchId, int page,
                                                 QString code)
{
    try {
        co_return co_await store.lookupInvoices(branchId, page, pageRows, std::move(code));
    } catch (const std::exception&) {
        co_return InvoiceLookupFailure::database; // only an opened invoice can be gone
    }
}

QCoro::Task<Outcome<InvoiceDetails>> details(LocalOperationsRepository& store, qint64 branchId, QString invoiceNo)
{
    try {
        co_return co_await store.loadInvoiceDetails(branchId, std::move(invoiceNo));
    } catch (const std::exception&) {
        co_return invoiceLookupFailureOf(std::current_exception());
    }
}

} // namespace

// Rethrows so that the catch clauses can sort the exception by type; `error` must hold one, as
// rethrowing a null pointer is undefined.
InvoiceLookupFailure invoiceLookupFailureOf(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const InvoiceNotFoundException&) {
        return InvoiceLookupFailure::invoiceGone;
    } catch (...) {
        return InvoiceLookupFailure::database;
    }
}

int InvoiceLookupState::first() const
{
    // Pages count from 0 and lines from 1: with 20 rows a page, page 2 starts at 2 * 20 + 1 = 41.
    return result && result->total != 0 ? page * pageRows + 1 : 0;
}

int InvoiceLookupState::last() const
{
    if (!result) return 0;
    // The total cuts off a short last page: with 20 rows a page and 45 lines, page 2 ends at 45,
    // not 60. A total of 0 gives 0.
    return std::clamp(page * pageRows + pageRows, 0, result->total);
}

InvoiceLookupController::InvoiceLookupController(LocalOperationsRepository& store, qint64 branchId, QObject* parent)
    : QObject(parent), store_(store), branchId_(branchId)
{
}

void InvoiceLookupController::publish(InvoiceLookupState next)
{
    // An equal state sends no signal, so refusing a blank code twice in a row notifies the screen
    // once.
    if (next == state_) return;
    state_ = std::move(next);
    emit stateChanged(state_);
}

void InvoiceLookupController::search(const QString& code, int page)
{
    InvoiceLookupState next = state_;
    // Only the failure changes here; a search still running keeps its busy flag.
    if (code.trimmed().isEmpty()) {
        next.failure = InvoiceLookupFailure::noValue;
        publish(std::move(next));
        return;
    }
    next.busy = true;
    next.failure.reset();
    publish(std::move(next));
    // `this` is the context object, which keeps the lambda from running once the controller is
    // destroyed.
    QCoro::connect(lookup(store_, branchId_, page, code), this,
                   [this, page](const Outcome<InvoiceLookupResult>& outcome) {
                       InvoiceLookupState done = state_;
                       if (const auto* result = std::get_if<InvoiceLookupResult>(&outcome)) {
                           done.result = *result;
                           // The page is taken over together with its result, so after a failed
                           // search first() and last() still describe the lines shown.
                           done.page = page;
                       } else {
                           done.failure = std::get<InvoiceLookupFailure>(outcome);
                       }
                       done.busy = false;
                       publish(std::move(done));
                   });
}

void InvoiceLookupController::openInvoice(const QString& invoiceNo)
{
    InvoiceLookupState next = state_;
    next.busy = true;
    next.failure.reset();
    publish(std::move(next));
    QCoro::connect(details(store_, branchId_, invoiceNo), this, [this](const Outcome<InvoiceDetails>& outcome) {
        InvoiceLookupState done = state_;
        if (const auto* loaded = std::get_if<InvoiceDetails>(&outcome)) {
            // Busy stays set while the screen shows the invoice.
            done.details = *loaded;
        } else {
            done.failure = std::get<InvoiceLookupFailure>(outcome);
            // No invoice was opened, so no closeInvoice() will follow to end busy.
            done.busy = false;
        }
        publish(std::move(done));
    });
}

void InvoiceLookupController::closeInvoice()
{
    InvoiceLookupState next = state_;
    next.details.reset();
    next.busy = false;
    publish(std::move(next));
}

} // namespace valtora
