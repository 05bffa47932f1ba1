#pragma once
// The page side of the steps the lay-by payments and the payments on account controllers take
// alike, over their own states and texts: the start of a cashier's step, the ERP's reachability,
// the load of the configuration, and a supervisor's step on held card money shown on the page (the
// steps themselves are the money command's life, below the features). Each page passes what is its
// own (its texts' kinds, its POS function, its clock); a step that awaits stops where the page went
// meanwhile, as the page's own code would.

#include "features/sync/domain/sync_enums.h"
#include "features/transactions/application/money_page_configuration.h"
#include "money/application/money_command_life.h"
#include "money/domain/money_journal.h"
#include "money/domain/terminal_sales_configuration.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

namespace valtora {

class CardOperationRunner;
class SupervisorCheck;

// A page's text of `kind`, with nothing else to say.
template <typename Message> Message moneyPageMessage(typename Message::Kind kind)
{
    Message message;
    message.kind = kind;
    return message;
}

// A money page's state taken busy by a step of the cashier's: what the step before said goes.
template <typename State> void beginMoneyPageStep(State& state)
{
    state.busy = true;
    state.failure.reset();
    state.notice.reset();
}

// The ERP's reachability as asked again when a synchronisation run ended: offline shows the
// online text (unless another failure is shown), online takes that text away. Nothing while busy
// (false): the step under way settles what the screen shows.
template <typename State> bool followMoneyPageSyncStatus(State& state, ExternalSyncState online)
{
    using Message = typename decltype(state.failure)::value_type;
    if (state.busy) return false;
    state.onlineState = online;
    const bool offlineShown = state.failure && state.failure->kind == Message::Kind::requiresOnline;
    if (online == ExternalSyncState::online && offlineShown) state.failure.reset();
    if (online != ExternalSyncState::online && !state.failure)
        state.failure = moneyPageMessage<Message>(Message::Kind::requiresOnline);
    return true;
}

// The terminal's configuration and the page's pay types (`payTypes`), read through the page's parts
// and taken into its state unless the page went meanwhile. A load that fails passes its failure on
// and leaves what an earlier one brought.
template <typename State, typename Parts>
QCoro::Task<> takeMoneyPageConfiguration(QPointer<QObject> page, State& state, const Parts& parts,
                                         MoneyPagePayTypes payTypes)
{
    MoneyPageConfiguration loaded =
        co_await loadMoneyPageConfiguration(parts.salesRepository, parts.till.terminal, payTypes);
    if (!page) co_return;
    state.configuration = std::move(loaded.configuration);
    state.payTypes = std::move(loaded.payTypes);
}

// Whether `take` took the configuration, once a synchronisation run may have brought what the start
// missed: a load that fails is logged as `failureLog` and leaves what the page shows (false), as
// does a page that went meanwhile.
QCoro::Task<bool> moneyPageConfigurationTakenAgain(QPointer<QObject> page, QCoro::Task<> take,
                                                   const char* failureLog);

// The page's text of such a failure; `other` is its word for anything else.
template <typename Message> Message heldMoneyFailureMessage(HeldMoneyFailure failure, typename Message::Kind other)
{
    switch (failure) {
    case HeldMoneyFailure::codeRefused:
        return moneyPageMessage<Message>(Message::Kind::releaseCodeRefused);
    case HeldMoneyFailure::chargeRefundRefused:
        return moneyPageMessage<Message>(Message::Kind::chargeRefundRefused);
    case HeldMoneyFailure::other:
        break;
    }
    return moneyPageMessage<Message>(other);
}

// The desk of a page whose parts are `parts` (the controllers' parts of both pages): the card
// terminal's host as `configuration` names it.
template <typename Parts>
HeldMoneyDesk heldMoneyDeskOf(const Parts& parts, const std::optional<TerminalSalesConfiguration>& configuration,
                              int posFunction, const char* section, std::function<QDateTime()> utcNow)
{
    return HeldMoneyDesk{parts.supervisors,
                         parts.till.journal,
                         parts.till.cardOperations,
                         posFunction,
                         configuration ? configuration->paymentTerminalHost : std::nullopt,
                         section,
                         std::move(utcNow),
                         parts.till.terminal.id,
                         parts.till.employee ? parts.till.employee->displayName : QString()};
}

// What a shared step borrows of its page: the page, to stop where it went meanwhile, its state,
// and how it tells the screen and the dashboard.
template <typename State> struct MoneyPageHooks {
    QObject* page = nullptr;
    State& state;
    std::function<void()> publish;
    std::function<void()> reportRecoveryPending;
    // Reads the held card money again, of the page's pending command.
    std::function<QCoro::Task<>()> readHeldAgain;
};

// Runs a supervisor's step on held money (a word on an operation, a release): the page busy
// meanwhile, a failure told in the page's words (`other` for anything but the supervisor's code
// or the card terminal), and the held money read again afterwards, after a step that is done too
// when `readAgainWhenDone`. Answers whether the step was done; false once the page went.
template <typename State, typename Message = typename decltype(State::failure)::value_type>
QCoro::Task<bool> runHeldMoneyStep(MoneyPageHooks<State> hooks, std::function<QCoro::Task<bool>()> step,
                                   typename Message::Kind other, bool readAgainWhenDone)
{
    QPointer<QObject> page(hooks.page);
    beginMoneyPageStep(hooks.state);
    hooks.publish();
    bool done = false;
    try {
        done = co_await step();
        if (!page) co_return false;
    } catch (...) {
        if (!page) co_return false;
        hooks.state.failure = heldMoneyFailureMessage<Message>(caughtHeldMoneyFailure(), other);
    }
    hooks.state.busy = false;
    hooks.publish();
    if (!done || readAgainWhenDone) {
        co_await hooks.readHeldAgain();
        if (!page) co_return false;
    }
    hooks.reportRecoveryPending();
    co_return done;
}

// settleHeldByWord as a step of the page `hooks` tells: a charge given back is the page's notice.
// True when the word was recorded.
template <typename State, typename Message = typename decltype(State::failure)::value_type>
QCoro::Task<bool> settleHeldByWordOn(MoneyPageHooks<State> hooks, HeldMoneyDesk desk, PendingCardEvidence held,
                                     QString supervisorCode, bool approved, bool carriedOn, bool uncarried,
                                     std::function<QCoro::Task<>(QString)> endRecorded)
{
    QPointer<QObject> page(hooks.page);
    const std::optional<bool> givenBack =
        co_await settleHeldByWord(page, std::move(desk), std::move(held), std::move(supervisorCode), approved,
                                  carriedOn, uncarried, std::move(endRecorded));
    if (!page || !givenBack) co_return false;
    if (*givenBack) hooks.state.notice = moneyPageMessage<Message>(Message::Kind::chargeGivenBack);
    co_return true;
}

// settleHeldByWordOn as a whole held-money step of the page (see runHeldMoneyStep), with the desk
// as it stands when the step begins. Whatever came of it, the held money is read again: an approved
// charge whose give-back failed is held as such.
template <typename State, typename Message = typename decltype(State::failure)::value_type>
QCoro::Task<bool> settleHeldByWordStep(MoneyPageHooks<State> hooks, std::function<HeldMoneyDesk()> desk,
                                       PendingCardEvidence held, QString supervisorCode, bool approved,
                                       bool carriedOn, bool uncarried,
                                       std::function<QCoro::Task<>(QString)> endRecorded, typename Message::Kind other)
{
    std::function<QCoro::Task<bool>()> step = [hooks, desk = std::move(desk), held = std::move(held),
                                               supervisorCode = std::move(supervisorCode), approved, carriedOn,
                                               uncarried, endRecorded = std::move(endRecorded)] {
        return settleHeldByWordOn(hooks, desk(), held, supervisorCode, approved, carriedOn, uncarried, endRecorded);
    };
    co_return co_await runHeldMoneyStep(std::move(hooks), std::move(step), other, true);
}

// A supervisor's release of the page's held commands (`release`) as a held-money step; nothing while
// the page may not release. What a failed attempt left is read again: a reversal the terminal could
// not answer awaits a supervisor's word.
template <typename State, typename Message = typename decltype(State::failure)::value_type>
QCoro::Task<bool> releaseHeldStep(MoneyPageHooks<State> hooks, std::function<QCoro::Task<bool>()> release,
                                  typename Message::Kind other)
{
    if (!hooks.state.mayRelease()) co_return false;
    co_return co_await runHeldMoneyStep(std::move(hooks), std::move(release), other, false);
}

} // namespace valtora
