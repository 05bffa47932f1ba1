#pragma once

// The transfer slip's input: the transfer with its lines, the slip printer configured for the
// terminal and the printed labels in the active language.

#include "features/ibt/domain/ibt_record.h"

#include <QString>

#include <optional>

namespace valtora {

// The twelve printed labels of the slip. The reprint labels carry the same texts under the same keys.
struct IbtSlipLabels {
    QString ibtSlipTitle;
    QString ibtFrom;
    QString ibtTo;
    QString ibtShift;
    QString date;
    QString reference;
    QString ibtQuantity;
    QString ibtRfid;
    QString lines;
    QString totalQuantity;
    QString ibtSentBy;
    QString ibtReceivedBy;
};

struct IbtSlipDocument {
    IbtRecord record;
    // The terminal's slip printer; none prints on the default printer. The builder does not read it.
    std::optional<QString> printerName;
    IbtSlipLabels labels;
};

} // namespace valtora
