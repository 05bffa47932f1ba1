// Hands payments on account to the real workflow against the test's erp-sim without end until it is
// killed; tst_debtor_payment_flow_crash kills it at random points of the post, the record and the
// refresh. A restart first hands in the payment the terminal has not recorded (FIRST_INDEX); when
// the kill came after its post the ERP answers with its first receipt, and the terminal records it.
// After each completed payment the receipt is recorded once more, which must write nothing.
//
// Usage: debtor_payment_flow_crash_child OPERATIONAL_FILE BASE_URL CA_PEM_FILE ACCESS_TOKEN
//        SALE_HEADER_ID FIRST_INDEX
// Reports as crash_run.h says: ready once the database is open and the engine made, then each
// payment completed with its index. Exit code 2: a payment did not complete, or recording it again
// wrote something.

#include "debtor_payment_flow_crash_plan.h"

#include "../sync/sync_store_fixture.h"
#include "core/api/erp_http_client.h"
#include "core/support/clock.h"
#include "features/sync/application/sync_engine.h"
#include "features/sync/application/sync_engine_till_sync.h"
#include "features/sync/data/http_sync_api.h"
#include "features/sync/domain/external_sync_status.h"
#include "features/transactions/application/debtor_payment_workflow.h"
#include "features/transactions/data/http_debtor_payment_gateway.h"
#include "features/transactions/data/sqlite_local_transaction_repository.h"
#include "features/transactions/data/sync_debtor_payment_refresh.h"
#include "money/data/http_credit_note_service.h"
#include "support/await.h"
#include "support/crash_run.h"
#include "support/fixed_session_client.h"

#include <QCoreApplication>
#include <QFile>
#include <QLoggingCategory>
#include <QSslCertificate>

#include <cstdio>
#include <exception>
#include <optional>

using namespace valtora;
using namespace valtora::test::debtorpaymentflowcrash;
using valtora::test::await;

namespace {

class AlwaysOnline final : public ExternalSyncStatusPort {
public:
    QCoro::Task<ExternalSyncState> currentState() override { co_return ExternalSyncState::online; }
};

// What a repeated record could change: the rows and the balances.
QString footprint(sqlite::Connection& db)
{
    const auto row = db.query("SELECT (SELECT count(*) FROM invoice_payment), "
                              "(SELECT group_concat(balance) FROM invoice_header WHERE invoice_no = ?), "
                              "(SELECT group_concat(balance) FROM customer WHERE id = ?)",
                              {std::string(saleNo), debtorId})
                         .front();
    return QStringLiteral("%1 %2 %3")
        .arg(row.at(0).toInt64().value_or(-1))
        .arg(QString::fromStdString(row.at(1).toText().value_or("")),
             QString::fromStdString(row.at(2).toText().value_or("")));
}

} // namespace

const char* const usage =
    "debtor_payment_flow_crash_child OPERATIONAL_FILE BASE_URL CA_PEM_FILE ACCESS_TOKEN SALE_HEADER_ID FIRST_INDEX";

int main(int argc, char** argv)
{
    return valtora::test::runCrashChild(argc, argv, usage, 6, [&]() -> int {
        QLoggingCategory::setFilterRules(QStringLiteral("valtora_pos.*=false"));
        test::SyncStoreFixture terminal(QString::fromLocal8Bit(argv[1]));
        HttpTimeouts timeouts;
        timeouts.connect = timeouts.send = timeouts.receive = std::chrono::seconds(10);
        const std::shared_ptr<HttpClient> client = test::crashChildApiClient(argv[2], argv[3], argv[4], timeouts);
        const qint64 saleHeaderId = QByteArray(argv[5]).toLongLong();
        const qint64 first = QByteArray(argv[6]).toLongLong();

        auto& sync = terminal.store();
        HttpSyncApi api(SyncRuntimeConfig{}, ErpApiClient(client), [](const QString&) {});
        SyncEngine engine(SyncEngineStores{sync.device(), sync.journal(), sync.uploadQueue(), sync.inbound(),
                                           sync.customers(), sync.terminalSetup(), sync.history()},
                          api, api, syncUploadBatchSize);
        HttpDebtorPaymentGateway gateway{ErpApiClient(client)};
        HttpDebtorPaymentGateway refreshGateway{ErpApiClient(client)};
        HttpCreditNoteService creditNotes{ErpApiClient(client)};
        const SystemClock clock;
        SqliteLocalTransactionRepository repository(terminal.database(), clock);
        SyncEngineTillSync port(engine, sync.device());
        const auto refresh = repository.createDebtorPaymentRefresh(port, creditNotes, refreshGateway);
        AlwaysOnline status;
        OnlineDebtorPaymentWorkflow workflow(
            [&repository](const TerminalRegistration& at, const LocalShift& shift, qint64 customerId) {
                repository.requireDebtorPaymentReady(at, shift, customerId);
            },
            status, repository, gateway, *refresh, port);
        test::reportCrashChildReady();

        for (qint64 index = first;; ++index) {
            std::optional<DebtorPaymentOutcome> outcome;
            QString failure;
            // The workflow repeats only the record or the refresh that failed; a local failure of
            // a loaded machine gets a few more tries.
            for (int attempt = 0; attempt < 5 && !(outcome && outcome->isComplete()); ++attempt) {
                try {
                    outcome = await(workflow.postPayment(command(index, saleHeaderId)));
                } catch (const std::exception& e) {
                    failure = QString::fromUtf8(e.what());
                }
            }
            if (!outcome || !outcome->isComplete()) {
                std::fprintf(stderr, "payment %lld did not complete: %s\n", static_cast<long long>(index),
                             qPrintable(failure));
                return 2;
            }
            const QString before = footprint(terminal.db());
            await(repository.recordPostedPayment(command(index, saleHeaderId), outcome->receipt));
            const QString after = footprint(terminal.db());
            if (after != before) {
                std::fprintf(stderr, "recording payment %lld again changed \"%s\" into \"%s\"\n",
                             static_cast<long long>(index), qPrintable(before), qPrintable(after));
                return 2;
            }
            test::reportCrashProgress(index);
        }
    });
}
