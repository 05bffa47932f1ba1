// The synchronisation page on its own, with the states given to it directly: the tiles and the
// run card, the buttons while runs of each kind are active, the history cards' progress, result
// and error, and the actions its buttons start.

#include "features/sync/view/sync_dashboard_page.h"

#include "l10n/app_translations.h"
#include "ui/theme/company_theme.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

using namespace valtora;

namespace {

// Gives each mode the same pay_out progress, so the data rows of buttonsWhileRunsAreActive differ
// in the run mode alone.
SyncState running(SyncRunMode mode)
{
    SyncState state;
    state.status = SyncConnectionStatus::syncing;
    state.progress = SyncRunProgress{SyncRunPhase::downloading, mode, std::string("pay_out"), 40, 100};
    return state;
}

// Looks a widget up by object name and type among all descendants of the page. The keys are
// therefore part of the contract with the page: renaming an object, or changing its widget class
// to one that T does not match, makes the lookup fail. qFatal then ends the whole test program
// instead of failing one test, which lets callers use the pointer without a null check.
template <typename T> T* child(QWidget& page, const char* key)
{
    auto* widget = page.findChild<T*>(QString::fromLatin1(key));
    if (!widget) qFatal("No %s on the page", key);
    return widget;
}

// Visible within the shown page (the page itself is shown by the test).
bool shown(QWidget& page, const char* key)
{
    // isVisibleTo() asks whether the widget would be visible if the page were, so a hidden
    // container between the two also counts as hidden. Asking for a plain QWidget lets the same
    // helper serve labels, progress bars and composite widgets.
    return child<QWidget>(page, key)->isVisibleTo(&page);
}

} // namespace

