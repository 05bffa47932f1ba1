#pragma once

#include "core/support/decimal.h"
#include "till/local_shift.h"

#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <array>

namespace valtora {

// The counted amounts of a shift, entered at the close and stored on the shift row.
struct ShiftActuals {
    Decimal cash;
    Decimal card;
    Decimal cheque;
    Decimal voucher;
    Decimal creditNote;
    Decimal eft;
    Decimal payout;
    Decimal debtor;

    // The eight amounts in field order.
    std::array<Decimal, 8> values() const { return {cash, card, cheque, voucher, creditNote, eft, payout, debtor}; }
    // True when none of the amounts is negative.
    bool allValid() const
    {
        for (const Decimal& value : values()) {
            if (value.signum() < 0) return false;
        }
        return true;
    }

    friend bool operator==(const ShiftActuals&, const ShiftActuals&) = default;
};

// Card refunds a supervisor's release paid out in a shift: approved by the card terminal, refused by
// the ERP, so none of the ERP's figures holds them.
struct PaidOutCardRefundTotals {
    qint64 count = 0;
    Decimal amount;

    friend bool operator==(const PaidOutCardRefundTotals&, const PaidOutCardRefundTotals&) = default;
};

// The system's totals of one shift, computed from its documents, tenders and payouts, with the
// counted amounts stored at the close. The ERP answers a close with the same figures.
struct ShiftTotals {
    Decimal sales;      // 'INV', 'RFD', 'DRS' and 'CNT' documents
    Decimal vat;        // every counted document
    Decimal discount;   // every counted document
    Decimal cash;       // tenders 'CA'
    Decimal card;       // tenders 'CC'
    Decimal cheque;     // tenders 'CQ'
    Decimal voucher;    // tenders 'VCR'
    Decimal creditNote; // tenders 'CN'
    Decimal eft;        // tenders 'EFT'
    Decimal payouts;
    Decimal debtor;  // 'DRS' documents
    Decimal layBy;   // 'LBY' documents: total less balance
    Decimal returns; // 'RFD' documents
    qint64 invoiceCount = 0;
    // From the money journal, not the shift's documents: shown beside the figures, in none of them.
    PaidOutCardRefundTotals cardRefundsPaidOut;
    ShiftActuals actuals;
    Decimal difference;

    // The counted amounts plus debtor sales, less sales, the voucher tenders and the counted
    // payouts (which therefore stand on both sides).
    static Decimal differenceOf(const ShiftActuals& actuals, const Decimal& sales, const Decimal& voucher,
                                const Decimal& debtor)
    {
        const Decimal counted = actuals.cash + actuals.card + actuals.creditNote + actuals.voucher + actuals.eft +
                                actuals.cheque + actuals.payout + debtor;
        return counted - (sales + voucher + actuals.payout);
    }

    friend bool operator==(const ShiftTotals&, const ShiftTotals&) = default;
};

// A closed shift with its totals, for the comparison of expected and counted tenders.
struct ShiftReconciliation {
    LocalShift shift;
    ShiftTotals totals;

    friend bool operator==(const ShiftReconciliation&, const ShiftReconciliation&) = default;
};

// One entry of the list of a terminal's closed shifts.
struct ClosedShiftSummary {
    QString shiftNo;
    QDateTime endTime;
    Decimal difference;

    friend bool operator==(const ClosedShiftSummary&, const ClosedShiftSummary&) = default;
};

} // namespace valtora
