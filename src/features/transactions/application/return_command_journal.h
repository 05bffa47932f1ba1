#pragma once

// What both return pages do the same way with the money journal around a return command: write it
// whole before anything leaves the till, mark it sent just before it is sent, keep the number the
// ERP may hold it under, and take an open one up again after a restart. The journal outlives a
// page, so these take the journal and the values they need, never the page.

#include "features/transactions/application/return_command_record.h"
#include "features/transactions/domain/return_failure_value.h"
#include "money/domain/money_command.h"

#include <QCoro/QCoroTask>
#include <QLoggingCategory>
#include <QString>

#include <functional>
#include <optional>

namespace valtora {

class MoneyJournal;
struct MoneyJournalContents;

// How one page's return commands are journalled and logged.
struct ReturnJournalling {
    MoneyCommandKind kind = MoneyCommandKind::normalReturn;
    // The page's log.
    const QLoggingCategory& (*log)() = nullptr;
    // The command as the log names it within a line ("return command") and at its start ("Return
    // command").
    const char* noun = "";
    const char* nounOpening = "";
};

// The text of the failure being handled, for the log; only inside a catch block.
QString describeCurrentFailure();

// Writes the command whole, under its transaction UUID, before anything leaves the till, so that a
// restart can hand the same return in again. None when written; else what failed, logged.
QCoro::Task<std::optional<ReturnFailure>> journalReturnCommand(MoneyJournal& journal, ReturnJournalling how,
                                                               ReturnCommand command, ReturnInvoice invoice);
// Marks the command sent just before it is sent (see noteSending). None when marked; else what
// failed, logged: nothing may be sent then.
QCoro::Task<std::optional<ReturnFailure>> noteReturnSending(MoneyJournal& journal, ReturnJournalling how, QString uuid);
// Keeps the number the ERP may hold the return under with the journal's command, so that a restart
// hands it in again under the same number. A failure is logged, never passed on.
QCoro::Task<> keepReturnNumber(MoneyJournal& journal, ReturnJournalling how, ReturnCommand command,
                               ReturnInvoice invoice, QString returnNumber);
// What a page does with an open command of its kind and terminal it meets in the journal at a start.
enum class OpenReturnChoice { passOver, stop, takeUp };

struct OpenReturn {
    MoneyCommand open;
    ReturnCommandRecord record;
};

// The oldest open command of the page's kind and this terminal that `choose` takes up, as this
// session hands it in again (see reopenedReturnCommand); none when `choose` stops first or none is
// left. A command whose payload cannot be read is logged and passed over.
std::optional<OpenReturn> openReturnToTakeUp(const MoneyJournalContents& contents, const ReturnJournalling& how,
                                             const TerminalRegistration& terminal, const LocalEmployee& employee,
                                             const LocalShift& shift,
                                             const std::function<OpenReturnChoice(const MoneyCommand&)>& choose);

} // namespace valtora
