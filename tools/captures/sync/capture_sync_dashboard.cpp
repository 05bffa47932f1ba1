// The synchronisation page on the page background in English and Spanish: idle with counts and
// earlier history results, during a payout history download, and with a failed history card.

#include "captures/capture_session.h"

#include "features/sync/view/sync_dashboard_page.h"
#include "ui/widgets/company_page_surface.h"

#include <QApplication>
#include <QTimeZone>

using namespace valtora;

namespace {

// The base for the other two states, which copy it and change only what differs; a new count here
// appears in all three pictures.
SyncState idleWithCounts()
{
    SyncState state;
    state.status = SyncConnectionStatus::online;
    state.snapshot.queuedOperations = 3;
    state.snapshot.pendingRows = 7;
    state.snapshot.checkpointCount = 24;
    state.snapshot.downloadTableCount = 31;
    // Given in UTC, so the stored moment does not depend on the time zone of the machine.
    state.snapshot.lastSuccessfulSyncAt = QDateTime(QDate(2026, 12, 15), QTime(9, 41, 7, 215), QTimeZone::utc());
    state.lastResult = SyncRunResult{.uploaded = 12, .downloaded = 340, .conflicts = 0};
    state.payoutHistoryResult = SyncRunResult{.uploaded = 0, .downloaded = 58, .conflicts = 0};
    return state;
}

// Keeps the counts and earlier results of the idle state, so the picture shows them beside a
// running payout history download.
SyncState duringPayoutHistory()
{
    SyncState state = idleWithCounts();
    state.status = SyncConnectionStatus::syncing;
    state.progress = SyncRunProgress{.phase = SyncRunPhase::downloading,
                                     .mode = SyncRunMode::payoutHistory,
                                     .tableName = "pay_out",
                                     .processed = 200,
                                     .batchSize = 100};
    return state;
}

// The connection stays online. An earlier result of 14 rows and a failure are set together, so the
// history card has both to deal with.
SyncState failedTransferHistory()
{
    SyncState state = idleWithCounts();
    state.ibtHistoryResult = SyncRunResult{.uploaded = 0, .downloaded = 14, .conflicts = 0};
    state.ibtHistoryFailure = SyncFailure::of(SyncFailure::Kind::other);
    return state;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    capture::CaptureSession session;
    // Built once and reused for every language; the name becomes part of the saved file's name.
    const std::pair<const char*, SyncState> shots[] = {{"sync_page_idle", idleWithCounts()},
                                                       {"sync_page_payout_history_running", duringPayoutHistory()},
                                                       {"sync_page_ibt_history_failed", failedTransferHistory()}};
    for (const QString& language : capture::CaptureSession::languages()) {
        session.useLanguage(language);
        for (const auto& [name, state] : shots) {
            // Pages are created after the language is set and anew for each state, so no text or
            // state carries over from the previous picture.
            auto* page = new SyncDashboardPage({});
            page->setState(state);
            CompanyPageSurface surface(page);
            session.save(surface, QSize(1280, 900), QString::fromLatin1(name));
        }
    }
    // The session's result becomes the exit code.
    return session.finish();
}
