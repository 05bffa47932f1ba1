/*
 * Holds the ERP's shift-close results in a vector and mirrors it to one JSON file. The constructor
 * fills the vector once from the file; from then on find() answers from memory alone, while put()
 * and remove() change the vector first and then have write() store all of it. Ids, counts and
 * decimal amounts travel as JSON strings, and the readers accept nothing else for them. An entry
 * is loaded only when both halves can be read, the key by keyFromJson() and the figures by
 * fromJson().
 */
#include "features/shift/data/online/file_pending_shift_closes.h"

#include "core/support/logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <algorithm>
#include <array>

namespace valtora {

namespace {

const char* const closesKey = "closes";

// The amounts as exact decimal text, in field order.
const char* const totalKeys[] = {"sales",   "vat",     "discount", "cash",  "card",
                                 "cheque",  "voucher", "creditNote", "eft", "payouts",
                                 "debtor",  "layBy",   "returns",  "difference"};
const char* const actualKeys[] = {"cash", "card", "cheque", "voucher", "creditNote", "eft", "payout", "debtor"};

// Pointers into `t` in exactly the order of totalKeys: the key and the field are matched by index
// alone, so a new amount must go into both lists at the same place. The pointers hold only as long
// as `t` does.
std::array<Decimal*, 14> totalFields(ShiftTotals& t)
{
    return {&t.sales, &t.vat,    &t.discount, &t.cash,  &t.card,  &t.cheque,  &t.voucher,
            &t.creditNote, &t.eft, &t.payouts, &t.debtor, &t.layBy, &t.returns, &t.difference};
}

// The counted amounts, matched by index with actualKeys in the same way.
std::array<Decimal*, 8> actualFields(ShiftActuals& a)
{
    return {&a.cash, &a.card, &a.cheque, &a.voucher, &a.creditNote, &a.eft, &a.payout, &a.debtor};
}

// Takes the closure by value because the field helpers hand out mutable pointers, which here lead
// into the local copy.
QJsonObject toJson(ServerShiftClosure closure)
{
    QJsonObject totals;
    const auto fields = totalFields(closure.totals);
    for (size_t i = 0; i < fields.size(); ++i)
        totals.insert(QLatin1String(totalKeys[i]), QString::fromStdString(fields[i]->toString()));
    // Written as text because fromJson() reads it with toString(), which gives an empty text for a
    // JSON number and so would refuse the entry.
    totals.insert(QStringLiteral("invoiceCount"), QString::number(closure.totals.invoiceCount));
    QJsonObject actuals;
    const auto counted = actualFields(closure.totals.actuals);
    for (size_t i = 0; i < counted.size(); ++i)
        actuals.insert(QLatin1String(actualKeys[i]), QString::fromStdString(counted[i]->toString()));
    // A local time is written without an offset, any other as UTC, so that reading restores the
    // same kind of time. 18:00 at +02:00 becomes "16:00:00.000Z", while a local 18:00 stays
    // "18:00:00.000".
    const bool zoned = closure.closedAt.timeSpec() != Qt::LocalTime;
    return QJsonObject{
        {QStringLiteral("closedAt"),
         zoned ? closure.closedAt.toUTC().toString(Qt::ISODateWithMs) : closure.closedAt.toString(Qt::ISODateWithMs)},
        {QStringLiteral("totals"), totals},
        {QStringLiteral("actuals"), actuals}};
}

// All or nothing: one amount, count or time that does not parse gives none, so a closure never
// comes back with some figures left at their defaults.
std::optional<ServerShiftClosure> fromJson(const QJsonObject& object)
{
    ServerShiftClosure closure;
    closure.closedAt = QDateTime::fromString(object.value(QStringLiteral("closedAt")).toString(), Qt::ISODateWithMs);
    if (!closure.closedAt.isValid()) return std::nullopt;
    if (closure.closedAt.timeSpec() != Qt::LocalTime) closure.closedAt = closure.closedAt.toUTC();
    const QJsonObject totals = object.value(QStringLiteral("totals")).toObject();
    const QJsonObject actuals = object.value(QStringLiteral("actuals")).toObject();
    const auto fields = totalFields(closure.totals);
    for (size_t i = 0; i < fields.size(); ++i) {
        const auto value = Decimal::parse(totals.value(QLatin1String(totalKeys[i])).toString().toStdString());
        if (!value) return std::nullopt;
        *fields[i] = *value;
    }
    bool ok = false;
    closure.totals.invoiceCount = totals.value(QStringLiteral("invoiceCount")).toString().toLongLong(&ok);
    if (!ok) return std::nullopt;
    const auto counted = actualFields(closure.totals.actuals);
    for (size_t i = 0; i < counted.size(); ++i) {
        const auto value = Decimal::parse(actuals.value(QLatin1String(actualKeys[i])).toString().toStdString());
        if (!value) return std::nullopt;
        *counted[i] = *value;
    }
    return closure;
}

// Unlike closedAt, the shift start is written in UTC whatever its kind. An invalid time becomes an
// empty text, which keyFromJson() turns back into an invalid time.
QString timeText(const QDateTime& time)
{
    return time.isValid() ? time.toUTC().toString(Qt::ISODateWithMs) : QString();
}

// Every field of the key, or none when one is missing: an entry that does not say whose shift it
// was must never be taken for a shift.
std::optional<PendingShiftCloseKey> keyFromJson(const QJsonObject& object)
{
    // An empty text passes, since the key may hold one; a missing key or a value of another type
    // does not.
    const auto text = [&object](const char* name) -> std::optional<QString> {
        const QJsonValue value = object.value(QLatin1String(name));
        if (!value.isString()) return std::nullopt;
        return value.toString();
    };
    // `ok` stays false when the text is missing, so a missing number and an unparsable one both
    // give none.
    const auto number = [&text](const char* name) -> std::optional<qint64> {
        const std::optional<QString> value = text(name);
        bool ok = false;
        const qint64 parsed = value ? value->toLongLong(&ok) : 0;
        return ok ? std::optional(parsed) : std::nullopt;
    };
    const auto deviceId = text("deviceId");
    const auto branchId = number("branchId");
    const auto terminalId = number("terminalId");
    const auto terminalNo = number("terminalNo");
    const auto shiftId = number("shiftId");
    const auto shiftNo = text("shiftNo");
    const auto shiftStart = text("shiftStart");
    if (!deviceId || !branchId || !terminalId || !terminalNo || !shiftId || !shiftNo || !shiftStart)
        return std::nullopt;
    PendingShiftCloseKey key{*deviceId, *branchId, *terminalId, *terminalNo, *shiftId, *shiftNo, QDateTime()};
    // Empty stands for a key stored without a start time. Text that is there but does not parse
    // refuses the key instead of passing for such a one.
    if (!shiftStart->isEmpty()) {
        key.shiftStart = QDateTime::fromString(*shiftStart, Qt::ISODateWithMs);
        if (!key.shiftStart.isValid()) return std::nullopt;
    }
    return key;
}

// The key's fields lie flat beside closedAt, totals and actuals. Their names must stay those that
// keyFromJson() asks for, and must not collide with these three.
QJsonObject entryToJson(const PendingShiftCloseKey& key, const ServerShiftClosure& closure)
{
    QJsonObject entry = toJson(closure);
    entry.insert(QStringLiteral("deviceId"), key.deviceId);
    entry.insert(QStringLiteral("branchId"), QString::number(key.branchId));
    entry.insert(QStringLiteral("terminalId"), QString::number(key.terminalId));
    entry.insert(QStringLiteral("terminalNo"), QString::number(key.terminalNo));
    entry.insert(QStringLiteral("shiftId"), QString::number(key.shiftId));
    entry.insert(QStringLiteral("shiftNo"), key.shiftNo);
    entry.insert(QStringLiteral("shiftStart"), timeText(key.shiftStart));
    return entry;
}

} // namespace

FilePendingShiftCloses::FilePendingShiftCloses(QString path) : path_(std::move(path))
{
    QFile file(path_);
    // No file yet is the normal first start, so it is not logged.
    if (!file.exists()) return;
    if (!file.open(QIODevice::ReadOnly)) {
        qCCritical(logging::app) << "The pending shift closes could not be read:" << file.errorString();
        return;
    }
    // Text that is not a JSON object ends up as an empty object here, which leaves the list empty
    // without the warning below.
    const QJsonObject stored = QJsonDocument::fromJson(file.readAll()).object();
    const QJsonValue closes = stored.value(QLatin1String(closesKey));
    if (!closes.isArray()) {
        if (!stored.isEmpty())
            qCWarning(logging::app) << "Pending shift closes without their terminal and shift are ignored:"
                                    << stored.keys();
        return;
    }
    for (const QJsonValue& value : closes.toArray()) {
        // An element that is no object becomes an empty one, fails keyFromJson() and is logged
        // like other unreadable entries; the rest still load.
        const QJsonObject object = value.toObject();
        const std::optional<PendingShiftCloseKey> key = keyFromJson(object);
        std::optional<ServerShiftClosure> closure = fromJson(object);
        if (key && closure) {
            entries_.push_back(Entry{*key, std::move(*closure)});
        } else {
            qCCritical(logging::app) << "A pending shift close could not be read:"
                                     << object.value(QStringLiteral("shiftNo")).toString();
        }
    }
}

// Returns a copy, so the result stays valid when a later put() or remove() moves the entries.
std::optional<ServerShiftClosure> FilePendingShiftCloses::find(const PendingShiftCloseKey& key) const
{
    const auto entry = std::find_if(entries_.begin(), entries_.end(), [&key](const Entry& e) { return e.key == key; });
    if (entry == entries_.end()) return std::nullopt;
    return entry->closure;
}

// Replaces the closure of an equal key instead of adding a second entry, so a later find() sees
// the newest figures.
void FilePendingShiftCloses::put(const PendingShiftCloseKey& key, const ServerShiftClosure& closure)
{
    const auto entry = std::find_if(entries_.begin(), entries_.end(), [&key](const Entry& e) { return e.key == key; });
    if (entry == entries_.end())
        entries_.push_back(Entry{key, closure});
    else
        entry->closure = closure;
    write();
}

void FilePendingShiftCloses::remove(const PendingShiftCloseKey& key)
{
    // An unknown key changes nothing, so the file is not rewritten and isStored() keeps its last
    // answer.
    if (std::erase_if(entries_, [&key](const Entry& e) { return e.key == key; }) == 0) return;
    write();
}

void FilePendingShiftCloses::write()
{
    QJsonArray closes;
    for (const Entry& entry : entries_)
        closes.append(entryToJson(entry.key, entry.closure));
    const QJsonObject all{{QString::fromLatin1(closesKey), closes}};
    // QSaveFile does not create folders. The result needs no check, because without the folder the
    // open() below fails and is logged.
    QDir().mkpath(QFileInfo(path_).absolutePath());
    // Written beside the file and renamed over it, so a crash leaves the old file or the new one.
    QSaveFile file(path_);
    // The order matters: commit() does the rename and runs only after a successful write; without
    // it the previous file stays as it was.
    stored_ = file.open(QIODevice::WriteOnly) &&
              file.write(QJsonDocument(all).toJson(QJsonDocument::Compact)) >= 0 && file.commit();
    if (!stored_) qCCritical(logging::app) << "The pending shift closes could not be stored:" << file.errorString();
}

} // namespace valtora
