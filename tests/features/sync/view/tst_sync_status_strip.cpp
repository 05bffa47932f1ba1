// The synchronisation status strip on its own: the label and colour of every kind of state, in
// English and Spanish, the sign, the last run's counts by the width the texts get, the run button
// and the tap.

#include "features/sync/view/sync_status_strip.h"

#include "l10n/app_translations.h"
#include "ui/theme/company_theme.h"
#include "ui/widgets/company_elided_label.h"

#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

#include <optional>

// Drives the status strip with hand-made SyncState values and checks what it shows and emits.
// Small builders compose the states, and data tables feed them both to the free functions for
// label, colour and sign and to a real strip, so the two must agree. ShownStrip adds a visible
// window for the tests where width, visibility or clicks matter. The strip's parts are found by
// object name, so renaming one breaks these tests. The language is shared by the whole
// application: useLanguage() sets it and cleanup() puts English back after each test.
Q_DECLARE_METATYPE(valtora::SyncStatusSign)

using namespace valtora;

namespace {

// Base of the other builders. Everything but the status keeps its default, so there is no progress
// and no last result unless a later builder adds one.
SyncState withStatus(SyncConnectionStatus status)
{
    SyncState state;
    state.status = status;
    return state;
}

// The only builder that fills in progress; withStatus(syncing) alone therefore stands for a run
// that has not reported yet. The history labels read `processed`, while the upload label reads
// `batchSize`.
SyncState syncing(SyncRunMode mode, SyncRunPhase phase, std::optional<std::string> table = std::nullopt,
                  std::int64_t processed = 0, std::int64_t batchSize = 0)
{
    SyncState state = withStatus(SyncConnectionStatus::syncing);
    state.progress = SyncRunProgress{
        .phase = phase, .mode = mode, .tableName = std::move(table), .processed = processed, .batchSize = batchSize};
    return state;
}

// Takes the state by value and returns the changed copy, so builders can be nested in one
// expression. The counts are easy to swap: in `0, 0, 1, 0` the 1 is a queued operation, and in `0,
// 0, 0, 4` the 4 is pending rows.
SyncState withSnapshot(SyncState state, std::int64_t failed, std::int64_t conflicts, std::int64_t queued = 0,
                       std::int64_t pending = 0)
{
    state.snapshot.failedCount = failed;
    state.snapshot.conflictCount = conflicts;
    state.snapshot.queuedOperations = queued;
    state.snapshot.pendingRows = pending;
    return state;
}

// A result of all zeros is still a result. The label tells it apart from a state that has had no
// run, so pass zeros here only to mean a finished run that moved nothing.
SyncState withResult(SyncState state, std::int64_t uploaded, std::int64_t downloaded, std::int64_t conflicts = 0)
{
    state.lastResult = SyncRunResult{.uploaded = uploaded, .downloaded = downloaded, .conflicts = conflicts};
    return state;
}

SyncState online()
{
    return withStatus(SyncConnectionStatus::online);
}

// Changes the language for the whole application, not for one strip. Widgets learn of it through
// an event, so without processing events here a strip already shown would still have its old texts
// when the test reads them.
void useLanguage(const char* language)
{
    installAppLocalization(QLocale(QString::fromLatin1(language)));
    QCoreApplication::processEvents(); // delivers LanguageChange
}

// Finds a descendant by type and object name and never returns null: a missing part ends the test
// program with its name in the message. The strip keeps ownership. findChild() does not consider
// the strip itself, only what is inside it.
template <typename T> T* part(const SyncStatusStrip& strip, const char* name)
{
    T* found = strip.findChild<T*>(QString::fromLatin1(name));
    if (!found) qFatal("The strip has no part %s", name);
    return found;
}

// The full text of the label, even when the strip is too narrow to display all of it.
QString labelOf(const SyncStatusStrip& strip)
{
    return part<CompanyElidedLabel>(strip, "sync_status_label")->text();
}

// A strip shown in a window, its texts given exactly `textWidth` pixels.
struct ShownStrip {
    // Owns the strip as its parent, so the raw pointer below needs no delete and is valid as long
    // as this object lives.
    QWidget window;
    SyncStatusStrip* strip;
    int taps = 0;

