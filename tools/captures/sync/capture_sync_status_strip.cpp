// The synchronisation status strip on the page background, one capture per state and a sheet of
// every kind of state at a wide and at a narrow width, in English and Spanish.

#include "captures/capture_session.h"

#include "features/sync/view/sync_status_strip.h"
#include "ui/widgets/company_page_surface.h"

#include <QApplication>
#include <QVBoxLayout>

#include <utility>
#include <vector>

using namespace valtora;

namespace {

// The name both selects the states that get a file of their own and names that file.
struct NamedState {
    const char* name;
    SyncState state;
};

// Without a second argument the state has no last result at all, which differs from a result whose
// counts are zero.
SyncState make(SyncConnectionStatus status, std::optional<SyncRunResult> lastResult = std::nullopt)
{
    SyncState state;
    state.status = status;
    state.lastResult = lastResult;
    return state;
}

// The order of the returned list is the order of the strips on the sheets. Most states carry the
// same earlier result, so those strips differ by status and not by their last run.
std::vector<NamedState> states()
{
    const SyncRunResult earlier{.uploaded = 12, .downloaded = 340, .conflicts = 0};

    SyncState running = make(SyncConnectionStatus::syncing, earlier);
    // No table name is set for the upload, unlike the download below.
    running.progress = SyncRunProgress{
        .phase = SyncRunPhase::uploading, .mode = SyncRunMode::normal, .processed = 100, .batchSize = 37};
    SyncState downloading = make(SyncConnectionStatus::syncing, earlier);
    downloading.progress = SyncRunProgress{.phase = SyncRunPhase::downloading,
                                           .mode = SyncRunMode::normal,
                                           .tableName = "invoice_header",
                                           .processed = 420,
                                           .batchSize = 500};
    SyncState failed = make(SyncConnectionStatus::failed, earlier);
    failed.failure = SyncFailure::of(SyncFailure::Kind::other);
    SyncState offline = make(SyncConnectionStatus::offline, earlier);
    offline.snapshot.queuedOperations = 3;
    offline.snapshot.pendingRows = 5;
    offline.failure = SyncFailure::of(SyncFailure::Kind::erpUnavailable);
    // The run's one conflict and the snapshot's conflict count are set separately and have to
    // agree.
    SyncState attention = make(SyncConnectionStatus::online, SyncRunResult{.uploaded = 4, .downloaded = 0, .conflicts = 1});
    attention.snapshot.conflictCount = 1;

    // "nothing_to_synchronize" is online with a default result, while "idle" and "not_configured"
    // have none.
    return {
        {"idle", make(SyncConnectionStatus::idle)},
        {"running", running},
        {"downloading", downloading},
        {"online", make(SyncConnectionStatus::online, earlier)},
        {"nothing_to_synchronize", make(SyncConnectionStatus::online, SyncRunResult{})},
        {"needs_attention", attention},
        {"offline", offline},
        {"failed", failed},
        {"not_configured", make(SyncConnectionStatus::disabled)},
    };
}

// The strips on the page background, one under the other.
class StripPage : public CompanyPageSurface {
public:
    // Makes one strip for each state, in the given order, inside a column that becomes the
    // surface's child.
    explicit StripPage(const std::vector<SyncState>& shown)
    {
        auto* column = new QWidget;
        auto* layout = new QVBoxLayout(column);
        layout->setContentsMargins(24, 24, 24, 24);
        layout->setSpacing(12);
        for (const SyncState& state : shown) {
            auto* strip = new SyncStatusStrip;
            strip->setState(state);
            layout->addWidget(strip);
        }
        // Takes up any spare height, so the strips stay together at the top and are not stretched.
        layout->addStretch(1);
        setChild(column);
    }

    // Used as the capture height, so a picture grows with the number of strips: one for a single
    // state, nine for a sheet.
    int fittingHeight() { return sizeHint().height(); }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    capture::CaptureSession session;
    // Built once, then shared by every language and by both the single pictures and the sheets.
    const std::vector<NamedState> all = states();
    // The acceptance states, one file each; the rest appear on the sheets.
    const char* const single[] = {"idle", "running", "failed", "offline"};

    for (const QString& language : capture::CaptureSession::languages()) {
        session.useLanguage(language);
        for (const NamedState& named : all) {
            for (const char* wanted : single) {
                // Compares the text; comparing the two pointers directly would compare addresses.
                // A wanted name that matches no state produces no file.
                if (QLatin1String(named.name) != QLatin1String(wanted)) continue;
                // The braces make a list of one state, so a single picture uses the same layout as
                // the sheets.
                StripPage page({named.state});
                session.save(page, QSize(960, page.fittingHeight()), QString::fromLatin1(named.name));
            }
        }
        // The sheets take all states, including those that already have their own file.
        std::vector<SyncState> sheet;
        for (const NamedState& named : all) sheet.push_back(named.state);
        StripPage wide(sheet);
        session.save(wide, QSize(960, wide.fittingHeight()), QStringLiteral("all_states_wide"));
        // Below the width that shows the last run's counts, and narrow enough to cut long labels.
        StripPage narrow(sheet);
        // The height is asked for before the page is saved at 420 px, so it comes from the size
        // hint and not from that width.
        session.save(narrow, QSize(420, narrow.fittingHeight()), QStringLiteral("all_states_narrow"));
    }
    return session.finish();
}
