// The child of the shift-close kill test. It works on the operational database without end: it
// opens (or reuses) the terminal's shift, marks it uploaded, and closes it through the real close
// workflow against erp-sim with counted amounts of its own drawing, then starts over with the next
// shift. Reports as crash_run.h says: ready once the database and the pending closes are open, then
// "done <n>" after each shift closed on both sides.
//
//   shift_close_crash_child DATABASE PENDING_FILE ERP_URL ACCESS_TOKEN CA_FILE SEED

#include "core/database/operational/operational_database.h"
#include "features/shift/application/shift_close_workflow.h"
#include "features/shift/data/online/file_pending_shift_closes.h"
#include "features/shift/data/online/http_online_shift_gateway.h"
#include "features/shift/data/sqlite_local_shift_repository.h"
#include "support/await.h"
#include "support/crash_run.h"
#include "support/doubles/scripted_till_sync.h"
#include "support/fixed_session_client.h"

#include <QCoreApplication>

#include <cstdio>
#include <exception>
#include <random>

using namespace valtora;

namespace {

// Slips are not what this test is about: the printer takes every slip.
class AcceptingSlipPrinter final : public ShiftSlipPrinter {
public:
    QCoro::Task<void> printPayout(PayoutSlipDocument) override { co_return; }
    QCoro::Task<void> printShiftClose(ShiftCloseSlipDocument) override { co_return; }
};

QCoro::Task<bool> alwaysOnline()
{
    co_return true;
}

QCoro::Task<std::optional<QString>> noCardTerminal()
{
    co_return std::nullopt;
}

QCoro::Task<bool> noBatch()
{
    co_return false;
}

} // namespace

const char* const usage = "shift_close_crash_child DATABASE PENDING ERP_URL TOKEN CA_FILE SEED";

int main(int argc, char** argv)
{
    return test::runCrashChild(argc, argv, usage, 6, [&]() -> int {
        const QStringList args = QCoreApplication::arguments();
        const auto database = OperationalDatabaseFactory(args[1]).open();
        SqliteLocalShiftRepository repository(*database);
        FilePendingShiftCloses pending(args[2]);
        const auto client = test::crashChildApiClient(argv[3], argv[5], argv[4], {});
        HttpOnlineShiftGateway gateway(*client);
        AcceptingSlipPrinter printer;
        ScriptedTillSync sync;
        ShiftCloseWorkflow workflow(ShiftCloseWorkflow::Dependencies{
            .repository = repository,
            .gateway = gateway,
            .slipPrinter = printer,
            .pendingCloses = pending,
            .sync = sync,
            .isOnline = [] { return alwaysOnline(); },
            .canCloseOnline = [&repository](const LocalShift& shift) { return repository.canCloseOnline(shift); },
            .paymentTerminalHost = [](TerminalRegistration) { return noCardTerminal(); },
            .closeBatch = [](QString) { return noBatch(); }});
        std::mt19937_64 random(args[6].toULongLong());
        const LocalEmployee cashier{.id = 5, .loginName = QStringLiteral("thandi.n"), .displayName = {}};
        const TerminalRegistration terminal{.id = 20, .branchId = 10, .branchName = {}, .terminalNo = 2};
        test::reportCrashChildReady();
        for (long long closed = 1;; ++closed) {
            const LocalShift shift = test::await(repository.ensureOpenShift(cashier, terminal));
            // What the upload-first run does for the shift row.
            database->connection().execute("UPDATE shift SET sync_status = 'SYNCED' WHERE id = ? AND en_date IS NULL",
                                           {shift.id});
            ShiftActuals actuals;
            actuals.cash = Decimal::fromInt(std::uniform_int_distribution<int>(1, 100000)(random));
            test::await(workflow.closeShift(actuals, cashier, ShiftSlipLabels{}, shift, terminal));
            test::reportCrashProgress(closed);
        }
    });
}
