#pragma once

#include "sync_values.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace valtora::erpsim {

// The download side of synchronisation: the pages of the ERP's tables a terminal reads (changes
// after a cursor, a branch's history, chosen invoices), the customer look-up and the terminal's
// set-up rows. Each throws ErpSimSyncRefusal for a request it refuses.
class ErpSimSyncDownloads {
public:
    explicit ErpSimSyncDownloads(const ErpSimStore& shared) : shared_(shared) {}

    // Each table's change counter, as the cursor a terminal catches up to.
    QJsonObject summary(const ErpSimSyncIdentity& identity) const;
    QJsonObject changes(const QString& table, qint64 after, int limit) const;
    // changes() as the endpoint answers it, in compact JSON.
    QByteArray changesJson(const QString& table, qint64 after, int limit) const;
    QJsonObject branchHistory(const ErpSimSyncIdentity& identity, const QString& table, qint64 after, int limit) const;
    QJsonObject invoiceHistory(const QString& table, qint64 after, int limit, const QStringList& invoiceNumbers) const;
    QJsonObject customers(std::optional<qint64> customerId, const std::optional<QString>& query) const;
    QJsonObject terminalBootstrap() const;

private:
    const ErpSimStore& shared_;
};

} // namespace valtora::erpsim
