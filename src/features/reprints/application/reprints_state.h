#pragma once

// The reprints screen's state: the kind, format and copies chosen, the recent slips of the kind, the
// document awaiting the supervisor's code and what the last step came to. Replaced whole at every
// step.

#include "features/reprints/domain/reprints.h"

#include <QList>

#include <optional>

namespace valtora {

// What the message line tells besides a failure of the source or the printer.
enum class ReprintNotice {
    // Something the step needs was left blank; nothing was asked.
    shiftNumberNeeded,
    documentNumberNeeded,
    customerNumberNeeded,
    // A fault no step expected: the page shows the kit's fixed text for it.
    unexpectedFault,
};

struct ReprintsState {
    ReprintKind kind = ReprintKind::invoice;
    ReprintFormat format = ReprintFormat::slip; // debtor receipts only
    int copies = 1;
    QList<ReprintEntry> entries;
    // The reprint asked for, from the moment its supervisor's code is asked until it is done or given up.
    std::optional<ReprintRequest> selected;
    bool busy = false;
    // While busy: the supervisor's code is still being asked, so nothing loads or prints yet.
    bool authorising = false;
    // The message line: a failure of the source or the printer, or a notice (one at most), and
    // whether the last reprint went to the printer.
    std::optional<ReprintFailure> failure;
    std::optional<ReprintNotice> notice;
    bool sent = false;

    bool operator==(const ReprintsState&) const = default;
};

} // namespace valtora
