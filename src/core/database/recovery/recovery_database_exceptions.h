#pragma once

#include <stdexcept>

namespace valtora {

// The failures of the sales-recovery database and its key; each carries one fixed message and
// none ever carries the key. SQLite's own failures pass on as sqlite::Error.
class RecoveryDatabaseException : public std::runtime_error {
protected:
    using std::runtime_error::runtime_error;
};

// The stored key is not 64 hexadecimal characters.
class DatabaseKeyFormatException final : public RecoveryDatabaseException {
public:
    DatabaseKeyFormatException() : RecoveryDatabaseException("Database key must be 32 bytes of hex.") {}
};

// The linked SQLite library has no encryption.
class SqlcipherUnavailableException final : public RecoveryDatabaseException {
public:
    SqlcipherUnavailableException() : RecoveryDatabaseException("The bundled SQLite library is not SQLCipher.") {}
};

class RecoveryDatabaseClosedException final : public RecoveryDatabaseException {
public:
    RecoveryDatabaseClosedException() : RecoveryDatabaseException("The sales-recovery database is closed.") {}
};

// The platform's secure random source gave no bytes.
class SecureRandomException final : public RecoveryDatabaseException {
public:
    SecureRandomException() : RecoveryDatabaseException("The secure random source failed.") {}
};

// The file decrypts but its integrity check finds damage.
class RecoveryDatabaseDamagedException final : public RecoveryDatabaseException {
public:
    RecoveryDatabaseDamagedException() : RecoveryDatabaseException("The sales-recovery database is damaged.") {}
};

// An unreadable recovery database could not be renamed out of the way; nothing was replaced.
class RecoveryDatabaseMoveAsideException final : public RecoveryDatabaseException {
public:
    RecoveryDatabaseMoveAsideException()
        : RecoveryDatabaseException("The unreadable sales-recovery database could not be moved aside.")
    {
    }
};

// A database made anew in place of a lost one could not record that loss; it was removed again.
class RecoveryDatabaseLossNotRecordedException final : public RecoveryDatabaseException {
public:
    RecoveryDatabaseLossNotRecordedException()
        : RecoveryDatabaseException("The lost money journal could not be recorded in the new sales-recovery database.")
    {
    }
};

} // namespace valtora
