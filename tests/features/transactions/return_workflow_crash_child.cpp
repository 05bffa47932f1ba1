// Hands card refunds to the normal return workflow without end until it is killed;
// tst_return_workflow_crash kills it at random points, most of them between a return's number
// reservation and its recording (the post and the fetch of the posted return are the slow part).
// Each return keeps its card terminal approval in the recovery database before the workflow sees
// it, as the returns page does, and releases it once the return is recorded. A restart reads the
// pending approvals and goes on with the first return that has neither an approval nor a record.
//
// Usage: return_workflow_crash_child OPERATIONAL_FILE RECOVERY_FILE BASE_URL CA_PEM_FILE ACCESS_TOKEN
// Reports as crash_run.h says: ready once the databases are open and the pending approvals read,
// then each return recorded with its index. Exit code 2: a return could not be recorded.

#include "return_workflow_crash_plan.h"

#include "core/database/operational/operational_database.h"
#include "core/database/recovery/app_database.h"
#include "core/support/clock.h"
#include "features/transactions/application/normal_return_workflow.h"
#include "features/transactions/data/http_online_return_gateway.h"
#include "features/transactions/data/sqlite_local_transaction_repository.h"
#include "money/application/held_card_charge.h"
#include "money/data/sqlite_money_journal.h"
#include "support/await.h"
#include "support/crash_run.h"
#include "support/doubles/scripted_till_sync.h"
#include "support/fixed_session_client.h"

#include <QCoreApplication>
#include <QFile>
#include <QLoggingCategory>
#include <QSslCertificate>

#include <algorithm>
#include <cstdio>
#include <exception>

using namespace valtora;
using namespace valtora::test::returnworkflowcrash;
using valtora::test::await;

namespace {

// The failure being handled with the cause it carries, for the child's last words; only inside a
// catch block.
QString describedCurrent()
{
    const ReturnFailure failure = currentReturnFailure();
    if (failure.kind != ReturnFailure::Kind::persistence && failure.kind != ReturnFailure::Kind::operation)
        return failure.text;
    return failure.text + QStringLiteral(" (") + toText(failure.stage) + QStringLiteral("): ") + failure.cause.text;
}

} // namespace

const char* const usage =
    "return_workflow_crash_child OPERATIONAL_FILE RECOVERY_FILE BASE_URL CA_PEM_FILE ACCESS_TOKEN";

int main(int argc, char** argv)
{
    return test::runCrashChild(argc, argv, usage, 5, [&]() -> int {
        QLoggingCategory::setFilterRules(QStringLiteral("valtora_pos.*=false"));
        auto database = OperationalDatabaseFactory(QString::fromLocal8Bit(argv[1])).open();
        auto recovery = AppDatabase::openEncrypted(QString::fromLocal8Bit(argv[2]), recoveryKey);
        SqliteMoneyJournal approvals(*recovery);

        HttpTimeouts timeouts;
        timeouts.connect = timeouts.send = timeouts.receive = std::chrono::seconds(10);
        const std::shared_ptr<HttpClient> client = test::crashChildApiClient(argv[3], argv[4], argv[5], timeouts);
        const SystemClock clock;
        SqliteLocalTransactionRepository repository(*database, clock);
        HttpOnlineReturnGateway gateway(client);
        ScriptedTillSync sync;
        NormalReturnWorkflow workflow(repository, gateway, sync);

        // What a restart finds: the returns recorded and the card refunds still pending.
        qint64 next = 0;
        for (const auto& row :
             database->connection().query("SELECT transaction_uuid FROM invoice_header WHERE type = 'RFD'"))
            next = std::max(next, indexOf(QString::fromStdString(row.at(0).toText().value_or(""))) + 1);
        for (const PendingCardEvidence& pending :
             heldCardMoney(await(approvals.open(20)), {PendingCardCommandKind::normalReturn}))
            next = std::max(next, indexOf(pending.commandUuid) + 1);
        test::reportCrashChildReady();

        for (qint64 index = next;; ++index) {
            await(keepApproval(approvals, index));
            bool recorded = false;
            QString failure;
            for (int attempt = 0; attempt < 5 && !recorded; ++attempt) {
                try {
                    await(workflow.processReturn(command(index), originalInvoice(index)));
                    recorded = true;
                } catch (const std::exception&) {
                    failure = describedCurrent();
                }
            }
            if (!recorded) {
                std::fprintf(stderr, "return %lld was not recorded: %s\n", static_cast<long long>(index),
                             qPrintable(failure));
                return 2;
            }
            await(approvals.setState(transactionUuid(index), MoneyCommandState::done));
            test::reportCrashProgress(index);
        }
    });
}
