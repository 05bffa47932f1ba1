/*
 * Builds the start-up gate's environment for tests out of real parts wrapped in counters, and
 * offers helpers that prepare a database file and measure what an attempt left open. The hooks
 * returned by environment() write into the shared objects of the fixture, so a test reads its
 * counts and attempt records there after the gate has run. A test arms the latch before it starts
 * an attempt, and releases it to let the folder lookup finish. putOperationalDatabase comes before
 * insertConfigRow, which needs a file that already has the config table.
 */
#include "gate_fixture.h"

#include "core/database/sqlite.h"
#include "support/schema_fixture.h"

#include <QCoro/QCoroSignal>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace valtora::test {

namespace {

// Folder sources are coroutines: their state comes as by-value parameters, never a capture.
QCoro::Task<QString> folderAfterLatch(std::shared_ptr<AttemptLatch> latch, QString folder)
{
    // The flag is tested first because a signal is not remembered: waiting on an unarmed latch
    // would suspend until some later release. The by-value shared pointer keeps the latch alive
    // while the coroutine is suspended.
    if (latch->isArmed()) co_await qCoro(latch.get(), &AttemptLatch::released);
    co_return folder;
}

// The real client, with its closing recorded.
class RecordingClient final : public HttpClient {
public:
    RecordingClient(std::unique_ptr<HttpClient> inner, std::shared_ptr<ClientLog> log, bool erp)
        : inner_(std::move(inner)), log_(std::move(log)), erp_(erp)
    {
    }

    QCoro::Task<HttpResponse> send(HttpRequest request) override { return inner_->send(std::move(request)); }

    // Counts calls rather than clients, so closing one client twice adds two to the tally.
    void close() override
    {
        ++(erp_ ? log_->erpCloses : log_->plainCloses);
        inner_->close();
    }

private:
    std::unique_ptr<HttpClient> inner_;
    std::shared_ptr<ClientLog> log_;
    bool erp_;
};

} // namespace

GateFixture::GateFixture()
{
    if (!root_.isValid()) throw std::runtime_error("no temporary folder");
}

QString GateFixture::supportFolder() const
{
    return root_.filePath(QStringLiteral("support/valtora_pos"));
}

QString GateFixture::provisionedDatabase() const
{
    return QDir(supportFolder()).filePath(QStringLiteral("valtora_pos.sqlite3"));
}

QString GateFixture::recoveryDatabase() const
{
    return QDir(supportFolder()).filePath(QStringLiteral("valtora_sales_recovery.sqlite"));
}

QString GateFixture::path(const QString& name) const
{
    return root_.filePath(name);
}

// Each hook captures shared pointers or strings by value, never the fixture itself, so a hook
// still running after the fixture is gone touches valid objects. The temporary folder, however, is
// removed with the fixture.
OperationalDatabaseGateEnvironment GateFixture::environment() const
{
    OperationalDatabaseGateEnvironment environment;
    environment.applicationSupportFolder = [latch = latch, folder = supportFolder()] {
        return folderAfterLatch(latch, folder);
    };
    environment.configuredDatabasePath = QString();
    environment.assetLoader = [loads = assetLoads](const QString& key) {
        ++*loads;
        return OperationalDatabaseProvisioner::loadEmbeddedAsset(key);
    };
    environment.erpBaseUrl = QStringLiteral("https://127.0.0.1:9");
    environment.trustedCaCertificates = [] { return QList<QSslCertificate>(); };
    // Hands out the same store on each call, so what one attempt saves is there for the next.
    environment.secretStore = [secrets = secrets]() -> std::shared_ptr<SecretStore> { return secrets; };
    environment.plainClient = [log = clients](const QUrl& baseUrl, HttpTimeouts timeouts,
                                              QList<QSslCertificate> trusted) -> std::unique_ptr<HttpClient> {
        ++log->plainMade;
        return std::make_unique<RecordingClient>(createPlainApiClient(baseUrl, timeouts, std::move(trusted)), log,
                                                 false);
    };
    environment.erpClient = [log = clients](AccessTokenGetter token, AccessTokenRefresher refresh, const QUrl& baseUrl,
                                            SessionInvalidator invalidate, TenantProfileSource tenant,
                                            HttpTimeouts timeouts,
                                            QList<QSslCertificate> trusted) -> std::unique_ptr<HttpClient> {
        ++log->erpMade;
        return std::make_unique<RecordingClient>(createApiClient(std::move(token), std::move(refresh), baseUrl,
                                                                 std::move(invalidate), std::move(tenant), timeouts,
                                                                 std::move(trusted)),
                                                 log, true);
    };
    // The record holds its own copy of the handles, which stays until the vector drops it.
    environment.attemptEnded = [record = attempts](const OperationalGateHandles& opened, bool succeeded) {
        record->push_back({opened, succeeded});
    };
    return environment;
}

bool awaitAttempts(QSignalSpy& finished, int count)
{
    // The count is tested before waiting because wait() only notices signals emitted after it
    // starts. The time limit applies anew to each wait, not to the whole loop.
    while (finished.count() < count) {
        // A hang is a fault of its own; the limit only keeps a broken run from waiting forever.
        if (!finished.wait(60000)) return false;
    }
    // Surplus attempts fail too: with count 2, a spy that has seen 3 gives false.
    return finished.count() == count;
}

int descriptorsOpenOn(const QString& file)
{
    const QFileInfo info(file);
    // Links under /proc show resolved paths, so the folder is resolved as well. Only the folder
    // is, since the file itself may not exist; a missing folder gives 0.
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    if (folder.isEmpty()) return 0;
    const QString target = QDir(folder).filePath(info.fileName());
    int count = 0;
    const QDir descriptors(QStringLiteral("/proc/self/fd"));
    for (const QFileInfo& entry : descriptors.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
        const QString linked = entry.symLinkTarget();
        // A descriptor matches one suffix at most. Two descriptors on the file and one on its -wal
        // give 3.
        for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
            if (linked == target + QLatin1String(suffix)) ++count;
        }
    }
    return count;
}

void putOperationalDatabase(const QString& target)
{
    QDir().mkpath(QFileInfo(target).absolutePath());
    // QFile::copy refuses to overwrite, so an earlier file has to go first.
    QFile::remove(target);
    if (!QFile::copy(schemaAssetFile(), target)) throw std::runtime_error("could not copy the schema asset");
    // The copy takes over the permissions of its source, which may be read-only, while
    // insertConfigRow has to write to it.
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
}

void insertConfigRow(const QString& database, std::optional<int> branchId, std::optional<int> terminalNo)
{
    auto connection = sqlite::Connection::open(database.toStdString(), sqlite::OpenFlag::readWrite);
    connection.execute("INSERT INTO config (id, company_id, refresh_token, device_id, db_name, db_host, db_port, "
                       "branch_id, terminal_no) VALUES (1, 7, 'rt-device-0001-secret', 'device-7f3a', 'tenant_db', "
                       "'db.tenant.internal', 5432, ?, ?)",
                       {sqlite::Value(branchId), sqlite::Value(terminalNo)});
}

} // namespace valtora::test
