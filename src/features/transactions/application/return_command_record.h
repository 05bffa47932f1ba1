#pragma once

// A return command as the money journal keeps it: everything needed to hand the same return in
// again after a restart (the original invoice as it was looked up, the lines, the disposition, the
// credit note's number and recipient, the refund's tender and the return number once reserved),
// never the supervisor's code, which is asked again.

#include "features/transactions/domain/return_types.h"
#include "money/domain/money_command.h"

#include <QString>

#include <optional>

namespace valtora {

struct ReturnCommandRecord {
    // The command without its supervisor code, terminal, employee and shift (the session that
    // hands it in again gives them), and a card refund's tender without its evidence (the
    // terminal's journal gives it again).
    ReturnCommand command;
    ReturnInvoice invoice;

    friend bool operator==(const ReturnCommandRecord&, const ReturnCommandRecord&) = default;
};

// The journal's payload of the command: a JSON object.
QString returnCommandPayload(const ReturnCommand& command, const ReturnInvoice& invoice);
// The record a payload holds; none when it is not one this till wrote.
std::optional<ReturnCommandRecord> returnCommandRecord(const QString& payloadJson);
// The record of an open command of the journal, ready for this session to hand in again: the
// command under its journal key, with the session's terminal, employee and shift. None when its
// payload cannot be read.
std::optional<ReturnCommandRecord> reopenedReturnCommand(const MoneyCommand& open, const TerminalRegistration& terminal,
                                                         const LocalEmployee& employee, const LocalShift& shift);

} // namespace valtora
