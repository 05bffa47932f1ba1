// Posts sales and uploads them to erp-sim without end on an operational database file until it is
// killed; tst_sync_upload_crash kills it at random points of its work. Each round posts one sale (header,
// line, tender in one transaction, as the sales engine does) and runs an upload phase: reconcile,
// claim, exchange, acknowledgements. Failed exchanges (the parent scripts faults) are expected;
// the store's clock moves an hour a round so that back-off never stops the uploads.
//
// Usage: sync_upload_crash_child FILE BASE_URL CA_PEM_FILE ACCESS_TOKEN CLOCK_START_SECS
// Reports as crash_run.h says: ready once the database is open, then each sale posted with its
// index (the upload after it is what the kill mostly interrupts). Exit code 2: an unexpected failure.

#include "features/sync/application/sync_upload_run.h"

#include "../sync_store_fixture.h"
#include "core/api/erp_http_client.h"
#include "features/sync/data/http_sync_api.h"
#include "features/sync/domain/sync_errors.h"
#include "support/await.h"
#include "support/crash_run.h"
#include "support/fixed_session_client.h"

#include <QCoreApplication>
#include <QFile>
#include <QLoggingCategory>
#include <QSslCertificate>

#include <chrono>
#include <cstdio>
#include <exception>
#include <string>

using namespace valtora;
using valtora::test::SyncStoreFixture;

const char* const usage = "sync_upload_crash_child FILE BASE_URL CA_PEM_FILE ACCESS_TOKEN CLOCK_START_SECS";

int main(int argc, char** argv)
{
    return valtora::test::runCrashChild(argc, argv, usage, 5, [&]() -> int {
        QLoggingCategory::setFilterRules(QStringLiteral("valtora_pos.*.warning=false"));
        HttpTimeouts timeouts;
        timeouts.connect = timeouts.send = timeouts.receive = std::chrono::seconds(5);
        std::shared_ptr<HttpClient> client = test::crashChildApiClient(argv[2], argv[3], argv[4], timeouts);
        const HttpSyncApi api(SyncRuntimeConfig{}, ErpApiClient(client), [](const QString&) {});

        SyncStoreFixture fixture(QString::fromLocal8Bit(argv[1]));
        fixture.clock().set(QDateTime::fromSecsSinceEpoch(QString::fromLocal8Bit(argv[5]).toLongLong(), Qt::UTC));
        const SyncDeviceIdentity identity = fixture.prepare();
        test::reportCrashChildReady();

        for (int round = 0;; ++round) {
            std::int64_t n = 0;
            fixture.db().immediateTransaction([&fixture, &n] {
                n = fixture.one("SELECT count(*) AS n FROM invoice_header")["n"].integer();
                const std::string number = "CR-" + std::to_string(n);
                fixture.sale(number, "cr" + std::to_string(n));
                fixture.invoiceLine(number, number + "-2", "cr" + std::to_string(n) + "-l2");
            });
            test::reportCrashProgress(n);
            try {
                valtora::test::await(runUploadPhase(fixture.store().uploadQueue(), fixture.store().journal(), api,
                                                    identity, "crash-run-" + std::to_string(round), 3));
            } catch (const SyncApiException&) {
            } catch (const SyncStateError&) {
            }
            fixture.clock().advance(std::chrono::hours(1));
        }
    });
}
