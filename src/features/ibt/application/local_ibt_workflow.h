#pragma once

// Sending a transfer and printing its two slips.

#include "features/ibt/domain/ibt_slip_printer.h"
#include "features/ibt/domain/local_ibt_repository.h"

#include <QCoro/QCoroTask>

namespace valtora {

class LocalIbtWorkflow {
public:
    static constexpr int slipCopies = 2;

    // Borrows both; they outlive the workflow.
    LocalIbtWorkflow(LocalIbtRepository& repository, IbtSlipPrinter& slipPrinter);

    // Sends the transfer, then prints the stored copy twice. A failure of sending passes through
    // and nothing prints; a failure of printing is IbtPrintingException with the created transfer.
    // A second call while one is in flight is refused with IbtSendInProgressException before any
    // request: each call would be a separate transfer at the ERP.
    QCoro::Task<CreatedIbt> createAndPrint(CreateIbtCommand command, IbtSlipLabels labels);

    bool sending() const noexcept { return sending_; }

private:
    LocalIbtRepository& repository_;
    IbtSlipPrinter& slipPrinter_;
    bool sending_ = false;
};

} // namespace valtora
