#pragma once

#include "till/local_employee.h"
#include "till/local_shift.h"
#include "till/terminal_registration.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

namespace valtora {

class CardOperationRunner;
class ExternalSyncStatusPort;
class MoneyJournal;
class ReprintSlipPrinter;

// What a money page's controller borrows of the till it runs on, besides its workflow, the
// terminal's configuration and the supervisors' check; all borrowed, all outliving it.
struct MoneyPageTill {
    ExternalSyncStatusPort& syncStatus;
    ReprintSlipPrinter& printer;
    // The money journal the tender dialog writes a command's card charges to, and the card
    // operations through it (a card refund, a charge given back).
    MoneyJournal& journal;
    CardOperationRunner& cardOperations;
    TerminalRegistration terminal;
    std::optional<LocalEmployee> employee;
    std::optional<LocalShift> shift;
    std::function<QString()> transactionIdGenerator; // a new version 4 UUID text
    std::function<QDateTime()> now;                  // the page's clock
};

} // namespace valtora
