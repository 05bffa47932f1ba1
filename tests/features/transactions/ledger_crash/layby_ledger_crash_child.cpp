// Takes lay-by instalments and refunds without end until it is killed; tst_money_ledger_crash kills
// it at random points. Lay-by `index` (from FIRST_INDEX on) is found and selected through the lay-by
// controller, then takes an instalment or is refunded, in cash or on the card terminal
// (layby_till_on_files.h says which). Whatever its outcome, the child goes on with the next.
//
// Usage: layby_ledger_crash_child RECOVERY_FILE BASE_URL CA_PEM_FILE ACCESS_TOKEN TERMINAL_PORT
//        FIRST_INDEX
// Reports as crash_run.h says: ready once the till is started, then each lay-by done with its index.

#include "layby_till_on_files.h"

#include "support/crash_run.h"
#include "support/fixed_session_client.h"

#include <QCoreApplication>
#include <QFile>
#include <QLoggingCategory>
#include <QSslCertificate>

#include <cstdio>
#include <exception>

using namespace valtora;
using namespace valtora::test::ledgercrash;
using valtora::test::await;

namespace {

class NoSlipPrinter final : public ReprintSlipPrinter {
public:
    QCoro::Task<void> printJobs(QList<ReprintJob>, ReprintLabels, std::optional<QString>) override { co_return; }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 7) {
        std::fprintf(stderr, "usage: layby_ledger_crash_child RECOVERY_FILE BASE_URL CA_PEM_FILE ACCESS_TOKEN "
                             "TERMINAL_PORT FIRST_INDEX\n");
        return 1;
    }
    QLoggingCategory::setFilterRules(QStringLiteral("valtora_pos.*=false"));
    try {
        QFile caFile(QString::fromLocal8Bit(argv[3]));
        if (!caFile.open(QIODevice::ReadOnly)) throw std::runtime_error("no CA file");
        // Waits long enough that only the kills leave anything open.
        HttpTimeouts timeouts;
        timeouts.receive = std::chrono::seconds(10);
        const std::shared_ptr<HttpClient> client = test::fixedSessionApiClient(
            QUrl(QString::fromLocal8Bit(argv[2])), QString::fromLocal8Bit(argv[4]),
            TenantDatabaseProfile{QStringLiteral("tenant_db"), QStringLiteral("db.tenant.internal"), 5432}, timeouts,
            QSslCertificate::fromData(caFile.readAll()));
        LaybyTillOnFiles till(QString::fromLocal8Bit(argv[1]), client,
                              static_cast<quint16>(QByteArray(argv[5]).toUInt()), std::chrono::milliseconds(5000));
        NoSlipPrinter slips;
        const qint64 first = QByteArray(argv[6]).toLongLong();
        test::reportCrashChildReady();
        for (qint64 index = first;; ++index) {
            LaybyPaymentsController& controller = till.start(slips);
            controller.setSearchText(laybyNumber(index));
            await(controller.search());
            if (controller.state().results.size() != 1) {
                std::fprintf(stderr, "lay-by %lld was not found\n", static_cast<long long>(index));
                return 2;
            }
            await(controller.select(controller.state().results.front().invoiceHeaderId));
            const LaybyPaymentsAsks asks = till.asks(laybyOnCard(index));
            if (laybyRefunded(index)) {
                await(controller.runAction(true, asks, ReprintLabels{}));
            } else {
                await(controller.pay(asks, ReprintLabels{}));
            }
            test::reportCrashProgress(index);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "the child failed: %s\n", e.what());
        return 2;
    }
}
