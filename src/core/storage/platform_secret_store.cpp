#include "core/storage/platform_secret_store.h"

#include <QCoro/QCoroSignal>
#include <qt6keychain/keychain.h>

#include <memory>

namespace valtora {

namespace {

// Runs one keychain job to its end. The job is owned here (not deleted by the library when it
// finishes) so its result can still be read after the signal.
QCoro::Task<> run(QKeychain::Job* job)
{
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    // Listen before starting: a backend may report at once.
    auto finished = qCoro(job, &QKeychain::Job::finished);
    job->start();
    co_await std::move(finished);
}

} // namespace

PlatformSecretStore::PlatformSecretStore(QString container) : container_(std::move(container)) {}

QCoro::Task<std::optional<QString>> PlatformSecretStore::read(QString key)
{
    auto job = std::make_unique<QKeychain::ReadPasswordJob>(container_);
    job->setKey(key);
    co_await run(job.get());
    switch (job->error()) {
    case QKeychain::NoError:
        co_return job->textData();
    case QKeychain::EntryNotFound:
        co_return std::nullopt;
    default:
        throw SecretStoreReadException(static_cast<int>(job->error()), job->errorString());
    }
}

QCoro::Task<> PlatformSecretStore::write(QString key, QString value)
{
    auto job = std::make_unique<QKeychain::WritePasswordJob>(container_);
    job->setKey(key);
    job->setTextData(value);
    co_await run(job.get());
    if (job->error() != QKeychain::NoError) {
        throw SecretStoreWriteException(static_cast<int>(job->error()), job->errorString());
    }
}

} // namespace valtora
