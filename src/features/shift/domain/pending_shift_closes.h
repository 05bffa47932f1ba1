#pragma once

#include "features/shift/domain/shift_close.h"

#include <QString>

#include <optional>

namespace valtora {

// The ERP's close results of shifts the ERP has closed and the terminal has not yet closed locally.
// A result is put before the local close and removed after it, so a repeated close of the shift
// repeats only the local close with the ERP's first figures and asks the ERP nothing.
class PendingShiftCloses {
public:
    virtual ~PendingShiftCloses() = default;

    virtual std::optional<ServerShiftClosure> find(const QString& shiftNo) const = 0;
    virtual void put(const QString& shiftNo, const ServerShiftClosure& closure) = 0;
    virtual void remove(const QString& shiftNo) = 0;
};

} // namespace valtora
