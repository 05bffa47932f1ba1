/*
 * Finds or makes the database key in a secret store. The public methods pass the entry name and a
 * copy of the random source to file-local coroutines, which read the entry and, when it is missing
 * or not 64 characters long, make a key and write it. A failed read or write passes on, so no key
 * is answered that the store did not accept.
 */
#include "core/database/recovery/database_key_store.h"

#include "core/database/recovery/recovery_database_exceptions.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <array>
#include <climits>

namespace valtora {

namespace {

// The coroutines take everything by value but the store: a key store object may be a temporary
// that is gone before the secret store answers.
QCoro::Task<QString> writeNewKey(QString entry, DatabaseKeyStore::RandomBytes random, SecretStore& secrets)
{
    QString key = DatabaseKeyStore::newKey(random);
    co_await secrets.write(entry, key);
    co_return key;
}

QCoro::Task<DatabaseKey> readOrMakeKey(QString entry, DatabaseKeyStore::RandomBytes random, SecretStore& secrets)
{
    const std::optional<QString> stored = co_await secrets.read(entry);
    // An entry of another length counts as missing and is overwritten below.
    if (stored && stored->size() == 64) co_return DatabaseKey{*stored, false};
    co_return DatabaseKey{co_await writeNewKey(entry, random, secrets), true};
}

QCoro::Task<QString> readOrCreate(QString entry, DatabaseKeyStore::RandomBytes random, SecretStore& secrets)
{
    co_return (co_await readOrMakeKey(std::move(entry), std::move(random), secrets)).value;
}

} // namespace

void secureRandomBytes(std::span<unsigned char> out)
{
    // RAND_bytes takes its length as an int, so a larger size would not survive the cast.
    if (out.size() > static_cast<std::size_t>(INT_MAX)) throw SecureRandomException();
    if (RAND_bytes(out.data(), static_cast<int>(out.size())) != 1) throw SecureRandomException();
}

DatabaseKeyStore::DatabaseKeyStore(QString keyNamespace, RandomBytes random)
    : keyNamespace_(std::move(keyNamespace)), random_(std::move(random))
{
}

QString DatabaseKeyStore::entryName() const { return keyNamespace_ + QStringLiteral(".database_key"); }

// A plain function that hands on the inner task, so this object is needed only during the call;
// secrets is held by reference and must outlive the task.
QCoro::Task<QString> DatabaseKeyStore::getOrCreate(SecretStore& secrets) const
{
    return readOrCreate(entryName(), random_, secrets);
}

QCoro::Task<DatabaseKey> DatabaseKeyStore::readOrMake(SecretStore& secrets) const
{
    return readOrMakeKey(entryName(), random_, secrets);
}

QCoro::Task<QString> DatabaseKeyStore::replace(SecretStore& secrets) const
{
    return writeNewKey(entryName(), random_, secrets);
}

QString DatabaseKeyStore::newKey(const RandomBytes& random)
{
    std::array<unsigned char, 32> bytes{};
    random(bytes);
    static constexpr char digits[] = "0123456789abcdef";
    QString key;
    key.reserve(64);
    for (const unsigned char b : bytes) {
        // High half first, so the byte 0xa7 becomes "a7" and 32 bytes give 64 digits.
        key.append(QLatin1Char(digits[b >> 4]));
        key.append(QLatin1Char(digits[b & 0x0f]));
    }
    OPENSSL_cleanse(bytes.data(), bytes.size());
    return key;
}

} // namespace valtora