    // The tap action captures `this` to count into `taps`, so the object must stay where it was
    // built. The count is separate from the tapped() signal, which lets tests check both ways of
    // reporting a tap.
    explicit ShownStrip(const SyncState& state, int stripWidth = 900)
        : strip(new SyncStatusStrip([this] { ++taps; }, &window))
    {
        // The state goes in before sizeHint() is read, so the height is the one the strip asks for
        // with these contents.
        strip->setState(state);
        window.resize(stripWidth, 120);
        strip->setGeometry(0, 0, stripWidth, strip->sizeHint().height());
        // isVisible() on the strip's parts is true only once the window itself is shown.
        window.show();
    }

    // Resizes the strip until its texts get the asked width; false if the layout has not settled
    // there before the wait times out, so callers wrap it in QVERIFY.
    bool setTextWidth(int textWidth)
    {
        // What the strip spends on everything but its texts, taken to be the same at any width. If
        // a 900 px strip leaves 700 px for texts, this is 200, and asking for 520 makes the strip
        // 720 px wide.
        const int chrome = strip->width() - strip->textWidth();
        strip->resize(textWidth + chrome, strip->height());
        return QTest::qWaitFor([&] { return strip->textWidth() == textWidth; });
    }
};

} // namespace

class TestSyncStatusStrip : public QObject {
    Q_OBJECT

private slots:
    // Runs once before all tests, so every strip is built under the company theme whose colours
    // colourAndSign() expects.
    void initTestCase() { applyCompanyTheme(*qApp, buildCompanyTheme()); }

    // Runs after every test and every data row, failed ones included. Tests that set no language,
    // such as runButton(), compare English texts and would fail after a Spanish row without this.
    void cleanup() { useLanguage("en"); }

    // ---- label ----