// Qt Test runs the private slots as test functions, except that initTestCase() runs once at the
// start, init() runs before each test function and again before each data row, and a slot ending
// in _data supplies the rows for its namesake.
class TestSyncDashboardPage : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { applyCompanyTheme(*qApp, buildCompanyTheme()); }
    // Puts the language back to English before each test, so the tests that install Spanish cannot
    // affect the ones that follow.
    void init() { installAppLocalization(QLocale(QStringLiteral("en"))); }

    void tilesAndRunCard()
    {
        SyncDashboardPage page({});
        SyncState state;
        state.status = SyncConnectionStatus::online;
        state.snapshot.queuedOperations = 4;
        state.snapshot.pendingRows = 9;
        state.snapshot.checkpointCount = 12;
        state.snapshot.downloadTableCount = 30;
        state.snapshot.failedCount = 1;
        state.snapshot.errorMessage = "Snapshot trouble";
        // The first two numbers are the uploaded and downloaded counts: 3 and 120 become "3 up,
        // 120 down" in the last-run label.
        state.lastResult = SyncRunResult{3, 120, 0};
        page.setState(state);
        page.show();
        QCOMPARE(child<QLabel>(page, "sync_metric_queued_value")->text(), QStringLiteral("4"));
        QCOMPARE(child<QLabel>(page, "sync_metric_pending_rows_value")->text(), QStringLiteral("9"));
        // This tile joins two snapshot fields, checkpointCount 12 and downloadTableCount 30, into
        // one text.
        QCOMPARE(child<QLabel>(page, "sync_metric_checkpoints_value")->text(), QStringLiteral("12 of 30"));
        QCOMPARE(child<QLabel>(page, "sync_metric_failed_value")->text(), QStringLiteral("1"));
        // A lastResult alone does not fill this label, which keeps its placeholder even though the
        // last-run line below has counts.
        QCOMPARE(child<QLabel>(page, "sync_last_success")->text(), QStringLiteral("Not synchronized yet"));
        QCOMPARE(child<QLabel>(page, "sync_run_error")->text(), QStringLiteral("Snapshot trouble"));
        QCOMPARE(child<QLabel>(page, "sync_last_run")->text(), QStringLiteral("Last run: 3 up, 120 down"));

        // The run's own failure comes before the snapshot's.
        state.failure = SyncFailure::of(SyncFailure::Kind::notReady);
        // The snapshot's message is still set here, so the changed text proves precedence and not
        // just a fallback. It also shows that setState() refreshes a page already on screen.
        page.setState(state);
        QCOMPARE(child<QLabel>(page, "sync_run_error")->text(),
                 QStringLiteral("The synchronization API is not ready for this tenant and terminal."));
    }

    void buttonsWhileRunsAreActive_data()
    {
        // The mode travels as an int, so the test data does not depend on the enum being known to
        // Qt's meta-type system; the test casts it back.
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("syncCaption");
        QTest::addColumn<bool>("payoutProgress");
        QTest::addColumn<bool>("ibtProgress");

        // A history run shows progress on its own card only and leaves the main button's caption
        // as it is when idle.
        QTest::newRow("payout history") << int(SyncRunMode::payoutHistory) << "Synchronize now" << true << false;
        QTest::newRow("transfer history") << int(SyncRunMode::ibtHistory) << "Synchronize now" << false << true;
        // A normal run is the reverse: the main button's caption changes and neither history card
        // shows progress.
        QTest::newRow("normal run") << int(SyncRunMode::normal) << "Synchronizing…" << false << false;
    }

    void buttonsWhileRunsAreActive()
    {
        QFETCH(int, mode);
        QFETCH(QString, syncCaption);
        QFETCH(bool, payoutProgress);
        QFETCH(bool, ibtProgress);

        SyncDashboardPage page({});
        page.setState(running(static_cast<SyncRunMode>(mode)));
        page.show();
        auto* syncNow = child<QPushButton>(page, "sync_now_button");
        auto* backfill = child<QPushButton>(page, "sync_backfill_button");
        // Whichever run is active, all four buttons are locked, so a second run cannot be started
        // from the page.
        QVERIFY(!syncNow->isEnabled());
        QVERIFY(!backfill->isEnabled());
        QCOMPARE(syncNow->text(), syncCaption);
        QCOMPARE(backfill->text(), QStringLiteral("Backfill from PostgreSQL"));
        QVERIFY(!child<QPushButton>(page, "sync_payout_history_button")->isEnabled());
        QVERIFY(!child<QPushButton>(page, "sync_ibt_history_button")->isEnabled());
        QCOMPARE(shown(page, "sync_payout_history_progress"), payoutProgress);
        QCOMPARE(shown(page, "sync_ibt_history_progress"), ibtProgress);
        // The caption follows the same flag as the progress bar, so it changes only in the payout
        // history row.
        QCOMPARE(child<QPushButton>(page, "sync_payout_history_button")->text(),
                 payoutProgress ? QStringLiteral("Downloading historical payouts…")
                                : QStringLiteral("Download historical payouts"));
        QCOMPARE(shown(page, "sync_now_spinner"), mode == int(SyncRunMode::normal));
    }

    void historyCardShowsItsOutcome_data()
    {
        QTest::addColumn<bool>("withResult");
        QTest::addColumn<bool>("withError");
        QTest::addColumn<bool>("resultShown");
        QTest::addColumn<bool>("errorShown");

        QTest::newRow("nothing yet") << false << false << false << false;
        QTest::newRow("result") << true << false << true << false;
        QTest::newRow("error") << false << true << false << true;
        // Both are set in this row: the error must hide the result left from an earlier download.
        QTest::newRow("old result and new error") << true << true << false << true;
    }

    void historyCardShowsItsOutcome()
    {
        QFETCH(bool, withResult);
        QFETCH(bool, withError);
        QFETCH(bool, resultShown);
        QFETCH(bool, errorShown);

        SyncDashboardPage page({});
        SyncState state;
        state.status = SyncConnectionStatus::online;
        if (withResult) state.payoutHistoryResult = SyncRunResult{0, 17, 0};
        // The name given here reappears in the detail label, as "did not advance the pay_out
        // cursor".
        if (withError) state.payoutHistoryFailure = SyncFailure::cursorStalled("pay_out", true);
        page.setState(state);
        page.show();
        QCOMPARE(shown(page, "sync_payout_history_result"), resultShown);
        QCOMPARE(shown(page, "sync_payout_history_error"), errorShown);
        if (resultShown)
            QCOMPARE(child<QLabel>(page, "sync_payout_history_result")->text(),
                     QStringLiteral("Historical payout download complete: 17 records downloaded."));
        if (errorShown) {
            // The error area has two labels: a fixed sentence for the card, and below the detail
            // worded from the failure itself.
            QCOMPARE(child<QLabel>(page, "sync_payout_history_error")->text(),
                     QStringLiteral("Historical payout download could not finish. Try again."));
            QCOMPARE(child<QLabel>(page, "sync_payout_history_error_text")->text(),
                     QStringLiteral("The history API did not advance the pay_out cursor."));
        }
        // The other card has nothing of its own.
        QVERIFY(!shown(page, "sync_ibt_history_result"));
        QVERIFY(!shown(page, "sync_ibt_history_error"));
    }

    // The run's failure and a history download's are worded in the active language.
    void failuresAreWordedInTheActiveLanguage()
    {
        // Replaces the English installed by init(), before the page is built, so captions set
        // during construction are Spanish too.
        installAppLocalization(QLocale(QStringLiteral("es")));
        SyncDashboardPage page({});
        SyncState state;
        state.status = SyncConnectionStatus::offline;
        state.snapshot.errorMessage = "Snapshot trouble";
        // The failure holds a kind and not a finished text, so it can be worded in Spanish. It
        // must also win over the snapshot's message, which is a ready-made string.
        state.failure = SyncFailure::of(SyncFailure::Kind::notReady);
        state.ibtHistoryFailure = SyncFailure::cursorStalled("ibt_header", true);
        page.setState(state);
        page.show();
        QCOMPARE(child<QLabel>(page, "sync_run_error")->text(),
                 QStringLiteral("La API de sincronización no está lista para este cliente y este terminal."));
        QVERIFY(shown(page, "sync_ibt_history_error_text"));
        QCOMPARE(child<QLabel>(page, "sync_ibt_history_error_text")->text(),
                 QStringLiteral("La API de historial no avanzó el cursor de ibt_header."));
    }

    void buttonsStartTheirRuns()
    {
        // Declared before the page because the callbacks capture it by reference; the page is
        // destroyed first, so they never outlive the list.
        QStringList started;
        SyncDashboardPage page(
            {[&] { started << QStringLiteral("normal"); }, [&] { started << QStringLiteral("backfill"); },
             [&] { started << QStringLiteral("payouts"); }, [&] { started << QStringLiteral("transfers"); }});
        SyncState state;
        // The buttons must be enabled in this state, since click() does nothing on a disabled
        // button and its entry would be missing from the list.
        state.status = SyncConnectionStatus::idle;
        page.setState(state);
        page.show();
        for (const char* key :
             {"sync_now_button", "sync_backfill_button", "sync_payout_history_button", "sync_ibt_history_button"})
            child<QPushButton>(page, key)->click();
        // Comparing the whole list checks that each button starts its own action exactly once. The
        // extra parentheses keep the macro from splitting the braced list at its commas.
        QCOMPARE(started, (QStringList{QStringLiteral("normal"), QStringLiteral("backfill"), QStringLiteral("payouts"),
                                       QStringLiteral("transfers")}));

        // The same page goes from idle to disabled, so buttons that have just worked must now be
        // locked.
        state.status = SyncConnectionStatus::disabled;
        page.setState(state);
        QVERIFY(!child<QPushButton>(page, "sync_now_button")->isEnabled());
        QVERIFY(!child<QPushButton>(page, "sync_ibt_history_button")->isEnabled());
    }

    void spanishTexts()
    {
        installAppLocalization(QLocale(QStringLiteral("es")));
        SyncDashboardPage page({});
        SyncState state;
        // The second number is the downloaded count, so 3 appears in the card's sentence; the
        // state keeps its default status.
        state.ibtHistoryResult = SyncRunResult{0, 3, 0};
        state.lastResult = SyncRunResult{1, 2, 0};
        page.setState(state);
        page.show();
        QCOMPARE(child<QPushButton>(page, "sync_now_button")->text(), QStringLiteral("Sincronizar ahora"));
        QCOMPARE(child<QPushButton>(page, "sync_backfill_button")->text(), QStringLiteral("Recargar desde PostgreSQL"));
        QCOMPARE(child<QLabel>(page, "sync_last_run")->text(),
                 QStringLiteral("Última ejecución: 1 subidos, 2 descargados"));
        QCOMPARE(child<QLabel>(page, "sync_ibt_history_result")->text(),
                 QStringLiteral("Descarga de transferencias históricas completada: 3 registros descargados."));
        QCOMPARE(child<QLabel>(page, "sync_last_success")->text(), QStringLiteral("Aún no sincronizado"));
    }
};

// Creates the QApplication that initTestCase() reaches through qApp. The moc include after it is
// needed because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestSyncDashboardPage)
#include "tst_sync_dashboard_page.moc"
