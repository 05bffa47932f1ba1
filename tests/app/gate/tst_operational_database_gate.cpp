// The start-up gate against real files: the operational database provisioned from the embedded
// asset or named by a configured path, the real encrypted recovery database, the real HTTP clients
// (closing recorded), and an in-memory secret store that can be told to fail.

#include "gate_fixture.h"
#include "support/await.h"

#include "app/operational_database_gate.h"
#include "core/api/http_types.h"
#include "core/database/recovery/app_database.h"
#include "core/database/sqlite.h"
#include "features/access/view/local_access_flow.h"
#include "l10n/app_translations.h"
#include "ui/pages/database_loading_page.h"
#include "ui/pages/database_unavailable_page.h"
#include "ui/theme/company_theme.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <memory>
#include <optional>

using namespace valtora;
using test::GateFixture;

namespace {

// The entry under which the gate keeps the recovery database's key; the tests look into the
// in-memory store by this name.
const QString keyEntry = QStringLiteral("valtora_pos.sales_recovery.database_key");

// What a failing attempt is given to fail with.
enum class Fault {
    // The first two faults strike after the operational database is open but before a device
    // session is made.
    insecureErpAddress,
    blankErpAddress,
    // Strikes once the device session exists, but before the HTTP clients are made.
    unreadableCaFile,
    // From here on the faults strike after both HTTP clients are made, so these have to be closed
    // as well.
    secretStoreUnreadable,
    secretStoreUnwritable,
    recoveryFileUnopenable,
};

// What an operational database failure is made of.
enum class DatabaseFault {
    // The faults of this enum stop the attempt at its first step, so no handle may be recorded for
    // it.
    configuredFileMissing,
    notADatabase,
    unsupportedSchema,
    assetMissing,
    supportFolderUncreatable,
};

// A request through a client answers whether the client refuses it as closed.
bool refusesAsClosed(HttpClient& client)
{
    try {
        // await rethrows the failure of the request, so a closed client shows itself as an
        // HttpFailure.
        test::await(client.send(HttpRequest::get(QStringLiteral("/api/ping"))));
    } catch (const HttpFailure& failure) {
        // Another kind of failure, such as a refused connection, means that the client did try to
        // send, and gives false.
        return failure.kind() == HttpFailureKind::cancelled;
    }
    // Reached when a response arrived, so the client was plainly still open.
    return false;
}

// Sorted by name and without subfolders; a folder that does not exist gives an empty list.
QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

// Each test builds its own GateFixture, changes a copy of its environment where needed, and runs a
// gate on it. The fixture outlives the gate and records attempts, opened handles and client
// closings, so a test can still ask what became of them after the gate failed, was disposed or was
// destroyed.
class TestOperationalDatabaseGate : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        applyCompanyTheme(*qApp, buildCompanyTheme());
        // The language is fixed because readyContentIsTheAccessFlow compares a failure message
        // with its English text.
        installAppLocalization(QLocale(QLocale::English));
    }

    // ---- first and later starts ----

    void firstStartProvisionsAndReachesReadySecondStartReuses()
    {
        GateFixture fixture;
        // The count covers the whole process, so the tests compare it with its value from before
        // the gate instead of with zero.
        const int connectionsBefore = AppDatabase::openConnectionCount();
        {
            OperationalDatabaseGate gate(fixture.environment());
            QSignalSpy finished(&gate, &OperationalDatabaseGate::attemptFinished);
            QCOMPARE(gate.currentPage(), gate.loadingPage());
            // Showing the gate is enough to start the attempt; open() is not called here.
            gate.show();
            QVERIFY(test::awaitAttempts(finished, 1));
            // The signal's first argument says whether the attempt succeeded.
            QCOMPARE(finished.front().front().toBool(), true);
            QCOMPARE(gate.status(), OperationalDatabaseGate::Status::ready);
            QVERIFY(gate.readyContent() != nullptr);
            QCOMPARE(gate.currentPage(), gate.readyContent());
            QVERIFY(gate.readyContent()->isVisible());

            // Provisioned once from the asset, with a new recovery key and database beside it.
            QCOMPARE(*fixture.assetLoads, 1);
            QVERIFY(QFile::exists(fixture.provisionedDatabase()));
            // No file with the installing suffix may be left beside the finished database.
            QVERIFY(!QFile::exists(fixture.provisionedDatabase() + QStringLiteral(".installing")));
            QVERIFY(QFile::exists(fixture.recoveryDatabase()));
            QVERIFY(fixture.secrets->peek(keyEntry).has_value());
            // The one additional connection is that of the recovery database.
            QCOMPARE(AppDatabase::openConnectionCount(), connectionsBefore + 1);

            // The resources are the handles the gate owns, and nothing is left unmade.
            const OperationalResources& resources = *gate.resources();
            const OperationalGateHandles& owned = gate.ownedHandles();
            // These compare pointers, not contents: borrowers hold the very objects the gate
            // closes when it is disposed.
            QCOMPARE(resources.operationalDatabase, owned.operationalDatabase);
            QCOMPARE(resources.recoveryDatabase, owned.recoveryDatabase);
            QCOMPARE(resources.deviceSession, owned.deviceSession);
            // The shared client wraps the HTTP client without owning a second one, so the
            // addresses have to match.
            QVERIFY(resources.erpApiClient && &resources.erpApiClient->client() == owned.erpClient.get());
            QVERIFY(owned.plainClient && resources.configRepository && resources.sessionService);
            QVERIFY(resources.salesRepository && resources.saleDraftStore);
            // The draft store writes into the recovery database the gate owns.
            LocalSalesDraft draft;
            draft.transactionUuid = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
            draft.salesperson = LocalSalesperson{4, QStringLiteral("pieter"), QStringLiteral("Pieter"), Decimal()};
            test::await(
                resources.saleDraftStore->save(draft, QStringLiteral("S1"), 20, QDateTime::currentDateTimeUtc()));
            // The draft's key is put together from the arguments of save: 20 and S1 give
            // local-sales:20:S1. Reading it from the recovery database directly shows that the
            // store wrote there.
            QVERIFY(
                test::await(resources.recoveryDatabase->readSaleSessionDraftJson(QStringLiteral("local-sales:20:S1"))));
            QVERIFY(!resources.operationalDatabase->isClosed());
            QVERIFY(resources.recoveryDatabase->isConnected());
            QCOMPARE(resources.syncRuntimeConfig.baseUri, QUrl(QStringLiteral("https://127.0.0.1:9")));
            QCOMPARE(resources.syncRuntimeConfig.syncInterval, std::chrono::seconds(60));
            QCOMPARE(fixture.attempts->size(), std::size_t{1});
            QVERIFY(fixture.attempts->back().succeeded);
        }
        // Leaving the screen disposed the gate: every handle closed, no file left open.
        const OperationalGateHandles first = fixture.attempts->back().opened;
        // The attempt's record shares the handles, so they can still be questioned although the
        // gate that owned them is gone.
        QVERIFY(first.operationalDatabase->isClosed());
        QVERIFY(first.recoveryDatabase->isClosed());
        QVERIFY(first.deviceSession->isClosed());
        QCOMPARE(fixture.clients->plainCloses, 1);
        QCOMPARE(fixture.clients->erpCloses, 1);
        QCOMPARE(AppDatabase::openConnectionCount(), connectionsBefore);
        // Counts the descriptors on the file itself, which would also reveal a handle that says it
        // is closed while the file is still open.
        QCOMPARE(test::descriptorsOpenOn(fixture.provisionedDatabase()), 0);
        QCOMPARE(test::descriptorsOpenOn(fixture.recoveryDatabase()), 0);

        // The second start opens the same files with the stored key.
        const int keyWrites = fixture.secrets->writeCount();
        // Key and write count are taken between the two starts, so a key that was replaced, or
        // written again unchanged, would show.
        const QString key = *fixture.secrets->peek(keyEntry);
        OperationalDatabaseGate gate(fixture.environment());
        QSignalSpy finished(&gate, &OperationalDatabaseGate::attemptFinished);
        gate.show();
        QVERIFY(test::awaitAttempts(finished, 1));
        QCOMPARE(gate.status(), OperationalDatabaseGate::Status::ready);
        QCOMPARE(*fixture.assetLoads, 1);
        QCOMPARE(fixture.secrets->writeCount(), keyWrites);
        QCOMPARE(*fixture.secrets->peek(keyEntry), key);
        QCOMPARE(filesIn(fixture.supportFolder()).filter(QStringLiteral("unreadable")), QStringList());
        // The sale in progress of the first start is there for the second.
        const auto restored = test::await(gate.resources()->saleDraftStore->load(QStringLiteral("S1"), 20));
        // Loaded under the same S1 and 20 as it was saved; the salesperson shows that the draft's
        // content came back and not merely a record.
        QVERIFY(restored && restored->salesperson);
    }

    // The operational database's integrity checks read every page of the file, seconds on a
    // terminal's; the loading page must be served meanwhile. A call queued before the attempt
    // starts runs at the event loop's next turn: the attempt is then still under way, on the
    // loading page, with nothing of it ended yet.
    void loadingPageIsServedWhileTheOperationalDatabaseIsChecked()
    {
        GateFixture fixture;
        OperationalDatabaseGate gate(fixture.environment());
        QSignalSpy finished(&gate, &OperationalDatabaseGate::attemptFinished);
        // Stays empty if the queued call does not run at all, which the checks below tell apart
        // from a call that ran too late.
        std::optional<bool> servedWhileChecking;
        QMetaObject::invokeMethod(
            &gate,
            [&] {
                // Had open() done the whole attempt within the call, this would run afterwards,
                // find the status ready and an attempt recorded, and yield false.
                servedWhileChecking = gate.status() == OperationalDatabaseGate::Status::attemptRunning &&
                                      gate.currentPage() == gate.loadingPage() && fixture.attempts->empty();
            },
            Qt::QueuedConnection);
        gate.open();
        QVERIFY(test::awaitAttempts(finished, 1));
        QCOMPARE(gate.status(), OperationalDatabaseGate::Status::ready);
        QVERIFY(servedWhileChecking.has_value());
        QVERIFY(*servedWhileChecking);
    }

    // Both rows reach ready; they differ in whether the database holds a config row, and so in the
    // page the access flow settles on.
    void readyContentIsTheAccessFlow_data()
    {
        QTest::addColumn<bool>("row");
        QTest::addColumn<QString>("page");
        // The row names branch 3, terminal 2, which the fresh database does not hold.
        QTest::newRow("registered") << true << QStringLiteral("terminal_registration_page");
        // Without the device's identity the flow stops at its first check.
        QTest::newRow("no config row") << false << QStringLiteral("access_loading_page");
    }

    void readyContentIsTheAccessFlow()
    {
        QFETCH(bool, row);
        QFETCH(QString, page);
        GateFixture fixture;
        const QString shared = fixture.path(QStringLiteral("shared/pos.sqlite3"));
        test::putOperationalDatabase(shared);
        if (row) test::insertConfigRow(shared, 3, 2);
        auto environment = fixture.environment();
        // With a configured path the gate neither loads the asset nor provisions a file in the
        // support folder, which is checked below.
        environment.configuredDatabasePath = shared;

        OperationalDatabaseGate gate(environment);
        QSignalSpy finished(&gate, &OperationalDatabaseGate::attemptFinished);
        gate.show();
        QVERIFY(test::awaitAttempts(finished, 1));
        QCOMPARE(gate.status(), OperationalDatabaseGate::Status::ready);
        QCOMPARE(*fixture.assetLoads, 0);
        QVERIFY(!QFile::exists(fixture.provisionedDatabase()));
        auto* flow = qobject_cast<LocalAccessFlow*>(gate.readyContent());
        QVERIFY(flow);
        // The flow decides on its page on its own time, possibly after the gate has become ready,
        // so the page is polled for.
        QTRY_COMPARE(flow->currentPage()->objectName(), page);
        if (row) {
            auto* failure = flow->currentPage()->findChild<QLabel*>(QStringLiteral("local_access_failure_message"));
            // Asks for visibility relative to the page, so the answer does not depend on whether
            // the page's ancestors are shown.
            QVERIFY(failure && failure->isVisibleTo(flow->currentPage()));
            QCOMPARE(failure->text(), QStringLiteral("Enter a valid branch ID and terminal number."));
        }
    }

    // ---- a configured file that appears later ----

    void configuredMissingFileShowsUnavailableAndRetryReachesReady()
    {
        GateFixture fixture;
        const QString shared = fixture.path(QStringLiteral("shared/pos.sqlite3"));
        auto environment = fixture.environment();
        // Only the path is configured; the file is put there after the first attempt has failed.
        environment.configuredDatabasePath = shared;

        OperationalDatabaseGate gate(environment);
        QSignalSpy finished(&gate, &OperationalDatabaseGate::attemptFinished);
        gate.show();
        QVERIFY(test::awaitAttempts(finished, 1));
        QCOMPARE(gate.status(), OperationalDatabaseGate::Status::failed);
        QCOMPARE(gate.currentPage(), gate.unavailablePage());
        QVERIFY(gate.unavailablePage()->isVisible());
        QVERIFY(gate.unavailablePage()->retryButton()->isEnabled());
        QVERIFY(!gate.resources().has_value());
        // The failed attempt hands nothing over to the gate, so there is nothing for the retry to
        // replace.
        QVERIFY(gate.ownedHandles().isEmpty());
        // A configured file is never created.
        QVERIFY(!QFile::exists(shared));
        QCOMPARE(*fixture.assetLoads, 0);

        test::putOperationalDatabase(shared);
        QTest::mouseClick(gate.unavailablePage()->retryButton(), Qt::LeftButton);
        // The spy keeps counting across attempts: 2 means the first attempt and the retry, not two
        // further ones.
        QVERIFY(test::awaitAttempts(finished, 2));
        QCOMPARE(gate.status(), OperationalDatabaseGate::Status::ready);
        QCOMPARE(gate.currentPage(), gate.readyContent());
        QCOMPARE(gate.resources()->operationalDatabase, gate.ownedHandles().operationalDatabase);
        // Ready is final: Retry does nothing any more.
        QVERIFY(!gate.retry());
        QCOMPARE(fixture.attempts->size(), std::size_t{2});
    }

    // ---- the pages while attempts run ----

    void loadingPageAtFirstStartUnavailablePageStaysDuringRetry()
    {
        GateFixture fixture;
        const QString shared = fixture.path(QStringLiteral("shared/pos.sqlite3"));
        auto environment = fixture.environment();
        environment.configuredDatabasePath = shared;
        // Holds the attempt until release(), so that the status and the pages can be looked at
        // while it is under way. It has to be armed before the gate starts.
        fixture.latch->arm();

        OperationalDatabaseGate gate(environment);
        QSignalSpy finished(&gate, &OperationalDatabaseGate::attemptFinished);
        QSignalSpy statuses(&gate, &OperationalDatabaseGate::statusChanged);
        gate.show();
        gate.open(); // what the first frame starts anyway; a second open starts nothing
        QCOMPARE(gate.status(), OperationalDatabaseGate::Status::attemptRunning);
        QCOMPARE(gate.currentPage(), gate.loadingPage());
        QVERIFY(gate.loadingPage()->isVisible());
        // While an attempt is running, retry() starts nothing and returns false.
        QVERIFY(!gate.retry());

        // The attempt now goes on and fails, because no file is at the configured path yet.
        fixture.latch->release();
        QVERIFY(test::awaitAttempts(finished, 1));
        QCOMPARE(gate.status(), OperationalDatabaseGate::Status::failed);
        QCOMPARE(gate.currentPage(), gate.unavailablePage());

        // The retry is held: the unavailable page stays, with Retry disabled, and presses start
        // nothing more.
        fixture.latch->arm();
        QPushButton* retry = gate.unavailablePage()->retryButton();
        QTest::mouseClick(retry, Qt::LeftButton);
        QCOMPARE(gate.status(), OperationalDatabaseGate::Status::attemptRunning);
        QCOMPARE(gate.currentPage(), gate.unavailablePage());
        QVERIFY(gate.unavailablePage()->isVisible());
        QVERIFY(!gate.loadingPage()->isVisible());
        QVERIFY(gate.unavailablePage()->isBusy());
        QVERIFY(!retry->isEnabled());
        QTest::mouseClick(retry, Qt::LeftButton);
        // The disabled button swallows the click before it, so this direct call is what shows that
        // the gate itself refuses a second attempt.
        QVERIFY(!gate.retry());
        QCOMPARE(finished.count(), 1);

        // The file appears while the retry is still held. The retry finds it, so the latch has to
        // hold an attempt before it looks for the database.
        test::putOperationalDatabase(shared);
        fixture.latch->release();
        QVERIFY(test::awaitAttempts(finished, 2));
        QCOMPARE(gate.status(), OperationalDatabaseGate::Status::ready);
        QCOMPARE(gate.currentPage(), gate.readyContent());
        QCOMPARE(fixture.attempts->size(), std::size_t{2});
        // The first attempt adds only failed, with no attemptRunning of its own; the retry adds
        // attemptRunning and ready, which makes 3.
        QCOMPARE(statuses.count(), 3); // failed, attemptRunning, ready
    }

    // The file stays absent for both attempts, so the retry fails like the first one and must
    // leave the page ready for another try.
    void aFailedRetryShowsTheUnavailablePageAgainWithRetryEnabled()
    {
        GateFixture fixture;
        auto environment = fixture.environment();
        environment.configuredDatabasePath = fixture.path(QStringLiteral("absent.sqlite3"));
        OperationalDatabaseGate gate(environment);
        QSignalSpy finished(&gate, &OperationalDatabaseGate::attemptFinished);
        gate.show();
        QVERIFY(test::awaitAttempts(finished, 1));
        // True says that an attempt was started, which is possible here because the last one
        // failed.
        QVERIFY(gate.retry());
        QVERIFY(test::awaitAttempts(finished, 2));
        QCOMPARE(gate.status(), OperationalDatabaseGate::Status::failed);
        QCOMPARE(gate.currentPage(), gate.unavailablePage());
        QVERIFY(gate.unavailablePage()->retryButton()->isEnabled());
    }

    // ---- failures and what they leave open ----

    void failureAfterTheOperationalDatabaseClosesEverythingOpened_data()
    {
        QTest::addColumn<Fault>("fault");
        // Whether the attempt gets as far as making the HTTP clients before the fault stops it.
        QTest::addColumn<bool>("clientsMade");
        // The rows follow the order of an attempt: the address is checked first, then the CA file
        // is read, then the clients are made, and then come the stored key and the recovery file.
        QTest::newRow("ERP address not https") << Fault::insecureErpAddress << false;
        QTest::newRow("ERP address blank") << Fault::blankErpAddress << false;
        QTest::newRow("trusted CA file unreadable") << Fault::unreadableCaFile << false;
        QTest::newRow("secure storage unreadable") << Fault::secretStoreUnreadable << true;
        QTest::newRow("secure storage unwritable") << Fault::secretStoreUnwritable << true;
        QTest::newRow("recovery file cannot be opened") << Fault::recoveryFileUnopenable << true;
    }

    // One body for all rows: set up the fault, let the attempt fail, then check that whatever it
    // had opened by then is closed, and closed once.
    void failureAfterTheOperationalDatabaseClosesEverythingOpened()
    {
        QFETCH(Fault, fault);
        QFETCH(bool, clientsMade);
        GateFixture fixture;
        auto environment = fixture.environment();
        switch (fault) {
        case Fault::insecureErpAddress:
            // The fixture's address with another scheme, so the missing encryption is the one
            // thing to object to.
            environment.erpBaseUrl = QStringLiteral("http://127.0.0.1:9");
            break;
        case Fault::blankErpAddress:
            // Blanks instead of an empty string, which a bare check for emptiness would let
            // through.
            environment.erpBaseUrl = QStringLiteral("  ");
            break;
        case Fault::unreadableCaFile:
            // The file is read when the attempt calls this, not while the environment is being set
            // up, so the failure falls within the attempt.
            environment.trustedCaCertificates = [file = fixture.path(QStringLiteral("absent-ca.pem"))] {
                return loadTrustedCaFile(file);
            };
            break;
        case Fault::secretStoreUnreadable:
            fixture.secrets->setFailReads(true);
            break;
        case Fault::secretStoreUnwritable:
            // Reading still works and finds no key in the fresh store; the attempt then makes one
            // and fails on storing it.
            fixture.secrets->setFailWrites(true);
            break;
        case Fault::recoveryFileUnopenable:
            // A folder in the place of the file: the path exists, but SQLite cannot open it as a
            // database.
            QVERIFY(QDir().mkpath(fixture.recoveryDatabase()));
            break;
        }
        const int connectionsBefore = AppDatabase::openConnectionCount();

        OperationalDatabaseGate gate(environment);
        QSignalSpy finished(&gate, &OperationalDatabaseGate::attemptFinished);
        gate.show();
        QVERIFY(test::awaitAttempts(finished, 1));
        QCOMPARE(gate.status(), OperationalDatabaseGate::Status::failed);
        QCOMPARE(gate.currentPage(), gate.unavailablePage());
        // The gate owns nothing after the failure, so the handles are examined through the
        // fixture's record of the attempt instead.
        QVERIFY(gate.ownedHandles().isEmpty());

        QCOMPARE(fixture.attempts->size(), std::size_t{1});
        const test::AttemptRecord& attempt = fixture.attempts->back();
        QVERIFY(!attempt.succeeded);
        QVERIFY(!attempt.opened.recoveryDatabase);
        // The pointer is tested first: the database must have been opened before it can count as
        // closed again.
        QVERIFY2(attempt.opened.operationalDatabase && attempt.opened.operationalDatabase->isClosed(),
                 "the operational database was left open");
        QCOMPARE(test::descriptorsOpenOn(fixture.provisionedDatabase()), 0);
        QCOMPARE(AppDatabase::openConnectionCount(), connectionsBefore);
        QCOMPARE(test::descriptorsOpenOn(fixture.recoveryDatabase()), 0);
        // The address is refused before a session is made; with the other faults there is one, and
        // it must be closed.
        if (fault == Fault::insecureErpAddress || fault == Fault::blankErpAddress) {
            QVERIFY(!attempt.opened.deviceSession);
        } else {
            QVERIFY2(attempt.opened.deviceSession->isClosed(), "the session's invalidation channel was left open");
        }
        QCOMPARE(fixture.clients->plainMade, clientsMade ? 1 : 0);
        QCOMPARE(fixture.clients->erpMade, clientsMade ? 1 : 0);
        // Compared with the number made, so the check holds for rows with no clients as well as
        // for rows with one of each.
        QCOMPARE(fixture.clients->plainCloses, fixture.clients->plainMade);
        QCOMPARE(fixture.clients->erpCloses, fixture.clients->erpMade);
        if (clientsMade) QVERIFY2(refusesAsClosed(*attempt.opened.plainClient), "the plain client still sends");

        // Disposing the failed gate closes nothing twice.
        gate.dispose();
        QCOMPARE(fixture.clients->plainCloses, fixture.clients->plainMade);
        QCOMPARE(fixture.clients->erpCloses, fixture.clients->erpMade);
    }

    // Each row breaks the operational database in its own way; the expected outcome is the same,
    // so no further column is needed.
    void operationalDatabaseFailureOpensNothingElse_data()
    {
        QTest::addColumn<DatabaseFault>("fault");
        QTest::newRow("configured file missing") << DatabaseFault::configuredFileMissing;
        QTest::newRow("configured file not a database") << DatabaseFault::notADatabase;
        QTest::newRow("schema not supported") << DatabaseFault::unsupportedSchema;
        QTest::newRow("schema asset missing") << DatabaseFault::assetMissing;
        QTest::newRow("support folder cannot be made") << DatabaseFault::supportFolderUncreatable;
    }

    // Unlike the faults that come later in an attempt, these leave nothing to close: the record of
    // opened handles has to be empty.
    void operationalDatabaseFailureOpensNothingElse()
    {
        QFETCH(DatabaseFault, fault);
        GateFixture fixture;
        auto environment = fixture.environment();
        const QString shared = fixture.path(QStringLiteral("shared.sqlite3"));
        switch (fault) {
        case DatabaseFault::configuredFileMissing:
            // Nothing is put at this path, and a configured file is not created by the gate.
            environment.configuredDatabasePath = shared;
            break;
        case DatabaseFault::notADatabase: {
            // The case has its own block so that the file is closed, and its bytes written out,
            // before the gate opens it.
            QFile file(shared);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // An SQLite file starts with a fixed header text, so a run of the letter x is refused
            // as not being a database.
            file.write(QByteArray(8192, 'x'));
            environment.configuredDatabasePath = shared;
            break;
        }
        case DatabaseFault::unsupportedSchema: {
            auto connection =
                sqlite::Connection::open(shared.toStdString(), sqlite::OpenFlag::readWrite | sqlite::OpenFlag::create);
            // A valid SQLite file with one foreign table: it opens, and fails only when its schema
            // is checked.
            connection.execute("CREATE TABLE unrelated (id INTEGER PRIMARY KEY)");
            environment.configuredDatabasePath = shared;
            break;
        }
        case DatabaseFault::assetMissing:
            environment.assetLoader = [](const QString&) -> QByteArray {
                // The real loader is asked for a name that is not embedded, so the failure is the
                // loader's own and not one made up by the test.
                return OperationalDatabaseProvisioner::loadEmbeddedAsset(QStringLiteral("database/schema/absent"));
            };
            break;
        case DatabaseFault::supportFolderUncreatable: {
            // A plain file where the folder's parent should be.
            QFile blocker(fixture.path(QStringLiteral("support")));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
            break;
        }
        }
        const int connectionsBefore = AppDatabase::openConnectionCount();

        OperationalDatabaseGate gate(environment);
        QSignalSpy finished(&gate, &OperationalDatabaseGate::attemptFinished);
        gate.show();
        QVERIFY(test::awaitAttempts(finished, 1));
        QCOMPARE(gate.status(), OperationalDatabaseGate::Status::failed);
        QCOMPARE(gate.currentPage(), gate.unavailablePage());

        QCOMPARE(fixture.attempts->size(), std::size_t{1});
        // Not even a closed operational database is recorded here, because the attempt failed
        // before it had one to hand over.
        QVERIFY(fixture.attempts->back().opened.isEmpty());
        QCOMPARE(test::descriptorsOpenOn(shared), 0);
        QCOMPARE(test::descriptorsOpenOn(fixture.provisionedDatabase()), 0);
        // Nothing after the operational database was even begun.
        QCOMPARE(fixture.clients->plainMade, 0);
        QCOMPARE(fixture.clients->erpMade, 0);
        // No read of the secret store shows that the attempt stopped before it came to the
        // recovery key.
        QCOMPARE(fixture.secrets->readCount(), 0);
        QCOMPARE(fixture.secrets->writeCount(), 0);
        QCOMPARE(AppDatabase::openConnectionCount(), connectionsBefore);
        QVERIFY(!QFile::exists(fixture.recoveryDatabase()));
    }

    // ---- leaving the screen ----

    void disposeClosesEveryOwnedHandleOnce()
    {
        GateFixture fixture;
        const int connectionsBefore = AppDatabase::openConnectionCount();
        OperationalDatabaseGate gate(fixture.environment());
        QSignalSpy finished(&gate, &OperationalDatabaseGate::attemptFinished);
        gate.show();
        QVERIFY(test::awaitAttempts(finished, 1));
        // A copy, which keeps the shared handles alive so that they can be examined after
        // dispose().
        const OperationalResources resources = *gate.resources();

        gate.dispose();
        QVERIFY(gate.isDisposed());
        QVERIFY(resources.operationalDatabase->isClosed());
        QVERIFY(resources.recoveryDatabase->isClosed());
        QVERIFY(resources.deviceSession->isClosed());
        QCOMPARE(fixture.clients->plainCloses, 1);
        QCOMPARE(fixture.clients->erpCloses, 1);
        // The disposed gate still holds its handles, merely closed; after a failed attempt
        // ownedHandles() is empty.
        QVERIFY(refusesAsClosed(*gate.ownedHandles().plainClient));
        QCOMPARE(AppDatabase::openConnectionCount(), connectionsBefore);
        QCOMPARE(test::descriptorsOpenOn(fixture.provisionedDatabase()), 0);
        // Borrowers now meet closed handles, not freed ones.
        QVERIFY_THROWS_EXCEPTION(std::exception, resources.operationalDatabase->connection());

        // Disposing again must be harmless: the counts stay at 1, so no client is closed a second
        // time.
        gate.dispose();
        QCOMPARE(fixture.clients->plainCloses, 1);
        QCOMPARE(fixture.clients->erpCloses, 1);
    }

    // The gate goes away while the latch holds its attempt. The attempt still runs on afterwards,
    // and has to close by itself what it opens, since no gate is left to take it over.
    void aGateDestroyedDuringItsAttemptLeavesNothingOpen()
    {
        GateFixture fixture;
        const int connectionsBefore = AppDatabase::openConnectionCount();
        fixture.latch->arm();
        // Held by pointer so that the gate can be destroyed in the middle of the test, ahead of
        // the fixture.
        auto gate = std::make_unique<OperationalDatabaseGate>(fixture.environment());
        gate->open();
        QCOMPARE(gate->status(), OperationalDatabaseGate::Status::attemptRunning);
        gate.reset();

        fixture.latch->release();
        // The gate's signal went with the gate, so the wait is on the fixture's record of the
        // attempt.
        QTRY_COMPARE(fixture.attempts->size(), std::size_t{1});
        const test::AttemptRecord& attempt = fixture.attempts->back();
        // All three handles below were opened, yet the attempt counts as failed because it could
        // not be handed to a gate.
        QVERIFY(!attempt.succeeded);
        QVERIFY(attempt.opened.operationalDatabase->isClosed());
        QVERIFY(attempt.opened.recoveryDatabase->isClosed());
        QVERIFY(attempt.opened.deviceSession->isClosed());
        QCOMPARE(fixture.clients->plainCloses, 1);
        QCOMPARE(fixture.clients->erpCloses, 1);
        QCOMPARE(AppDatabase::openConnectionCount(), connectionsBefore);
        QCOMPARE(test::descriptorsOpenOn(fixture.provisionedDatabase()), 0);
        QCOMPARE(test::descriptorsOpenOn(fixture.recoveryDatabase()), 0);
    }

    // A gate holds one set of resources for its lifetime. A further set is opened in full, refused
    // and closed again, without touching the first.
    void aSecondSetOfResourcesIsRefused()
    {
        GateFixture fixture;
        OperationalDatabaseGate gate(fixture.environment());
        QSignalSpy finished(&gate, &OperationalDatabaseGate::attemptFinished);
        gate.show();
        QVERIFY(test::awaitAttempts(finished, 1));
        // Copied before the second call, to compare with what the gate owns afterwards.
        const OperationalGateHandles owned = gate.ownedHandles();

        // Called directly, because retry() refuses once the gate is ready and would not get this
        // far.
        QVERIFY_THROWS_EXCEPTION(OperationalGateResourcesHeldException, test::await(gate.createResources()));
        const test::AttemptRecord& second = fixture.attempts->back();
        QVERIFY(!second.succeeded);
        // A different object from the gate's, so closing it leaves the database in use open.
        QVERIFY(second.opened.operationalDatabase != owned.operationalDatabase);
        QVERIFY(second.opened.operationalDatabase->isClosed());
        QVERIFY(second.opened.recoveryDatabase->isClosed());
        // The gate's own set is untouched.
        QCOMPARE(gate.ownedHandles().operationalDatabase, owned.operationalDatabase);
        QVERIFY(!owned.operationalDatabase->isClosed());
        QVERIFY(owned.recoveryDatabase->isConnected());
        QCOMPARE(gate.status(), OperationalDatabaseGate::Status::ready);
    }
};

QTEST_MAIN(TestOperationalDatabaseGate)
#include "tst_operational_database_gate.moc"