    void label_data()
    {
        QTest::addColumn<QByteArray>("language");
        QTest::addColumn<SyncState>("state");
        QTest::addColumn<QString>("expected");

        using Mode = SyncRunMode;
        using Phase = SyncRunPhase;
        // The expected texts hold accents and long dashes, so they must be decoded as UTF-8, not
        // as Latin-1.
        const auto row = [](const char* name, const char* language, const SyncState& state, const char* expected) {
            QTest::newRow(name) << QByteArray(language) << state << QString::fromUtf8(expected);
        };
        // A run in flight, by mode and phase.
        row("invoice history preparing", "en", syncing(Mode::invoiceHistory, Phase::preparing),
            "Preparing historical invoice download");
        // Of the progress only the 1250 processed records reach the text; the batch size of 500
        // and the table name do not.
        row("invoice history downloading", "en", syncing(Mode::invoiceHistory, Phase::downloading, "invoice_header", 1250, 500),
            "Downloading historical invoices: 1250 records downloaded");
        row("payout history preparing", "en", syncing(Mode::payoutHistory, Phase::preparing),
            "Preparing historical payout download");
        row("payout history downloading", "en", syncing(Mode::payoutHistory, Phase::downloading, "pay_out", 7, 500),
            "Downloading historical payouts: 7 records downloaded");
        // IBT history follows the same pattern as invoices and payouts: one text while preparing,
        // another with a count afterwards.
        row("IBT history preparing", "en", syncing(Mode::ibtHistory, Phase::preparing),
            "Preparing historical IBT download");
        // Any phase but preparing counts the records of a history download.
        row("IBT history uploading", "en", syncing(Mode::ibtHistory, Phase::uploading, std::nullopt, 3, 100),
            "Downloading historical IBTs: 3 records downloaded");
        row("backfill downloading", "en", syncing(Mode::downloadBackfill, Phase::downloading, "customer", 40, 500),
            "Backfilling customer");
        // Unlike a history run, a normal or backfill download names its table, as stored, and
        // leaves out the 40 records processed.
        row("normal downloading", "en", syncing(Mode::normal, Phase::downloading, "product", 40, 500),
            "Downloading product");
        // With no table name the text ends in its trailing space. The comparison is exact, so
        // trimming the text would fail here and in the Spanish row.
        row("download without a table", "en", syncing(Mode::normal, Phase::downloading), "Downloading ");
        row("normal preparing", "en", syncing(Mode::normal, Phase::preparing), "Preparing synchronization");
        row("backfill preparing", "en", syncing(Mode::downloadBackfill, Phase::preparing), "Preparing synchronization");
        // The batch being sent, not what was acknowledged so far.
        row("normal uploading", "en", syncing(Mode::normal, Phase::uploading, std::nullopt, 100, 37),
            "Uploading 37 local changes");
        row("backfill uploading", "en", syncing(Mode::downloadBackfill, Phase::uploading, std::nullopt, 0, 5),
            "Uploading 5 local changes");
        row("syncing before the first progress", "en", withStatus(SyncConnectionStatus::syncing), "Synchronizing");
        // The snapshot holds 2 failures and 1 conflict, yet the label still tells the run's phase:
        // progress is considered before the counts. The colour behaves differently, see
        // colourAndSign_data().
        row("progress wins over failures", "en", withSnapshot(syncing(Mode::normal, Phase::preparing), 2, 1),
            "Preparing synchronization");

        // Online, by the snapshot and the last run.
        row("online with a conflict", "en", withSnapshot(withResult(online(), 0, 0), 0, 1),
            "Online — synchronization needs attention");
        // One failure or one conflict is enough for the attention text, and no last result is
        // needed.
        row("online with a failure", "en", withSnapshot(online(), 3, 0), "Online — synchronization needs attention");
        // The idle text needs all of these at once: a last result with nothing uploaded,
        // downloaded or in conflict, and a snapshot with nothing queued or pending. The rows below
        // break one condition each and fall back to plain "Online".
        row("online after a run that moved nothing", "en", withResult(online(), 0, 0),
            "Idle — nothing to synchronize");
        row("online without a last result", "en", online(), "Online");
        row("online, nothing moved but queued", "en", withSnapshot(withResult(online(), 0, 0), 0, 0, 1, 0), "Online");
        row("online, nothing moved but pending rows", "en", withSnapshot(withResult(online(), 0, 0), 0, 0, 0, 4),
            "Online");
        row("online after an upload", "en", withResult(online(), 3, 0), "Online");
        row("online after a download", "en", withResult(online(), 0, 12), "Online");
        row("online after a conflicting run", "en", withResult(online(), 0, 0, 1), "Online");

        // By status alone.
        row("disabled", "en", withStatus(SyncConnectionStatus::disabled), "Not configured");
        row("idle", "en", withStatus(SyncConnectionStatus::idle), "Ready");
        row("offline", "en", withStatus(SyncConnectionStatus::offline), "Offline");
        // The counts change the label only while online; an offline strip keeps saying so,
        // whatever has failed.
        row("offline with failures", "en", withSnapshot(withStatus(SyncConnectionStatus::offline), 1, 0), "Offline");
        row("failed", "en", withStatus(SyncConnectionStatus::failed), "Failed");

        // Spanish, the unaccented status texts as they are.
        row("es invoice history downloading", "es", syncing(Mode::invoiceHistory, Phase::downloading, std::nullopt, 42),
            "Descargando facturas históricas: 42 registros descargados");
        row("es IBT history preparing", "es", syncing(Mode::ibtHistory, Phase::preparing),
            "Preparando la descarga de transferencias históricas");
        row("es download without a table", "es", syncing(Mode::normal, Phase::downloading), "Descargando ");
        row("es backfill downloading", "es", syncing(Mode::downloadBackfill, Phase::downloading, "customer"),
            "Recargando customer");
        // The Spanish upload text also takes the batch size, 37, and not the 0 records processed.
        row("es normal uploading", "es", syncing(Mode::normal, Phase::uploading, std::nullopt, 0, 37),
            "Subiendo 37 cambios locales");
        row("es normal preparing", "es", syncing(Mode::normal, Phase::preparing), "Preparando la sincronización");
        row("es online with a conflict", "es", withSnapshot(online(), 0, 1),
            "En línea — la sincronización requiere atención");
        row("es online after a run that moved nothing", "es", withResult(online(), 0, 0),
            "Inactivo — no hay nada que sincronizar");
        row("es online", "es", online(), "En línea");
        row("es offline", "es", withStatus(SyncConnectionStatus::offline), "Sin conexión");
        row("es disabled", "es", withStatus(SyncConnectionStatus::disabled), "No configurada");
        row("es idle", "es", withStatus(SyncConnectionStatus::idle), "Listo");
        row("es syncing", "es", withStatus(SyncConnectionStatus::syncing), "Sincronizando");
        row("es failed", "es", withStatus(SyncConnectionStatus::failed), "Fallidos");
    }

