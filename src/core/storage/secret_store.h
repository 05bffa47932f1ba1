#pragma once

// The port over the per-user protected key and value store. The terminal keeps exactly one secret
// there today, the key of the sales-recovery database; nothing else ever writes to a file.

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>
#include <stdexcept>

namespace valtora {

// A failure of the protected store other than "no such entry". The text is fixed and never
// carries the entry's value; the backend's own code and message are kept apart for diagnostics.
class SecretStoreException : public std::runtime_error {
public:
    int backendCode() const noexcept { return backendCode_; }
    const QString& backendMessage() const noexcept { return backendMessage_; }

protected:
    SecretStoreException(const char* message, int backendCode, QString backendMessage)
        : std::runtime_error(message), backendCode_(backendCode), backendMessage_(std::move(backendMessage))
    {
    }

private:
    int backendCode_;
    QString backendMessage_;
};

class SecretStoreReadException final : public SecretStoreException {
public:
    explicit SecretStoreReadException(int backendCode = 0, QString backendMessage = {})
        : SecretStoreException("The secure storage could not be read.", backendCode, std::move(backendMessage))
    {
    }
};

class SecretStoreWriteException final : public SecretStoreException {
public:
    explicit SecretStoreWriteException(int backendCode = 0, QString backendMessage = {})
        : SecretStoreException("The secure storage could not be written.", backendCode, std::move(backendMessage))
    {
    }
};

class SecretStore {
public:
    virtual ~SecretStore() = default;

    // The stored text, or none when the key was never stored. Other failures throw a
    // SecretStoreException.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    // Stores the value under the key, replacing any earlier value; throws a SecretStoreException.
    virtual QCoro::Task<> write(QString key, QString value) = 0;

protected:
    SecretStore() = default;
    SecretStore(const SecretStore&) = default;
    SecretStore& operator=(const SecretStore&) = default;
};

} // namespace valtora
