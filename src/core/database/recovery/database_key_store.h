#pragma once

#include "core/storage/secret_store.h"

#include <QString>

#include <functional>
#include <span>

namespace valtora {

// Fills the buffer from the platform's secure random source (OpenSSL's RAND_bytes); throws
// SecureRandomException when it cannot.
void secureRandomBytes(std::span<unsigned char> out);

// A key as the store answered it, and whether it was made now: a key found in the store was made
// together with a database, so a database missing beside it was lost.
struct DatabaseKey {
    QString value;
    bool made = false;
};

// The key of the sales-recovery database in the secret store: one entry, "<namespace>.database_key",
// holding 64 hexadecimal characters, the raw 256-bit SQLCipher key. It is made on the terminal
// the first time it is needed and never written to any file.
class DatabaseKeyStore {
public:
    using RandomBytes = std::function<void(std::span<unsigned char>)>;

    // The random source is a seam for tests; the terminal always uses secureRandomBytes.
    explicit DatabaseKeyStore(QString keyNamespace, RandomBytes random = secureRandomBytes);

    QString entryName() const;

    // The stored key when the entry holds exactly 64 characters (only the length is checked
    // here; the database checks the form); otherwise a new key, written to the entry first.
    // Failures of the secret store pass on.
    QCoro::Task<QString> getOrCreate(SecretStore& secrets) const;
    // The same, saying whether the key was made now.
    QCoro::Task<DatabaseKey> readOrMake(SecretStore& secrets) const;

    // Makes a new key and writes it over the entry, whatever it held.
    QCoro::Task<QString> replace(SecretStore& secrets) const;

    // 32 bytes from the source as 64 lower-case hexadecimal digits.
    static QString newKey(const RandomBytes& random);

private:
    QString keyNamespace_;
    RandomBytes random_;
};

} // namespace valtora