    void label()
    {
        QFETCH(QByteArray, language);
        QFETCH(SyncState, state);
        // The language must be in place before the label is built, because syncStateLabel() is
        // given no locale and returns finished text.
        useLanguage(language.constData());
        QTEST(syncStateLabel(state), "expected");

        // The strip shows the same text.
        SyncStatusStrip strip;
        // The strip is neither shown nor given time in the event loop, so setState() has to update
        // the label at once.
        strip.setState(state);
        QTEST(labelOf(strip), "expected");
    }

    // ---- colour and sign ----

    void colourAndSign_data()
    {
        // The colour column holds a name instead of a QColor, so a failing row does not depend on
        // the theme's actual values; colourAndSign() turns it into a theme colour.
        QTest::addColumn<SyncState>("state");
        QTest::addColumn<QString>("colour");
        QTest::addColumn<SyncStatusSign>("sign");

        // Has progress but no failures, so it serves both as the plain running case and as the
        // base of the row with failures.
        const auto syncingNow = syncing(SyncRunMode::normal, SyncRunPhase::uploading, std::nullopt, 0, 10);
        QTest::newRow("online") << withResult(online(), 1, 1) << "success" << SyncStatusSign::tickedCloud;
        QTest::newRow("online with a conflict") << withSnapshot(online(), 0, 1) << "error" << SyncStatusSign::error;
        QTest::newRow("online with a failure") << withSnapshot(online(), 1, 0) << "error" << SyncStatusSign::error;
        QTest::newRow("syncing") << syncingNow << "bronze" << SyncStatusSign::spinner;
        QTest::newRow("syncing without progress")
            << withStatus(SyncConnectionStatus::syncing) << "bronze" << SyncStatusSign::spinner;
        // Failures colour the spinner too; the spinner still says that a run is in flight.
        QTest::newRow("syncing with failures") << withSnapshot(syncingNow, 2, 0) << "error" << SyncStatusSign::spinner;
        QTest::newRow("offline") << withStatus(SyncConnectionStatus::offline) << "error"
                                 << SyncStatusSign::crossedCloud;
        QTest::newRow("failed") << withStatus(SyncConnectionStatus::failed) << "error" << SyncStatusSign::error;
        QTest::newRow("disabled") << withStatus(SyncConnectionStatus::disabled) << "muted"
                                  << SyncStatusSign::crossedCloud;
        QTest::newRow("idle") << withStatus(SyncConnectionStatus::idle) << "muted" << SyncStatusSign::queuedCloud;
        // Conflicts override the idle status in both colour and sign: 4 conflicts turn the muted
        // queued cloud into the error sign.
        QTest::newRow("idle with a conflict")
            << withSnapshot(withStatus(SyncConnectionStatus::idle), 0, 4) << "error" << SyncStatusSign::error;
    }

    void colourAndSign()
    {
        QFETCH(SyncState, state);
        QFETCH(QString, colour);
        QFETCH(SyncStatusSign, sign);
        const CompanyTheme theme = buildCompanyTheme();
        // Maps the column's names to theme colours. The last branch takes every other name, which
        // in this table is "muted".
        const QColor expected = colour == QLatin1String("success") ? theme.tokens.success
                                : colour == QLatin1String("bronze") ? theme.tokens.bronze
                                : colour == QLatin1String("error")  ? theme.scheme.error
                                                                    : theme.tokens.mutedText;
        // The free functions are checked first and the strip's own sign after them, so a failure
        // shows whether the rule or its display is wrong.
        QCOMPARE(syncStateColor(theme, state), expected);
        QCOMPARE(syncStatusSign(state), sign);

        SyncStatusStrip strip;
        strip.setState(state);
        const auto* view = part<SyncStatusSignView>(strip, "sync_status_sign");
        QCOMPARE(view->sign(), sign);
        QCOMPARE(view->color(), expected);
    }

