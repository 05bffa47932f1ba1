#pragma once

#include "features/sales/domain/local_sales_draft_store.h"

#include <QString>

namespace valtora {

class AppDatabase;

// The draft store on the encrypted sales-recovery database: one row per terminal and shift, keyed
// "local-sales:<terminal id>:<shift number>", holding the draft's JSON text. The database is
// borrowed from the start-up gate and must outlive the store.
class RecoveryLocalSalesDraftStore final : public LocalSalesDraftStore {
public:
    explicit RecoveryLocalSalesDraftStore(AppDatabase& database) : database_(database) {}

    // "local-sales:" + terminal id + ":" + the shift number without surrounding blanks.
    static QString storeKey(const QString& shiftNo, qint64 terminalId);

    QCoro::Task<> save(LocalSalesDraft draft, QString shiftNo, qint64 terminalId, QDateTime now) override;
    QCoro::Task<std::optional<LocalSalesDraft>> load(QString shiftNo, qint64 terminalId) override;
    QCoro::Task<> remove(QString shiftNo, qint64 terminalId) override;
    // The row is renamed to the store key followed by ":unreadable:" and the time in UTC
    // (yyyyMMddThhmmsszzzZ); the JSON text is kept as it was.
    QCoro::Task<std::optional<QString>> setAside(QString shiftNo, qint64 terminalId, QDateTime now) override;
    bool takeLostOnOpen() override;

private:
    AppDatabase& database_;
};

} // namespace valtora
