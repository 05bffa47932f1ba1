/*
 * Stores the sale draft as JSON text in the recovery database. Saving, loading, removing and
 * setting aside all build their key with storeKey, so the same terminal and shift reach the same
 * row. Text the codec refuses makes load throw and leaves the row in place, where setAside can
 * rename it.
 */
#include "features/sales/data/draft/recovery_local_sales_draft_store.h"

#include "core/database/recovery/app_database.h"
#include "features/sales/data/draft/local_sales_draft_codec.h"

namespace valtora {

QString RecoveryLocalSalesDraftStore::storeKey(const QString& shiftNo, qint64 terminalId)
{
    // The shift number is filled in last, so a "%1" inside it is not taken for a placeholder.
    // Terminal 7 with shift " 42 " gives "local-sales:7:42".
    return QStringLiteral("local-sales:%1:%2").arg(terminalId).arg(shiftNo.trimmed());
}

QCoro::Task<> RecoveryLocalSalesDraftStore::save(LocalSalesDraft draft, QString shiftNo, qint64 terminalId,
                                                 QDateTime now)
{
    const QString json = QString::fromStdString(draft_codec::encodeDraftText(draft));
    co_await database_.saveSaleSessionDraft(json, storeKey(shiftNo, terminalId), now);
}

QCoro::Task<std::optional<LocalSalesDraft>> RecoveryLocalSalesDraftStore::load(QString shiftNo, qint64 terminalId)
{
    const auto json = co_await database_.readSaleSessionDraftJson(storeKey(shiftNo, terminalId));
    // No row means no draft, which differs from a row that cannot be decoded: that one throws.
    if (!json) co_return std::nullopt;
    co_return draft_codec::decodeDraftText(json->toStdString());
}

QCoro::Task<> RecoveryLocalSalesDraftStore::remove(QString shiftNo, qint64 terminalId)
{
    co_await database_.deleteSaleSessionDraft(storeKey(shiftNo, terminalId));
}

QCoro::Task<std::optional<QString>> RecoveryLocalSalesDraftStore::setAside(QString shiftNo, qint64 terminalId,
                                                                           QDateTime now)
{
    const QString key = storeKey(shiftNo, terminalId);
    // UTC keeps the stamps from repeating when local clocks go back.
    const QString asideKey =
        key + QStringLiteral(":unreadable:") + now.toUTC().toString(QStringLiteral("yyyyMMdd'T'hhmmsszzz'Z'"));
    // One statement renames the row, so a kill leaves it under exactly one of the two keys. A row
    // set aside earlier under the same key (same millisecond) is replaced by the newer one.
    co_await database_.query("DELETE FROM sale_session_draft_entries WHERE transaction_uuid = ?",
                             {asideKey.toStdString()});
    // RETURNING yields a row only if the update found one, so an empty result means there was no
    // draft to set aside.
    const auto rows = co_await database_.query(
        "UPDATE sale_session_draft_entries SET transaction_uuid = ?1 WHERE transaction_uuid = ?2 "
        "RETURNING transaction_uuid",
        {asideKey.toStdString(), key.toStdString()});
    if (rows.empty()) co_return std::nullopt;
    co_return asideKey;
}

bool RecoveryLocalSalesDraftStore::takeLostOnOpen()
{
    return database_.takeStartedAfresh();
}

} // namespace valtora