    // The colours come from the theme given, not from fixed values.
    void colourFollowsTheTheme()
    {
        // A changed copy, passed straight to the function; the theme applied to the application
        // stays as it is for the other tests.
        CompanyTheme theme = buildCompanyTheme();
        theme.tokens.success = QColor(Qt::cyan);
        theme.scheme.error = QColor(Qt::magenta);
        QCOMPARE(syncStateColor(theme, online()), QColor(Qt::cyan));
        QCOMPARE(syncStateColor(theme, withSnapshot(online(), 0, 1)), QColor(Qt::magenta));
    }

    void spinnerTurnsOnlyWhileSyncing()
    {
        // Spinning needs two things together, a run in flight and a visible strip. The test
        // switches one of them at a time.
        ShownStrip shown(withStatus(SyncConnectionStatus::idle));
        const auto* view = part<SyncStatusSignView>(*shown.strip, "sync_status_sign");
        QVERIFY(!view->isSpinning());
        shown.strip->setState(syncing(SyncRunMode::normal, SyncRunPhase::preparing));
        QVERIFY(view->isSpinning());
        // Hiding stops the spinner though the state is still syncing, and showing the strip again
        // restarts it without another setState().
        shown.strip->hide();
        QVERIFY(!view->isSpinning());
        shown.strip->show();
        QVERIFY(view->isSpinning());
        shown.strip->setState(withResult(online(), 1, 2));
        QVERIFY(!view->isSpinning());
    }

    // ---- last run ----

    void lastRunNeedsTheTextWidth_data()
    {
        QTest::addColumn<QByteArray>("language");
        QTest::addColumn<bool>("withResult");
        QTest::addColumn<int>("textWidth");
        QTest::addColumn<QString>("expected"); // empty: not shown

        // 520 px is the smallest text width that shows the last run; one pixel less hides it. The
        // rows sit on both sides of that limit.
        QTest::newRow("520") << QByteArray("en") << true << 520 << "Last run: 12 up, 340 down";
        QTest::newRow("519") << QByteArray("en") << true << 519 << "";
        QTest::newRow("wide without a result") << QByteArray("en") << false << 900 << "";
        QTest::newRow("es 520") << QByteArray("es") << true << 520
                                << QString::fromUtf8("Última ejecución: 12 subidos, 340 descargados");
    }

    void lastRunNeedsTheTextWidth()
    {
        QFETCH(QByteArray, language);
        QFETCH(bool, withResult);
        QFETCH(int, textWidth);
        QFETCH(QString, expected);
        useLanguage(language.constData());
        // The leading :: is needed because QFETCH has just declared a local bool withResult, which
        // hides the builder of the same name.
        const SyncState state = withResult ? ::withResult(online(), 12, 340) : online();
        ShownStrip shown(state);
        QVERIFY(shown.setTextWidth(textWidth));
        const auto* lastRun = part<QLabel>(*shown.strip, "sync_status_last_run");
        // An empty expected text means the part must be hidden, not shown with no text.
        QCOMPARE(lastRun->isVisible(), !expected.isEmpty());
        if (!expected.isEmpty()) {
            QCOMPARE(lastRun->text(), expected);
            // Shown whole, beside the label.
            QCOMPARE(lastRun->width(), lastRun->sizeHint().width());
        }
    }

    void lastRunFollowsResizes()
    {
        ShownStrip shown(withResult(online(), 1, 2));
        const auto* lastRun = part<QLabel>(*shown.strip, "sync_status_last_run");
        // The widths cross the 520 px limit in both directions, 700 to 400 to 600, to show that
        // the choice is made again on each resize and not only in setState().
        QVERIFY(shown.setTextWidth(700));
        QVERIFY(lastRun->isVisible());
        QVERIFY(shown.setTextWidth(400));
        QVERIFY(!lastRun->isVisible());
        QVERIFY(shown.setTextWidth(600));
        QVERIFY(lastRun->isVisible());
        // A later state without a result leaves it out, whatever the width.
        shown.strip->setState(online());
        QVERIFY(!lastRun->isVisible());
    }

