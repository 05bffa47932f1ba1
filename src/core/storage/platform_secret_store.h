#pragma once

#include "core/storage/secret_store.h"

namespace valtora {

// The secret store on the platform's protected storage through QtKeychain: the Secret Service on
// Linux, the Keychain on Apple systems, the Credential Manager on Windows. Entries live in one
// container (the service name of the keychain) and are never written to a plain file: the
// library's insecure fallback is switched off.
class PlatformSecretStore final : public SecretStore {
public:
    static constexpr const char* defaultContainer = "valtora_pos.sales_recovery";

    explicit PlatformSecretStore(QString container = QString::fromLatin1(defaultContainer));

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;

    const QString& container() const noexcept { return container_; }

private:
    QString container_;
};

} // namespace valtora
