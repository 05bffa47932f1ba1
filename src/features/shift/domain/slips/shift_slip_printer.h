#pragma once

#include "features/shift/domain/slips/shift_slip_documents.h"

#include <QCoro/QCoroTask>

#include <stdexcept>

namespace valtora {

// A shift slip could not be built or printed.
class ShiftSlipPrintingException final : public std::runtime_error {
public:
    ShiftSlipPrintingException() : std::runtime_error("The shift slip could not be printed.") {}
};

// Prints the payout and shift-close slips on the terminal's slip printer. Both fail with
// ShiftSlipPrintingException.
class ShiftSlipPrinter {
public:
    virtual ~ShiftSlipPrinter() = default;
    virtual QCoro::Task<void> printPayout(PayoutSlipDocument document) = 0;
    // Prints the slip in its number of copies, kept within 1 to 5, one job each.
    virtual QCoro::Task<void> printShiftClose(ShiftCloseSlipDocument document) = 0;

protected:
    ShiftSlipPrinter() = default;
    ShiftSlipPrinter(const ShiftSlipPrinter&) = default;
    ShiftSlipPrinter& operator=(const ShiftSlipPrinter&) = default;
};

} // namespace valtora
