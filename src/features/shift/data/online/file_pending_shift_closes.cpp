#include "features/shift/data/online/file_pending_shift_closes.h"

#include "core/support/logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <array>

namespace valtora {

namespace {

// The amounts as exact decimal text, in field order.
const char* const totalKeys[] = {"sales",   "vat",     "discount", "cash",  "card",
                                 "cheque",  "voucher", "creditNote", "eft", "payouts",
                                 "debtor",  "layBy",   "returns",  "difference"};
const char* const actualKeys[] = {"cash", "card", "cheque", "voucher", "creditNote", "eft", "payout", "debtor"};

std::array<Decimal*, 14> totalFields(ShiftTotals& t)
{
    return {&t.sales, &t.vat,    &t.discount, &t.cash,  &t.card,  &t.cheque,  &t.voucher,
            &t.creditNote, &t.eft, &t.payouts, &t.debtor, &t.layBy, &t.returns, &t.difference};
}

std::array<Decimal*, 8> actualFields(ShiftActuals& a)
{
    return {&a.cash, &a.card, &a.cheque, &a.voucher, &a.creditNote, &a.eft, &a.payout, &a.debtor};
}

QJsonObject toJson(ServerShiftClosure closure)
{
    QJsonObject totals;
    const auto fields = totalFields(closure.totals);
    for (size_t i = 0; i < fields.size(); ++i)
        totals.insert(QLatin1String(totalKeys[i]), QString::fromStdString(fields[i]->toString()));
    totals.insert(QStringLiteral("invoiceCount"), QString::number(closure.totals.invoiceCount));
    QJsonObject actuals;
    const auto counted = actualFields(closure.totals.actuals);
    for (size_t i = 0; i < counted.size(); ++i)
        actuals.insert(QLatin1String(actualKeys[i]), QString::fromStdString(counted[i]->toString()));
    const bool zoned = closure.closedAt.timeSpec() != Qt::LocalTime;
    return QJsonObject{
        {QStringLiteral("closedAt"),
         zoned ? closure.closedAt.toUTC().toString(Qt::ISODateWithMs) : closure.closedAt.toString(Qt::ISODateWithMs)},
        {QStringLiteral("totals"), totals},
        {QStringLiteral("actuals"), actuals}};
}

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

} // namespace

FilePendingShiftCloses::FilePendingShiftCloses(QString path) : path_(std::move(path))
{
    QFile file(path_);
    if (!file.exists()) return;
    if (!file.open(QIODevice::ReadOnly)) {
        qCCritical(logging::app) << "The pending shift closes could not be read:" << file.errorString();
        return;
    }
    const QJsonObject stored = QJsonDocument::fromJson(file.readAll()).object();
    for (auto it = stored.begin(); it != stored.end(); ++it) {
        if (auto closure = fromJson(it.value().toObject())) {
            entries_.emplace(it.key(), std::move(*closure));
        } else {
            qCCritical(logging::app) << "A pending shift close could not be read:" << it.key();
        }
    }
}

std::optional<ServerShiftClosure> FilePendingShiftCloses::find(const QString& shiftNo) const
{
    const auto entry = entries_.find(shiftNo);
    if (entry == entries_.end()) return std::nullopt;
    return entry->second;
}

void FilePendingShiftCloses::put(const QString& shiftNo, const ServerShiftClosure& closure)
{
    entries_.insert_or_assign(shiftNo, closure);
    write();
}

void FilePendingShiftCloses::remove(const QString& shiftNo)
{
    if (entries_.erase(shiftNo) == 0) return;
    write();
}

void FilePendingShiftCloses::write()
{
    QJsonObject all;
    for (const auto& [shiftNo, closure] : entries_)
        all.insert(shiftNo, toJson(closure));
    QDir().mkpath(QFileInfo(path_).absolutePath());
    // Written beside the file and renamed over it, so a crash leaves the old file or the new one.
    QSaveFile file(path_);
    stored_ = file.open(QIODevice::WriteOnly) &&
              file.write(QJsonDocument(all).toJson(QJsonDocument::Compact)) >= 0 && file.commit();
    if (!stored_) qCCritical(logging::app) << "The pending shift closes could not be stored:" << file.errorString();
}

} // namespace valtora