    void longLabelIsCutWithAnEllipsis()
    {
        useLanguage("es");
        // Has a last result as well, but 160 px is far below the width that shows it, so the label
        // is cut even without a neighbour.
        ShownStrip shown(withSnapshot(withResult(online(), 1, 2), 0, 1));
        QVERIFY(shown.setTextWidth(160));
        const auto* text = part<CompanyElidedLabel>(*shown.strip, "sync_status_label");
        QCOMPARE(text->text(), QString::fromUtf8("En línea — la sincronización requiere atención"));
        // U+2026 is the single ellipsis character, not three dots. text() above still returns the
        // whole sentence; only displayedText() is shortened.
        QVERIFY2(text->displayedText().endsWith(QChar(0x2026)),
                 qPrintable(QStringLiteral("\"%1\" at %2 px").arg(text->displayedText()).arg(text->width())));
        QVERIFY(text->width() <= 160);
        // One line: the strip keeps its height.
        QCOMPARE(shown.strip->height(), shown.strip->sizeHint().height());
    }

    // ---- run button and tap ----

    void runButton_data()
    {
        QTest::addColumn<SyncState>("state");
        QTest::addColumn<bool>("enabled");
        // Only two statuses disable the button: disabled, and syncing with or without progress.
        // After an offline or failed run it stays enabled, so the user can try again.
        QTest::newRow("disabled") << withStatus(SyncConnectionStatus::disabled) << false;
        QTest::newRow("syncing") << syncing(SyncRunMode::normal, SyncRunPhase::uploading) << false;
        QTest::newRow("syncing without progress") << withStatus(SyncConnectionStatus::syncing) << false;
        QTest::newRow("idle") << withStatus(SyncConnectionStatus::idle) << true;
        QTest::newRow("online") << online() << true;
        QTest::newRow("offline") << withStatus(SyncConnectionStatus::offline) << true;
        QTest::newRow("failed") << withStatus(SyncConnectionStatus::failed) << true;
    }

    void runButton()
    {
        QFETCH(SyncState, state);
        QFETCH(bool, enabled);
        ShownStrip shown(state);
        // Both signals are watched, because the button lies inside the strip and a click on it
        // could otherwise count as a tap as well.
        QSignalSpy runs(shown.strip, &SyncStatusStrip::runNowRequested);
        QSignalSpy taps(shown.strip, &SyncStatusStrip::tapped);
        auto* button = part<QToolButton>(*shown.strip, "sync_status_run_now");
        QCOMPARE(button->isEnabled(), enabled);
        QCOMPARE(button->toolTip(), QStringLiteral("Run synchronization now"));
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(runs.count(), enabled ? 1 : 0);
        // The button is no tap on the strip, even disabled.
        QCOMPARE(taps.count(), 0);
        QCOMPARE(shown.taps, 0);
    }

    void runButtonFollowsTheState()
    {
        ShownStrip shown(withStatus(SyncConnectionStatus::idle));
        auto* button = part<QToolButton>(*shown.strip, "sync_status_run_now");
        QVERIFY(button->isEnabled());
        // The same button object is followed through the changes, so setState() must update it in
        // place and not replace it.
        shown.strip->setState(syncing(SyncRunMode::normal, SyncRunPhase::preparing));
        QVERIFY(!button->isEnabled());
        shown.strip->setState(withStatus(SyncConnectionStatus::offline));
        QVERIFY(button->isEnabled());
    }

    void tapAnywhereRunsTheTapAction_data()
    {
        QTest::addColumn<QByteArray>("where");
        QTest::newRow("label") << QByteArray("sync_status_label");
        QTest::newRow("sign") << QByteArray("sync_status_sign");
        // The chevron is a button of its own, yet clicking it must count as a tap on the strip.
        QTest::newRow("chevron") << QByteArray("sync_status_open_details");
        QTest::newRow("box") << QByteArray("sync_status_strip");
    }

