/*
 * Keeps the secrets in one hash, which the coroutines share with the direct accessors; read looks
 * up through peek.
 */
#include "support/doubles/memory_secret_store.h"

namespace valtora {

QCoro::Task<std::optional<QString>> MemorySecretStore::read(QString key)
{
    ++reads_;
    // Thrown inside a coroutine, so it surfaces when the task is awaited.
    if (failReads_) throw SecretStoreReadException();
    co_return peek(key);
}

QCoro::Task<> MemorySecretStore::write(QString key, QString value)
{
    ++writes_;
    if (failWrites_) throw SecretStoreWriteException();
    entries_.insert(key, value);
    co_return;
}

std::optional<QString> MemorySecretStore::peek(const QString& key) const
{
    const auto it = entries_.constFind(key);
    if (it == entries_.constEnd()) return std::nullopt;
    return *it;
}

} // namespace valtora
