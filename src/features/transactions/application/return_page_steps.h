#pragma once

// What both return pages do the same way with their state around a step. Their states differ in
// what they hold beside these fields (a refund's tender and recipient, a quantity), not in them.

#include "features/transactions/application/return_command_record.h"
#include "features/transactions/domain/return_failure_value.h"

#include <QString>

#include <optional>
#include <utility>

namespace valtora::returnpage {

// A failure of the given kind, with nothing more to tell.
template <typename PageFailure> PageFailure plainFailure(typename PageFailure::Kind kind)
{
    PageFailure failure;
    failure.kind = kind;
    return failure;
}

// A failure of the return workflow at `stage`, as a page shows it.
template <typename PageFailure>
PageFailure workflowFailure(ReturnFailure error, ReturnFailureStage stage, const QString& originalInvoiceNo,
                            const QString& uuid)
{
    PageFailure failure;
    failure.kind = PageFailure::Kind::workflow;
    failure.error = std::move(error);
    failure.stage = stage;
    failure.originalInvoiceNo = originalInvoiceNo;
    failure.transactionUuid = uuid;
    return failure;
}

// A lookup starts: busy, with nothing of an earlier invoice, notice or failure shown.
template <typename PageState> PageState lookingUp(PageState next)
{
    next.busy = true;
    next.invoice.reset();
    next.selection.clear();
    next.notice.reset();
    next.failure.reset();
    return next;
}

// A step starts: busy, with no failure shown.
template <typename PageState> PageState stepStarted(PageState next)
{
    next.busy = true;
    next.failure.reset();
    return next;
}

// A step ends: no longer busy, showing its failure when it failed.
template <typename PageState, typename PageFailure>
PageState stepEnded(PageState next, std::optional<PageFailure> failure)
{
    next.busy = false;
    if (failure) next.failure = std::move(failure);
    return next;
}

// The page with the line ticked, or unticked when it was; none while the page is locked or shows no
// invoice.
template <typename PageState> std::optional<PageState> lineToggled(const PageState& state, qint64 lineId)
{
    if (state.locked() || !state.invoice) return std::nullopt;
    PageState next = state;
    if (!next.selection.erase(lineId)) next.selection.insert(lineId);
    return next;
}

// A command the journal held open is taken up after a restart: the page shows its invoice and
// lines and waits for the supervisor's code, which was never kept.
template <typename PageState> void takeUp(PageState& next, const ReturnCommandRecord& record)
{
    next.pendingCommand = record.command;
    next.pendingInvoice = record.invoice;
    next.pendingRecovered = true;
    next.invoice = record.invoice;
    next.selection = record.command.selectedLineIds;
    next.invoiceNumberText = record.invoice.originalInvoiceNo;
    next.authorisationCode.clear();
}

// A return was completed or let go: nothing of it is left to hand in, and the page is clear for the
// next one.
template <typename PageState> void clearForNextReturn(PageState& next)
{
    next.pendingCommand.reset();
    next.pendingInvoice.reset();
    next.invoice.reset();
    next.selection.clear();
    next.invoiceNumberText.clear();
    next.authorisationCode.clear();
}

} // namespace valtora::returnpage
