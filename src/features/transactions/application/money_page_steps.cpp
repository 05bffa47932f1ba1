#include "features/transactions/application/money_page_steps.h"

#include "core/support/logging.h"
#include "features/transactions/application/held_card_charge.h"
#include "money/application/money_command_release.h"
#include "till/supervisor_authoriser.h"

#include <algorithm>

namespace valtora {

QCoro::Task<bool> moneyPageConfigurationTakenAgain(QPointer<QObject> page, QCoro::Task<> take,
                                                   const char* failureLog)
{
    try {
        co_await std::move(take);
    } catch (...) {
        if (page) qCWarning(logging::returns) << failureLog;
        co_return false;
    }
    co_return !page.isNull();
}

QCoro::Task<std::optional<MoneyJournalContents>> readMoneyPageJournal(QPointer<QObject> page, MoneyJournal& journal,
                                                                      qint64 terminalId, const char* failureLog)
{
    std::optional<MoneyJournalContents> contents;
    try {
        contents = co_await journal.open(terminalId);
    } catch (...) {
        qCCritical(logging::returns) << failureLog;
        co_return std::nullopt;
    }
    if (!page) co_return std::nullopt;
    co_return contents;
}

bool stoppedWithoutCardMoney(const MoneyCommand& open, const QList<CardOperation>& operations)
{
    const bool nothingHeld = std::all_of(operations.begin(), operations.end(), [](const CardOperation& operation) {
        return operation.state == CardOperationState::declined;
    });
    return nothingHeld &&
           (open.state == MoneyCommandState::prepared || open.state == MoneyCommandState::cardOperations);
}

HeldMoneyFailure caughtHeldMoneyFailure()
{
    try {
        throw;
    } catch (const HeldMoneyCodeRefused&) {
        return HeldMoneyFailure::codeRefused;
    } catch (const HeldChargeRefundRefused&) {
        return HeldMoneyFailure::chargeRefundRefused;
    } catch (...) {
        return HeldMoneyFailure::other;
    }
}

QCoro::Task<QString> authoriseHeldMoneyStep(HeldMoneyDesk desk, QString supervisorCode)
{
    QString supervisor;
    try {
        supervisor = co_await desk.supervisors.authorise(desk.posFunction, supervisorCode.trimmed());
    } catch (...) {
        throw HeldMoneyCodeRefused();
    }
    co_return supervisor;
}

QCoro::Task<std::optional<bool>> settleHeldByWord(QPointer<QObject> page, HeldMoneyDesk desk, PendingCardEvidence held,
                                                  QString supervisorCode, bool approved, bool carriedOn, bool uncarried,
                                                  std::function<QCoro::Task<>(QString)> endRecorded)
{
    const QString supervisor = co_await authoriseHeldMoneyStep(desk, supervisorCode);
    if (!page) co_return std::nullopt;
    const CardOperation operation =
        co_await settleHeldOperationBySupervisor(desk.cardOperations, desk.journal, desk.host, held, approved);
    if (!page) co_return std::nullopt;
    qCInfo(logging::returns) << "Supervisor" << supervisor << "settled" << desk.section << "card operation"
                             << held.terminalTransactionId << "as" << toText(operation.state);
    // A charge the command does not carry (the cashier took another tender in its place, and the
    // ERP may hold the command without it) is the customer's money: given back at once.
    const bool recorded = held.commandState == MoneyCommandState::recorded;
    const bool givenBack = co_await giveBackUncarriedCharge(desk.cardOperations, desk.journal, desk.host, held,
                                                            operation, recorded || uncarried);
    if (!page) co_return std::nullopt;
    if (operation.state == CardOperationState::declined && !carriedOn && !recorded)
        co_await releaseWhenNothingIsHeld(desk.journal, held.terminalId, held.commandUuid, supervisor, desk.utcNow());
    if (recorded) co_await endRecorded(held.commandUuid);
    if (!page) co_return std::nullopt;
    co_return givenBack;
}

QCoro::Task<bool> carryOnReleases(QPointer<QObject> page, HeldMoneyDesk desk, QList<MoneyCommandKind> kinds,
                                  std::function<QCoro::Task<>(MoneyCommand, CardOperation)> paidOut)
{
    const qint64 terminalId = desk.terminalId;
    QList<MoneyCommand> releasing;
    try {
        for (const MoneyCommand& command : releasingCommands(co_await desk.journal.open(terminalId)))
            if (kinds.contains(command.kind) && command.terminalId == terminalId) releasing.append(command);
    } catch (...) {
        qCCritical(logging::returns) << "Reading the money journal's releases under way failed.";
    }
    if (!page) co_return false;
    for (const MoneyCommand& command : releasing) {
        try {
            const ReleaseCarriedOn came =
                co_await carryOnRelease(desk.journal, desk.cardOperations, desk.host, terminalId, command.key,
                                        desk.cashier);
            if (!page) co_return false;
            for (const CardOperation& refund : came.paidOut) {
                co_await paidOut(command, refund);
                if (!page) co_return false;
            }
        } catch (...) {
            if (!page) co_return false;
            qCCritical(logging::returns) << "Carrying on the" << desk.section << "release of money command"
                                         << command.key << "failed; it stays releasing.";
        }
    }
    co_return true;
}

QCoro::Task<bool> releaseInJournal(QPointer<QObject> page, MoneyJournal& journal, QStringList commandUuids,
                                   MoneyCommandRelease release)
{
    for (const QString& uuid : commandUuids) {
        try {
            co_await journal.release(uuid, release);
        } catch (const MoneyJournalRefusedException&) {
            // Already final, or never in the journal (a command without a card charge).
        }
        if (!page) co_return false;
    }
    co_return true;
}

} // namespace valtora
