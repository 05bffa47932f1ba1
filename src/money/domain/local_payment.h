#pragma once

#include "core/support/decimal.h"
#include "money/domain/card_capture_mode.h"
#include "money/domain/card_payment_evidence.h"
#include "money/domain/local_pay_type.h"
#include "money/domain/validated_credit_note.h"

#include <QString>

#include <optional>

namespace valtora {

// One captured tender.
struct LocalSalePayment {
    LocalPayType payType;
    Decimal amount; // above 0
    // A credit note's number, or a manually taken card's last four digits.
    QString reference;
    std::optional<CardPaymentEvidence> cardEvidence;
    std::optional<CardCaptureMode> cardCaptureMode; // set for card tenders
    // Set for a credit-note tender once the ERP confirmed the note; never kept in the sale draft.
    std::optional<ValidatedCreditNote> creditNote;
    // Set when the sale is resumed on an approved terminal card whose pay type is no longer
    // offered: the money was taken, so the tender stays, but it can only be refunded. Worked out
    // again at every start; never kept in the sale draft.
    bool payTypeWithdrawn = false;

    // A card the terminal approved: the money was taken, and only a refund on the terminal gives
    // it back.
    bool isApprovedTerminalCard() const
    {
        return cardCaptureMode == CardCaptureMode::terminal && cardEvidence && cardEvidence->approved();
    }

    friend bool operator==(const LocalSalePayment&, const LocalSalePayment&) = default;
};

} // namespace valtora