    void tapAnywhereRunsTheTapAction()
    {
        QFETCH(QByteArray, where);
        ShownStrip shown(withResult(online(), 1, 2));
        QSignalSpy taps(shown.strip, &SyncStatusStrip::tapped);
        QSignalSpy runs(shown.strip, &SyncStatusStrip::runNowRequested);
        // The strip cannot be looked up with part(), which searches only its descendants, so its
        // own name is handled apart.
        QWidget* target = where == "sync_status_strip" ? shown.strip : part<QWidget>(*shown.strip, where.constData());
        // The box: its left padding, beside the sign.
        const QPoint at = target == shown.strip ? QPoint(4, shown.strip->height() / 2) : target->rect().center();
        QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, at);
        // Exactly one: a click on a child must not be counted both by the child and by the strip
        // around it. The callback and the signal each report it once.
        QCOMPARE(shown.taps, 1);
        QCOMPARE(taps.count(), 1);
        QCOMPARE(runs.count(), 0);
    }

    void pressReleasedOutsideIsNoTap()
    {
        ShownStrip shown(online());
        QSignalSpy taps(shown.strip, &SyncStatusStrip::tapped);
        QTest::mousePress(shown.strip, Qt::LeftButton, Qt::NoModifier, QPoint(4, 10));
        // The release lands 30 px past the right edge at the same height, so only leaving the
        // strip sideways cancels the tap.
        QTest::mouseRelease(shown.strip, Qt::LeftButton, Qt::NoModifier, QPoint(shown.strip->width() + 30, 10));
        QCOMPARE(taps.count(), 0);
        QCOMPARE(shown.taps, 0);
    }

    void keyboardTap()
    {
        ShownStrip shown(online());
        QSignalSpy taps(shown.strip, &SyncStatusStrip::tapped);
        // Return and Space each count as one tap, which makes two in all.
        QTest::keyClick(shown.strip, Qt::Key_Return);
        QTest::keyClick(shown.strip, Qt::Key_Space);
        QCOMPARE(taps.count(), 2);
    }

    void stripWithoutATapActionStillEmits()
    {
        // Built without a callback or a parent, so a tap must work with no action to call. The key
        // here is Enter on the keypad, which Qt reports apart from Return.
        SyncStatusStrip strip;
        QCOMPARE(strip.objectName(), QStringLiteral("sync_status_strip"));
        QSignalSpy taps(&strip, &SyncStatusStrip::tapped);
        QTest::keyClick(&strip, Qt::Key_Enter);
        QCOMPARE(taps.count(), 1);
    }

    // ---- language ----

    void languageChangeRetranslatesTheShownStrip()
    {
        // Offline but with a last result: the last run is shown whatever the status, as long as
        // there is a result and the width allows it.
        ShownStrip shown(withResult(withStatus(SyncConnectionStatus::offline), 4, 9));
        QVERIFY(shown.setTextWidth(600));
        QCOMPARE(labelOf(*shown.strip), QStringLiteral("Offline"));
        // No setState() follows, so the strip has to rebuild every text, tooltips included, from
        // the state it already holds.
        useLanguage("es");
        QCOMPARE(labelOf(*shown.strip), QStringLiteral("Sin conexión"));
        QCOMPARE(part<QLabel>(*shown.strip, "sync_status_last_run")->text(),
                 QString::fromUtf8("Última ejecución: 4 subidos, 9 descargados"));
        QCOMPARE(part<QToolButton>(*shown.strip, "sync_status_run_now")->toolTip(),
                 QString::fromUtf8("Ejecutar sincronización ahora"));
        QCOMPARE(part<QToolButton>(*shown.strip, "sync_status_open_details")->toolTip(),
                 QString::fromUtf8("Abrir detalles de sincronización"));
    }
};

// Widgets need a full QApplication, which this main creates and initTestCase() reaches through
// qApp.
QTEST_MAIN(TestSyncStatusStrip)
#include "tst_sync_status_strip.moc"
