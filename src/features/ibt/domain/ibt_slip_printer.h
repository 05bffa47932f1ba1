#pragma once

// The port through which a sent transfer's slips are printed.

#include "features/ibt/domain/ibt_slip_document.h"

#include <QCoro/QCoroTask>

namespace valtora {

class IbtSlipPrinter {
public:
    virtual ~IbtSlipPrinter() = default;

    // Completes once the printing service reports the job printed; fails otherwise. All copies go
    // into one document and one print job.
    virtual QCoro::Task<> printSlip(IbtSlipDocument document, int copies) = 0;
};

} // namespace valtora
