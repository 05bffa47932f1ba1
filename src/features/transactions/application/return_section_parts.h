#pragma once

#include "core/support/clock.h"
#include "till/local_employee.h"
#include "till/local_shift.h"
#include "till/terminal_registration.h"

#include <QString>

#include <functional>

namespace valtora {

class MoneyJournal;
class NativeReceiptPrinter;
class ReturnWorkflow;
class SupervisorCheck;
class TerminalMoneySettings;

// What a return section's controller is made with, a normal return's and a debtor return's alike;
// all borrowed, all outliving it.
struct ReturnSectionParts {
    ReturnWorkflow& workflow;
    // The money journal every return command is written to, whole but for the supervisor's code,
    // before it leaves the till; after a restart its open commands are taken up again from there.
    MoneyJournal& journal;
    TerminalMoneySettings& settings; // the terminal's configuration and pay types
    SupervisorCheck& supervisors;    // who authorises a release or a settlement
    NativeReceiptPrinter& receiptPrinter;
    TerminalRegistration terminal;
    LocalEmployee employee;
    LocalShift shift;
    std::function<QString()> newUuid; // a new version 4 UUID text
    const Clock& clock;
};

} // namespace valtora
