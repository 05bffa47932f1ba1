/*
 * Ties the card sections' own command kinds to their words and to the journal's kinds, and judges
 * from a held operation's flags and command state whether it may be released or given back. The
 * two judgements never hold together, since a recorded command is not releasable.
 */
#include "money/domain/pending_card_evidence.h"

namespace valtora {

QString toText(PendingCardCommandKind kind)
{
    switch (kind) {
    case PendingCardCommandKind::normalReturn:
        return QStringLiteral("normalReturn");
    case PendingCardCommandKind::debtorPayment:
        return QStringLiteral("debtorPayment");
    case PendingCardCommandKind::laybyInstalment:
        return QStringLiteral("laybyInstalment");
    case PendingCardCommandKind::laybyRefund:
        return QStringLiteral("laybyRefund");
    }
    return {};
}

// A kind missing from this list would be written by toText but never read back.
std::optional<PendingCardCommandKind> pendingCardCommandKindFromText(const QString& text)
{
    for (const auto kind : {PendingCardCommandKind::normalReturn, PendingCardCommandKind::debtorPayment,
                            PendingCardCommandKind::laybyInstalment, PendingCardCommandKind::laybyRefund}) {
        if (toText(kind) == text)
            return kind;
    }
    return std::nullopt;
}

bool PendingCardEvidence::releasable() const
{
    // commandState is tested before it is dereferenced; an operation whose command state is
    // unknown is therefore not releasable.
    return !unreadable && commandState && releasableIn(*commandState);
}

bool PendingCardEvidence::notCarriedByRecordedCommand() const
{
    // An empty commandState compares unequal to recorded, so it needs no test of its own. An
    // unsettled operation is left out because its money may not have moved.
    return !unreadable && !unsettled && commandState == MoneyCommandState::recorded;
}

MoneyCommandKind moneyCommandKindOf(PendingCardCommandKind kind)
{
    switch (kind) {
    case PendingCardCommandKind::normalReturn:
        return MoneyCommandKind::normalReturn;
    case PendingCardCommandKind::debtorPayment:
        return MoneyCommandKind::debtorPayment;
    case PendingCardCommandKind::laybyInstalment:
        return MoneyCommandKind::laybyInstalment;
    case PendingCardCommandKind::laybyRefund:
        return MoneyCommandKind::laybyRefund;
    }
    return MoneyCommandKind::normalReturn;
}

std::optional<PendingCardCommandKind> pendingCardCommandKindOf(MoneyCommandKind kind)
{
    switch (kind) {
    case MoneyCommandKind::normalReturn:
        return PendingCardCommandKind::normalReturn;
    case MoneyCommandKind::debtorPayment:
        return PendingCardCommandKind::debtorPayment;
    case MoneyCommandKind::laybyInstalment:
        return PendingCardCommandKind::laybyInstalment;
    case MoneyCommandKind::laybyRefund:
        return PendingCardCommandKind::laybyRefund;
    // These two journal kinds have no counterpart here, so a caller must expect none; the other
    // four map there and back unchanged.
    case MoneyCommandKind::sale:
    case MoneyCommandKind::debtorReturn:
        break;
    }
    return std::nullopt;
}

} // namespace valtora
