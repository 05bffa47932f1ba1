/*
 * Maps each kind of pending card command to its stored word and back, with the reverse lookup
 * built on the forward one.
 */
#include "features/transactions/domain/pending_card_evidence_store.h"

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

std::optional<PendingCardCommandKind> pendingCardCommandKindFromText(const QString& text)
{
    // The match is exact, so "DebtorPayment" gives none. A new kind must join this list as well as
    // the switch, or its stored word would not read back.
    for (const auto kind : {PendingCardCommandKind::normalReturn, PendingCardCommandKind::debtorPayment,
                            PendingCardCommandKind::laybyInstalment, PendingCardCommandKind::laybyRefund}) {
        if (toText(kind) == text)
            return kind;
    }
    return std::nullopt;
}

} // namespace valtora
