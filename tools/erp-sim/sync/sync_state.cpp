/*
 * Puts the synchronisation parts together over one store, either its own or a shared one, and
 * gives locked access to that store's tables. Both public constructors go through the private one,
 * and each table call holds the store's mutex for its whole length.
 */
#include "sync_state.h"

#include <QMutexLocker>

namespace valtora::erpsim {

ErpSimSyncRefusal::ErpSimSyncRefusal(int status, const QString& message)
    : std::runtime_error(message.toStdString()), status_(status)
{
}

ErpSimSync::ErpSimSync(Clock clock) : ErpSimSync(std::make_unique<ErpSimStore>(std::move(clock)), nullptr) {}

ErpSimSync::ErpSimSync(ErpSimStore& store) : ErpSimSync(nullptr, &store) {}

// Exactly one argument is set. Members are initialised in the order the class declares them:
// ownStore_ before shared_, which may refer into it, and commands_, faults_ and devices_ before
// uploads_, which takes them. Keep that order.
ErpSimSync::ErpSimSync(std::unique_ptr<ErpSimStore> own, ErpSimStore* shared)
    : ownStore_(std::move(own)), shared_(shared != nullptr ? *shared : *ownStore_), commands_(shared_), faults_(shared_), devices_(shared_),
      uploads_(shared_, devices_, faults_, commands_), downloads_(shared_)
{
}

qint64 ErpSimSync::putRow(const QString& table, const QString& guid, const QJsonObject& payload)
{
    QMutexLocker lock(&shared_.mutex);
    return shared_.tables.put(table, guid, payload);
}

bool ErpSimSync::deleteRow(const QString& table, const QString& guid)
{
    QMutexLocker lock(&shared_.mutex);
    return shared_.tables.remove(table, guid, shared_.clock());
}

std::optional<ErpSimSyncRow> ErpSimSync::row(const QString& table, const QString& guid) const
{
    QMutexLocker lock(&shared_.mutex);
    const ErpSimSyncRow* found = shared_.tables.find(table, guid);
    // The row is copied while the lock is held, since the pointer leads into the table, which
    // another thread may change afterwards.
    return found ? std::optional<ErpSimSyncRow>(*found) : std::nullopt;
}

QList<ErpSimSyncRow> ErpSimSync::rows(const QString& table) const
{
    QMutexLocker lock(&shared_.mutex);
    return shared_.tables.rows(table);
}

qint64 ErpSimSync::head(const QString& table) const
{
    QMutexLocker lock(&shared_.mutex);
    return shared_.tables.head(table);
}

} // namespace valtora::erpsim
