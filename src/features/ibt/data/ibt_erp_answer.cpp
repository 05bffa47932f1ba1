/*
 * Turns the ERP's JSON into the transfer feature's values without failing on odd input: each
 * reader has a fallback instead of an error. The calls nest: read() picks a field by key, and
 * text(), integer(), decimal(), boolean() or date() convert the value it found, so an absent field
 * takes the same path as a null one. record() combines them into a whole transfer from a header
 * object and its detail objects. There is no state apart from one shared null value.
 */
#include "features/ibt/data/ibt_erp_answer.h"

#include "core/config/utc_time.h"

#include <QDateTime>

namespace valtora::ibt_answer {

namespace {

// One null for the life of the program, so read() can return a reference even when no key matches.
const Json& nullJson()
{
    static const Json none;
    return none;
}

// A value read by the transfer client's rules.
ErpAnswer answer(const Json& value)
{
    return ErpAnswer(value, ErpAnswerReading::transfers());
}

} // namespace

Json object(const Json& value)
{
    return value.is_object() ? value : Json::object();
}

std::vector<Json> objects(const Json& value)
{
    std::vector<Json> out;
    if (!value.is_array()) return out;
    out.reserve(value.size());
    // Elements that are not objects become empty objects instead of being dropped, so the count
    // and positions match the array.
    for (const Json& element : value)
        out.push_back(object(element));
    return out;
}

// The reference points into `object` unless nothing matched, so the object must outlive it.
const Json& read(const Json& object, std::string_view key)
{
    const Json* found = ErpAnswer::find(object, key, ErpAnswerReading::transfers());
    return found == nullptr ? nullJson() : *found;
}

QString text(const Json& value)
{
    return answer(value).text();
}

std::int64_t integer(const Json& value)
{
    if (value.is_number_integer()) {
        if (value.is_number_unsigned()) {
            // An unsigned value above INT64_MAX would turn negative in the cast:
            // 9223372036854775808 gives 0 instead.
            const auto unsignedValue = value.get<std::uint64_t>();
            return unsignedValue > static_cast<std::uint64_t>(INT64_MAX) ? 0 : static_cast<std::int64_t>(unsignedValue);
        }
        return value.get<std::int64_t>();
    }
    const auto parsed = answer(value).decimal();
    if (!parsed) return 0;
    return parsed->toInt64().value_or(0);
}

std::optional<std::int64_t> optionalInteger(const Json& value)
{
    const std::int64_t read = integer(value);
    // Zero and negative numbers count as no value, and so does everything integer() reads as 0.
    if (read >= 1) return read;
    return std::nullopt;
}

Decimal decimal(const Json& value)
{
    return answer(value).decimal().value_or(Decimal());
}

bool boolean(const Json& value)
{
    return answer(value).boolean();
}

QString productCode(const Json& product)
{
    const QString ean = text(read(product, "ean"));
    return ean.isEmpty() ? text(read(product, "intEan")) : ean;
}

QDateTime date(const Json& value)
{
    const QString raw = text(value);
    // Text with a zone must be tried first; the later attempts take the text as local time, and a
    // bare date as the start of that local day.
    if (const auto zoned = parseIsoTimeWithZone(raw)) return *zoned;
    const QDateTime local = QDateTime::fromString(raw, Qt::ISODateWithMs);
    if (local.isValid()) return local;
    const QDate day = QDate::fromString(raw, Qt::ISODate);
    if (day.isValid()) return day.startOfDay();
    return unreadableIbtDate();
}

IbtRecord record(const Json& header, const std::vector<Json>& details)
{
    IbtRecord out;
    out.id = integer(read(header, "id"));
    out.ibtNo = text(read(header, "ibtNo"));
    out.shiftNo = text(read(header, "shiftNo"));
    out.branchFromId = integer(read(header, "branchFromId"));
    out.branchFromName = text(read(header, "branchFromName"));
    out.branchToId = integer(read(header, "branchToId"));
    out.branchToName = text(read(header, "branchToName"));
    out.date = date(read(header, "date"));
    out.lineCount = integer(read(header, "lines"));
    out.confirmed = boolean(read(header, "confirmed"));
    out.totalBt = decimal(read(header, "totalBt"));
    out.vat = decimal(read(header, "vat"));
    out.totalAt = decimal(read(header, "totalAt"));
    out.reference = text(read(header, "reference"));
    for (const Json& detail : details) {
        IbtLine line;
        line.line = integer(read(detail, "line"));
        line.productId = integer(read(detail, "productId"));
        line.ean = text(read(detail, "ean"));
        line.description = text(read(detail, "description"));
        line.quantity = decimal(read(detail, "quantity"));
        line.cost = decimal(read(detail, "cost"));
        line.price = decimal(read(detail, "price"));
        line.totalBt = decimal(read(detail, "totalBt"));
        line.vat = decimal(read(detail, "vat"));
        line.totalAt = decimal(read(detail, "totalAt"));
        line.confirmed = boolean(read(detail, "confirmed"));
        // An id of 0 or an absent one leaves the line untagged.
        line.rfidTagId = optionalInteger(read(detail, "rfidtagId"));
        out.lines.append(line);
    }
    return out;
}

} // namespace valtora::ibt_answer
