/*
 * Gives the journal's kinds and states their stored words, reads those words back, and answers
 * which states and contents hold the till or allow a release. Each word is spelled once, in
 * toText: reading tries a list of the enum's values through that same function, so the two
 * directions cannot disagree on a spelling. The state questions build on one another, and the
 * questions about contents take the lists as they were loaded.
 */
#include "money/domain/money_journal.h"

#include <algorithm>
#include <array>

namespace valtora {

namespace {

// Runs each listed value through its toText and returns the first whose word equals the text
// exactly, case included: "refund" passes purchase and stops at the second operation kind, while
// "Refund" or an empty text ends in none.
template <typename Enum, std::size_t N>
std::optional<Enum> fromText(const QString& text, const std::array<Enum, N>& values)
{
    for (const Enum value : values) {
        if (toText(value) == text) return value;
    }
    return std::nullopt;
}

// The array takes its size from this list, so nothing reports a kind left out: it would still be
// written by toText but come back as none. A new enumerator needs an entry here and a case in
// toText; the same goes for the three lists below.
constexpr std::array allCommandKinds = {MoneyCommandKind::sale,          MoneyCommandKind::normalReturn,
                                        MoneyCommandKind::debtorReturn,  MoneyCommandKind::debtorPayment,
                                        MoneyCommandKind::laybyInstalment, MoneyCommandKind::laybyRefund};
constexpr std::array allCommandStates = {
    MoneyCommandState::prepared, MoneyCommandState::cardOperations, MoneyCommandState::sent,
    MoneyCommandState::outcomeUnknown, MoneyCommandState::refused, MoneyCommandState::accepted,
    MoneyCommandState::recorded, MoneyCommandState::refreshed, MoneyCommandState::done, MoneyCommandState::releasing,
    MoneyCommandState::released};
constexpr std::array allOperationKinds = {CardOperationKind::purchase, CardOperationKind::refund,
                                          CardOperationKind::reversal};
constexpr std::array allOperationStates = {CardOperationState::pending, CardOperationState::approved,
                                           CardOperationState::declined, CardOperationState::unknown,
                                           CardOperationState::heldForSupervisor};

} // namespace

QString toText(MoneyCommandKind kind)
{
    switch (kind) {
    case MoneyCommandKind::sale: return QStringLiteral("sale");
    case MoneyCommandKind::normalReturn: return QStringLiteral("normalReturn");
    case MoneyCommandKind::debtorReturn: return QStringLiteral("debtorReturn");
    case MoneyCommandKind::debtorPayment: return QStringLiteral("debtorPayment");
    case MoneyCommandKind::laybyInstalment: return QStringLiteral("laybyInstalment");
    case MoneyCommandKind::laybyRefund: return QStringLiteral("laybyRefund");
    }
    return {};
}

// Stored rows hold these words, so changing one makes the rows already written with it answer none
// when read.
QString toText(MoneyCommandState state)
{
    switch (state) {
    case MoneyCommandState::prepared: return QStringLiteral("prepared");
    case MoneyCommandState::cardOperations: return QStringLiteral("cardOperations");
    case MoneyCommandState::sent: return QStringLiteral("sent");
    case MoneyCommandState::outcomeUnknown: return QStringLiteral("outcomeUnknown");
    case MoneyCommandState::refused: return QStringLiteral("refused");
    case MoneyCommandState::accepted: return QStringLiteral("accepted");
    case MoneyCommandState::recorded: return QStringLiteral("recorded");
    case MoneyCommandState::refreshed: return QStringLiteral("refreshed");
    case MoneyCommandState::done: return QStringLiteral("done");
    case MoneyCommandState::releasing: return QStringLiteral("releasing");
    case MoneyCommandState::released: return QStringLiteral("released");
    }
    // Reached only by a value outside the enumerators; the empty text it gives reads back as none.
    return {};
}

QString toText(CardOperationKind kind)
{
    switch (kind) {
    case CardOperationKind::purchase: return QStringLiteral("purchase");
    case CardOperationKind::refund: return QStringLiteral("refund");
    case CardOperationKind::reversal: return QStringLiteral("reversal");
    }
    return {};
}

QString toText(CardOperationState state)
{
    switch (state) {
    case CardOperationState::pending: return QStringLiteral("pending");
    case CardOperationState::approved: return QStringLiteral("approved");
    case CardOperationState::declined: return QStringLiteral("declined");
    case CardOperationState::unknown: return QStringLiteral("unknown");
    case CardOperationState::heldForSupervisor: return QStringLiteral("heldForSupervisor");
    }
    return {};
}

std::optional<MoneyCommandKind> moneyCommandKindFromText(const QString& text)
{
    return fromText(text, allCommandKinds);
}

std::optional<MoneyCommandState> moneyCommandStateFromText(const QString& text)
{
    return fromText(text, allCommandStates);
}

std::optional<CardOperationKind> cardOperationKindFromText(const QString& text)
{
    return fromText(text, allOperationKinds);
}

std::optional<CardOperationState> cardOperationStateFromText(const QString& text)
{
    return fromText(text, allOperationStates);
}

// A refused or releasing command is still open: it goes on holding its section until its release
// is finished.
bool isOpen(MoneyCommandState state)
{
    return state != MoneyCommandState::done && state != MoneyCommandState::released;
}

// This speaks of the ERP only. In cardOperations the card terminal may already have moved money,
// which a release has to give back first.
bool neverSent(MoneyCommandState state)
{
    return state == MoneyCommandState::prepared || state == MoneyCommandState::cardOperations;
}

// releasing is included so that a release cut short by a restart can be taken up again. accepted,
// recorded and refreshed answer false, as the ERP has the command by then.
bool releasableIn(MoneyCommandState state)
{
    return neverSent(state) || state == MoneyCommandState::refused || state == MoneyCommandState::releasing;
}

// Counts every command in the list without looking at its state, so the list must hold open ones
// only. It is stricter than moneyHoldOf: a lone sale whose single card attempt was declined
// answers true here but gives no hold there. The last test catches an unsettled operation whose
// command is no longer in the list.
bool MoneyJournalContents::holdsMoney() const
{
    return !commands.isEmpty() || !unreadable.isEmpty() ||
        std::any_of(cardOperations.begin(), cardOperations.end(),
                    [](const CardOperation& operation) { return !isSettled(operation.state); });
}

// Keeps the order of cardOperations, so the answer is oldest first when the contents are; an
// unknown key gives an empty list.
QList<CardOperation> MoneyJournalContents::operationsOf(const QString& commandKey) const
{
    QList<CardOperation> answer;
    for (const CardOperation& operation : cardOperations) {
        if (operation.commandKey == commandKey) answer.append(operation);
    }
    return answer;
}

} // namespace valtora
