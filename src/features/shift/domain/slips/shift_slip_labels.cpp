/*
 * Builds the set of texts printed on the payout slip and the shift-close slip, in Spanish or
 * English. A constant table pairs each label key with its English text, and that text is also the
 * source string the Spanish catalogue is searched by. One overload walks the table for a given
 * localization and the other supplies AppLocalizations::of() to it. The result is a plain value
 * that the slip documents carry with them, so the language is settled when the labels are built.
 */
#include "features/shift/domain/slips/shift_slip_labels.h"

#include "l10n/app_localizations.h"
#include "l10n/app_translations.h"

#include <array>

namespace valtora {

namespace {

// Must stay identical to the literal context in the QT_TRANSLATE_NOOP entries below: the texts are
// extracted under that one and looked up under this one, so a mismatch would leave the Spanish
// slips in English.
constexpr auto context = "valtora::ShiftSlipLabels";

// One row of the label table. Both pointers refer to string literals, so rows own nothing and stay
// valid for the whole run.
struct LabelEntry {
    // The name under which the text is stored in the labels; it is never translated.
    const char* key;
    // Both the lookup source and the fallback. Rewording it also changes what the catalogue is
    // asked for. Rows with the same text, such as totalPayouts and payout with "Payout", get the
    // same translation.
    const char* english;
};

// clang-format off
const std::array<LabelEntry, 50> entries{{
    {"payoutTitle", QT_TRANSLATE_NOOP("valtora::ShiftSlipLabels", "PAYOUT SLIP")},
    {"shiftCloseTitle", QT_TRANSLATE_NOOP("valtora::ShiftSlipLabels", "SHIFT CLOSE")},
    {"payoutNumber", QT_TRANSLATE_NOOP("valtora::ShiftSlipLabels", "Payout number")},
    {"shiftNo", QT_TRANSLATE_NOOP("valtora::ShiftSlipLabels", "Shift number")},
    {"terminalNo", QT_TRANSLATE_NOOP("valtora::ShiftSlipLabels", "Terminal number")},
    {"cashier", QT_TRANSLATE_NOOP("valtora::ShiftSlipLabels", "Cashier")},
    {"startDateTime", QT_TRANSLATE_NOOP("valtora::ShiftSlipLabels", "Started")},
    {"endDateTime", QT_TRANSLATE_NOOP("valtora::ShiftSlipLabels", "Ended")},
    {"printTime", QT_TRANSLATE_NOOP("valtora::ShiftSlipLabels", "Printed")},
    {"type", QT_TRANSLATE_NOOP("valtora::ShiftSlipLabels", "Type")},
    {"expense", QT_TRANSLATE_NOOP("valtora::ShiftSlipLabels", "Expense")},
    {"purchase", QT_TRANSLATE_NOOP("valtora::ShiftSlipLabels", "Purchase")},
    {"amount", QT_TRANSLATE_NOOP("valtora::ShiftSlipLabels", "Amount")},
    {"reference", QT_TRANSLATE_NOOP("valtora::ShiftSlipLabels", "Reference")},
    {"supplier", QT_TRANSLATE_NOOP("valtora::ShiftSlipLabels", "Supplier / reason")},
    {"sales", QT_TRANSLATE_NOOP("valtora::ShiftSlipLabels", "Sales summary")},
    {"totalSales", QT_TRANSLATE_NOOP("valtora::ShiftSlipLabels", "Total sales")},
    {"nonDebtorSales", QT_TRANSLATE_NOOP("valtora::ShiftSlipLabels", "Non-debtor sales")},
    {"debtorSales", QT_TRANSLATE_NOOP("valtora::ShiftSlipLabels", "Debtor sales")},
    {"cashSales", QT_TRANSLATE_NOOP("valtora::ShiftSlipLabels", "Cash sales")},
    {"totalReturns", QT_TRANSLATE_NOOP("valtora::ShiftSlipLabels", "Returns")},
    {"vatReceived", QT_TRANSLATE_NOOP("valtora::ShiftSlipLabels", "VAT received")},
    {"reconciliation", QT_TRANSLATE_NOOP("valtora::ShiftSlipLabels", "Reconciliation")},
    {"expected", QT_TRANSLATE_NOOP("valtora::ShiftSlipLabels", "Expected")},
    {"actual", QT_TRANSLATE_NOOP("valtora::ShiftSlipLabels", "Actual")},
    {"difference", QT_TRANSLATE_NOOP("valtora::ShiftSlipLabels", "Difference")},
    {"generalInfo", QT_TRANSLATE_NOOP("valtora::ShiftSlipLabels", "Other activity")},
    {"totalDiscounts", QT_TRANSLATE_NOOP("valtora::ShiftSlipLabels", "Discounts")},
    {"totalPayouts", QT_TRANSLATE_NOOP("valtora::ShiftSlipLabels", "Payout")},
    {"totalPayoutCount", QT_TRANSLATE_NOOP("valtora::ShiftSlipLabels", "Payout count")},
    {"laybyPayments", QT_TRANSLATE_NOOP("valtora::ShiftSlipLabels", "Lay-by payments")},
    {"debtorPayments", QT_TRANSLATE_NOOP("valtora::ShiftSlipLabels", "Debtor payments")},
    {"vouchersSold", QT_TRANSLATE_NOOP("valtora::ShiftSlipLabels", "Vouchers sold")},
    {"creditNotesIssued", QT_TRANSLATE_NOOP("valtora::ShiftSlipLabels", "Credit notes issued")},
    {"creditNoteCount", QT_TRANSLATE_NOOP("valtora::ShiftSlipLabels", "Credit note count")},
    {"ibtOut", QT_TRANSLATE_NOOP("valtora::ShiftSlipLabels", "Transfers out")},
    {"ibtIn", QT_TRANSLATE_NOOP("valtora::ShiftSlipLabels", "Transfers in")},
    {"transactionCount", QT_TRANSLATE_NOOP("valtora::ShiftSlipLabels", "Transactions")},
    {"itemsSold", QT_TRANSLATE_NOOP("valtora::ShiftSlipLabels", "Items sold")},
    {"paymentBreakdown", QT_TRANSLATE_NOOP("valtora::ShiftSlipLabels", "Payment breakdown")},
    {"cash", QT_TRANSLATE_NOOP("valtora::ShiftSlipLabels", "Cash")},
    {"card", QT_TRANSLATE_NOOP("valtora::ShiftSlipLabels", "Card")},
    {"cheque", QT_TRANSLATE_NOOP("valtora::ShiftSlipLabels", "Cheque")},
    {"voucher", QT_TRANSLATE_NOOP("valtora::ShiftSlipLabels", "Voucher")},
    {"creditNote", QT_TRANSLATE_NOOP("valtora::ShiftSlipLabels", "Credit note")},
    {"eft", QT_TRANSLATE_NOOP("valtora::ShiftSlipLabels", "EFT")},
    {"payout", QT_TRANSLATE_NOOP("valtora::ShiftSlipLabels", "Payout")},
    {"bankingTotal", QT_TRANSLATE_NOOP("valtora::ShiftSlipLabels", "Banking total (cash + cheque - payouts)")},
    {"cardRefundsPaidOut", QT_TRANSLATE_NOOP("valtora::ShiftSlipLabels", "Card refunds paid out")},
    {"cardRefundsPaidOutCount", QT_TRANSLATE_NOOP("valtora::ShiftSlipLabels", "Refunds")},
}};
// clang-format on

} // namespace

// Every key of the table gets an entry in either language, because a missing translation falls
// back to English instead of dropping the label.
ShiftSlipLabels shiftSlipLabels(const AppLocalizations& localizations)
{
    const bool spanish = localizations.isSpanish();
    ShiftSlipLabels labels;
    for (const LabelEntry& entry : entries) {
        // Outside Spanish the catalogue is not consulted; the empty string left here makes the
        // next line choose English.
        const QString text = spanish ? spanishAppCatalogue().translate(context, entry.english) : QString();
        // With Spanish on, "Cash" is stored under "cash" as the catalogue's text, or as "Cash" if
        // the catalogue answers with an empty one.
        labels.texts.insert(QString::fromLatin1(entry.key), text.isEmpty() ? QString::fromUtf8(entry.english) : text);
    }
    return labels;
}

// Asks for the localization anew on each call and caches nothing, so labels built earlier keep
// their language.
ShiftSlipLabels shiftSlipLabels()
{
    return shiftSlipLabels(AppLocalizations::of());
}

} // namespace valtora
