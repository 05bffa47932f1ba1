/*
 * Holds the fixed tables that tie each reprint kind to its text, supervisor function, window and
 * number key, together with the rules the sources share. Window checks run from a date text
 * through its parsing to the calendar date as written, which is then compared with the clock's
 * local date. Broken rules leave through one function that throws the reprint exception, so code
 * after such a call can rely on the rule being met. The rules keep no state; only the labels do.
 */
#include "features/reprints/domain/reprints.h"

#include "core/api/erp_answer.h"
#include "till/pos_functions.h"

#include <algorithm>

namespace valtora {

QList<ReprintKind> allReprintKinds()
{
    // Written out by hand, so a new enumerator has to be added here as well as to the switches
    // below.
    return {ReprintKind::invoice, ReprintKind::giftInvoice,   ReprintKind::shiftClose,  ReprintKind::payout,
            ReprintKind::ibt,     ReprintKind::debtorPayment, ReprintKind::laybyPayment, ReprintKind::paidOutCardRefund};
}

QString toText(ReprintKind kind)
{
    switch (kind) {
    case ReprintKind::invoice: return QStringLiteral("invoice");
    case ReprintKind::giftInvoice: return QStringLiteral("giftInvoice");
    case ReprintKind::shiftClose: return QStringLiteral("shiftClose");
    case ReprintKind::payout: return QStringLiteral("payout");
    case ReprintKind::ibt: return QStringLiteral("ibt");
    case ReprintKind::debtorPayment: return QStringLiteral("debtorPayment");
    case ReprintKind::laybyPayment: return QStringLiteral("laybyPayment");
    case ReprintKind::paidOutCardRefund: return QStringLiteral("paidOutCardRefund");
    }
    return {};
}

QString toText(ReprintFailure failure)
{
    switch (failure) {
    case ReprintFailure::unavailable: return QStringLiteral("unavailable");
    case ReprintFailure::unauthorised: return QStringLiteral("unauthorised");
    case ReprintFailure::notFound: return QStringLiteral("notFound");
    case ReprintFailure::outsideWindow: return QStringLiteral("outsideWindow");
    case ReprintFailure::invalidPayload: return QStringLiteral("invalidPayload");
    case ReprintFailure::printing: return QStringLiteral("printing");
    }
    return {};
}

const char* ReprintException::what() const noexcept
{
    // Answers string literals: nothing is allocated, which suits noexcept, and the pointer
    // outlives the exception.
    switch (failure_) {
    case ReprintFailure::unavailable: return "reprint failed: unavailable";
    case ReprintFailure::unauthorised: return "reprint failed: unauthorised";
    case ReprintFailure::notFound: return "reprint failed: notFound";
    case ReprintFailure::outsideWindow: return "reprint failed: outsideWindow";
    case ReprintFailure::invalidPayload: return "reprint failed: invalidPayload";
    case ReprintFailure::printing: return "reprint failed: printing";
    }
    return "reprint failed";
}

void failReprint(ReprintFailure failure)
{
    throw ReprintException(failure);
}

void ReprintLabels::set(const QString& key, const QString& text)
{
    // Appending only unknown keys keeps the list free of duplicates and in step with the map, so
    // its size is the number of captions.
    if (!texts_.contains(key)) keys_.append(key);
    texts_.insert(key, text);
}

namespace reprintrules {

int supervisorFunction(ReprintKind kind)
{
    const bool shiftSlip =
        kind == ReprintKind::shiftClose || kind == ReprintKind::payout || kind == ReprintKind::paidOutCardRefund;
    return shiftSlip ? PosFunction::reprintShiftSlip : PosFunction::reprintDocument;
}

QString checkedSupervisorCode(const QString& code)
{
    const QString trimmed = code.trimmed();
    // Tested after trimming, so a code of blanks alone is refused like an empty one.
    if (trimmed.isEmpty() || trimmed.contains(QLatin1Char(','))) failReprint(ReprintFailure::unauthorised);
    return trimmed;
}

int clampedCopies(int copies)
{
    // Out-of-range counts are corrected, not refused: 0 becomes 1 and 9 becomes 5.
    return std::clamp(copies, 1, 5);
}

std::optional<int> windowDays(ReprintKind kind)
{
    switch (kind) {
    case ReprintKind::invoice:
    case ReprintKind::giftInvoice: return 7;
    case ReprintKind::shiftClose:
    case ReprintKind::payout:
    case ReprintKind::paidOutCardRefund: return 30;
    // A window of one day admits today's date alone.
    case ReprintKind::laybyPayment: return 1;
    case ReprintKind::ibt:
    // No value means no window at all, so callers must test the result before using it.
    case ReprintKind::debtorPayment: return std::nullopt;
    }
    return std::nullopt;
}

QString numberKey(ReprintKind kind)
{
    switch (kind) {
    case ReprintKind::invoice: return QStringLiteral("invoiceNo");
    case ReprintKind::giftInvoice: return QStringLiteral("giftNoteNo");
    case ReprintKind::shiftClose: return QStringLiteral("shiftNo");
    case ReprintKind::payout: return QStringLiteral("payOutNo");
    case ReprintKind::ibt: return QStringLiteral("ibtNo");
    case ReprintKind::debtorPayment: return QStringLiteral("receiptNo");
    case ReprintKind::laybyPayment: return QStringLiteral("paymentNo");
    case ReprintKind::paidOutCardRefund: return QStringLiteral("transactionId");
    }
    return {};
}

std::optional<QDateTime> readDate(const QString& text)
{
    QString value = text.trimmed();
    // Ten characters is the length of yyyy-MM-dd; a shorter form such as "2024-5-1" is not read.
    // This also makes the access to position 10 below valid, as texts of exactly ten characters
    // return before it.
    if (value.size() < 10) return std::nullopt;
    if (value.size() == 10) {
        const QDate date = QDate::fromString(value, Qt::ISODate);
        if (!date.isValid()) return std::nullopt;
        // A date alone becomes midnight local time.
        return QDateTime(date, QTime(0, 0));
    }
    // Lets "2024-05-01 10:30:00" be read as "2024-05-01T10:30:00".
    if (value.at(10) == QLatin1Char(' ')) value[10] = QLatin1Char('T');
    QDateTime parsed = QDateTime::fromString(value, Qt::ISODateWithMs);
    if (!parsed.isValid()) parsed = QDateTime::fromString(value, Qt::ISODate);
    if (!parsed.isValid()) return std::nullopt;
    // A "Z" or an offset stays with the time (rows copied from the ERP are UTC), so that it shows in
    // the terminal's local time; a time without one is already local. Its date() is still the
    // calendar date as written, which the reprint window reads.
    return parsed;
}

std::optional<QDate> writtenDate(const QString& text)
{
    const auto read = readDate(text);
    if (!read) return std::nullopt;
    // Taken without conversion to local time: "2024-05-01T23:30:00Z" gives 1 May even where the
    // local date is already 2 May.
    return read->date();
}

QDate localToday(const Clock& clock)
{
    // Converted before the date is cut off: at 23:30 UTC a till two hours ahead is already on the
    // next day.
    return clock.nowUtc().toLocalTime().date();
}

bool withinWindow(const QDate& date, const QDate& today, int days)
{
    // One day less is subtracted because today counts: 7 days ending on 10 May begin on 4 May.
    // Dates after today fall outside too.
    const QDate first = today.addDays(-(days - 1));
    return date >= first && date <= today;
}

void checkWindow(const QString& dateText, int days, const Clock& clock)
{
    const auto date = writtenDate(dateText);
    // Must come before the window test, which dereferences the date.
    if (!date) failReprint(ReprintFailure::invalidPayload);
    if (!withinWindow(*date, localToday(clock), days)) failReprint(ReprintFailure::outsideWindow);
}

const nlohmann::ordered_json* field(const nlohmann::ordered_json& map, const char* key)
{
    return ErpAnswer::find(map, key, ErpAnswerReading::reprints());
}

QString textOf(const nlohmann::ordered_json* value)
{
    // Accepts the null that a lookup gives for an absent key, so the two calls can be chained
    // without a check between them.
    if (value == nullptr) return {};
    return ErpAnswer(*value, ErpAnswerReading::reprints()).text();
}

} // namespace reprintrules

} // namespace valtora
