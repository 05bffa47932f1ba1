/*
 * Checks a shift-close or payout reprint payload and has the shift slips' own builder render it.
 * The payload and its header are folded first, so the checks find their keys whatever letter case
 * they were written in. A shift close is only checked in that folded copy: the payload itself goes
 * on with its keys unchanged. A payout is instead read field by field into a slip document, so a
 * bad number, date or type is refused before anything is rendered.
 */
#include "features/reprints/data/shift_reprint_pdf_builder.h"

#include "features/reprints/data/reprint_payload_keys.h"
#include "features/shift/data/slips/shift_slip_pdf_builder.h"

#include <QJsonDocument>

#include <cmath>

namespace valtora {

namespace {

// The payload as the shift slip builder takes it: keys in the letter case the producer wrote.
QJsonObject jsonObjectOf(const ReprintPayload& payload)
{
    // Bytes that are not valid UTF-8 become the replacement character; the default handler would
    // throw, and one bad character would stop the whole reprint.
    const std::string text = payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
}

} // namespace

namespace shift_reprint_pdf_builder {

ReprintPayload map(const ReprintPayload* value)
{
    if (value == nullptr || !value->is_object()) return ReprintPayload::object();
    return reprint_payload::folded(*value);
}

ShiftSlipLabels labels(const ReprintLabels& labels)
{
    ShiftSlipLabels captions;
    for (const QString& key : labels.keys())
        captions.texts.insert(key, labels.text(key));
    return captions;
}

PayoutSlipDocument payout(const ReprintPayload& header, const ShiftSlipLabels& labels)
{
    const QString payoutNo = reprint_payload::textAt(header, "payoutno");
    const QString shiftNo = reprint_payload::textAt(header, "shiftno");
    bool terminalRead = false;
    // An absent or empty terminal number leaves the flag false and is refused below, so it cannot
    // pass as terminal 0.
    const qint64 terminalNo = reprint_payload::textAt(header, "terminalno").toLongLong(&terminalRead);
    const std::optional<QDateTime> date = reprintrules::readDate(reprint_payload::textAt(header, "date"));
    bool amountRead = false;
    const double amount = reprint_payload::textAt(header, "amount").toDouble(&amountRead);
    const QString type = reprint_payload::textAt(header, "type").toUpper();
    if (payoutNo.isEmpty() || shiftNo.isEmpty() || !terminalRead || !date || !amountRead || !std::isfinite(amount) ||
        amount < 0)
        reprint_payload::invalid();
    PayoutType payoutType = PayoutType::expense;
    if (type == QLatin1String("EXPENSE"))
        payoutType = PayoutType::expense;
    else if (type == QLatin1String("PURCHASE"))
        payoutType = PayoutType::purchase;
    else
        reprint_payload::invalid();

    const QString branchName = reprint_payload::textAt(header, "branchname");
    QString cashier = reprint_payload::textAt(header, "cashier");
    if (cashier.isEmpty()) {
        const QString first = reprint_payload::textAt(header, "employeefirstname");
        const QString surname = reprint_payload::textAt(header, "employeesurname");
        // With one name missing, the plain join yields the other without a stray space; with both
        // missing the cashier stays empty.
        cashier = (first.isEmpty() || surname.isEmpty()) ? first + surname : first + QLatin1Char(' ') + surname;
    }
    // Without a print time the document takes the payout's own date; a print time that is present
    // but unreadable is refused rather than replaced.
    QDateTime printedAt = *date;
    const ReprintPayload* printTime = reprint_payload::entry(header, "printtime");
    if (!reprint_payload::absentOrNull(printTime)) {
        const std::optional<QDateTime> read = reprintrules::readDate(reprint_payload::text(printTime));
        if (!read) reprint_payload::invalid();
        printedAt = *read;
    }

    PayoutSlipDocument document;
    // The amount was read as a double; it prints from its shortest text, so 2.675 stays 2.675.
    document.payout = LocalPayout{payoutNo, Decimal::fromDouble(amount), payoutType};
    document.shift = LocalShift{0, shiftNo, *date, std::nullopt, 0, branchName, terminalNo, std::nullopt, cashier};
    document.terminal = TerminalRegistration{0, 0, branchName, terminalNo, false, false, false};
    document.employee = LocalEmployee{0, QString(), cashier};
    document.reference = reprint_payload::textAt(header, "reference");
    document.supplier = reprint_payload::textAt(header, "supplier");
    document.printedAt = printedAt;
    document.labels = labels;
    return document;
}

} // namespace shift_reprint_pdf_builder

QCoro::Task<ReprintPdf> ShiftReprintPdfBuilder::build(ReprintJob job, ReprintLabels labels)
{
    // A count outside 1 to 5 is refused here, not clamped.
    if (job.copies < 1 || job.copies > 5) reprint_payload::invalid();
    const ReprintPayload payload = shift_reprint_pdf_builder::map(&job.payload);
    const ReprintPayload header = shift_reprint_pdf_builder::map(reprint_payload::entry(payload, "header"));
    const ShiftSlipLabels captions = shift_reprint_pdf_builder::labels(labels);
    if (job.kind == ReprintKind::shiftClose) {
        // textAt gives empty text for a missing key, so an absent header, folded to an empty
        // object, fails here too.
        if (reprint_payload::textAt(header, "shiftno").isEmpty() ||
            !reprintrules::readDate(reprint_payload::textAt(header, "enddatetime")))
            reprint_payload::invalid();
        const ShiftSlipPdf pdf = ShiftSlipPdfBuilder::buildShiftClose(
            ShiftCloseSlipDocument{jsonObjectOf(job.payload), captions, job.copies});
        co_return ReprintPdf{pdf.bytes, pdf.format};
    }
    if (job.kind == ReprintKind::payout) {
        const ShiftSlipPdf pdf = ShiftSlipPdfBuilder::buildPayout(shift_reprint_pdf_builder::payout(header, captions));
        co_return ReprintPdf{pdf.bytes, pdf.format};
    }
    // Any other kind ends here; invalid() does not return, so no co_return is needed after it.
    reprint_payload::invalid();
}

} // namespace valtora
