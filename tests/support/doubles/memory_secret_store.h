#pragma once

#include "core/storage/secret_store.h"

#include <QHash>

namespace valtora {

// A secret store that keeps its entries in memory, for tests and tools. It can be told to fail
// the way the platform store fails, so callers can be tested against an unreadable or
// unwritable store.
class MemorySecretStore final : public SecretStore {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;

    // When set, every later read (or write) throws SecretStoreReadException
    // (SecretStoreWriteException) and changes nothing.
    void setFailReads(bool fail) noexcept { failReads_ = fail; }
    void setFailWrites(bool fail) noexcept { failWrites_ = fail; }

    // Counts of the operations asked for, failed ones included.
    int readCount() const noexcept { return reads_; }
    int writeCount() const noexcept { return writes_; }

    // Direct access for test set-up, bypassing the failure switches and the counters.
    void put(const QString& key, const QString& value) { entries_.insert(key, value); }
    void remove(const QString& key) { entries_.remove(key); }
    std::optional<QString> peek(const QString& key) const;

private:
    QHash<QString, QString> entries_;
    bool failReads_ = false;
    bool failWrites_ = false;
    int reads_ = 0;
    int writes_ = 0;
};

} // namespace valtora
