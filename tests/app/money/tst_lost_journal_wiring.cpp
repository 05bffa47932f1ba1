// The lost money journal through the real wiring: a terminal whose recovery database is gone while
// its key stays in the keyring starts with a new journal that says so, and so does one that lost
// the database, its key or both after a start made its journal (the operational database remembers
// which journal it was). The signed-in dashboard shows
// the notice naming the card terminal's own journal, refuses sign-out and the money sections, and
// only a supervisor's code (Pieter reconciles shifts) lets the till go on; the acknowledgement is
// kept with who gave it. erp-sim with the demo catalogue over TLS; required, never skipped.

#include "app/gate/provisioned_terminal.h"
#include "support/await.h"

#include "app/app_wiring.h"
#include "app/sqlite_pos_app.h"
#include "core/database/recovery/app_database.h"
#include "features/access/application/local_access_controller.h"
#include "features/dashboard/view/dashboard_page.h"
#include "features/sync/application/sync_engine.h"
#include "support/doubles/memory_secret_store.h"
#include "ui/dialogs/supervisor_code_dialog.h"
#include "ui/widgets/company_top_bar.h"

#include "erp-sim/demo_catalogue.h"
#include "erp-sim/erp_simulator.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include <memory>

using namespace valtora;
using namespace valtora::erpsim;

class TestLostJournalWiring : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qputenv("VALTORA_LANGUAGE", "en");
        erp_ = std::make_unique<ErpSimulator>();
        QVERIFY(erp_->listen(0));
        seedDemoCatalogue(erp_->sync());
    }

    void cleanupTestCase()
    {
        SupervisorCodeDialog::clearNextAnswer();
        erp_.reset();
        qunsetenv("VALTORA_LANGUAGE");
    }

    void aLostJournalHoldsTheSignedInTillUntilASupervisorAcknowledgesIt()
    {
        test::GateFixture fixture;
        const auto environment =
            test::provisionedTerminal(fixture, fixture.path(QStringLiteral("shared/pos.sqlite3")), *erp_);
        // The key of a journal this terminal kept before; its file is not there.
        fixture.secrets->put(QStringLiteral("valtora_pos.sales_recovery.database_key"),
                             QStringLiteral("00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff"));

        SqlitePosApp app(environment);
        DashboardPage* dashboard = signIn(app);
        QVERIFY(dashboard);
        auto* wiring = app.gate()->wiring();
        QVERIFY(wiring);
        // The supervisors' codes come down with the first synchronisation.
        const TerminalRegistration terminal = *wiring->accessController().state().terminal;
        test::await(wiring->syncEngine().synchronize(
            wiring->resources().syncStore->device().prepareIdentity(terminal.branchId, terminal.id)));

        auto* notice = dashboard->findChild<QWidget*>(QStringLiteral("lost_journal_notice"));
        QVERIFY(notice && notice->isVisible());
        auto* signOut = dashboard->topBar()->findChild<QPushButton*>(QStringLiteral("app_top_bar_sign_out"));
        QVERIFY(signOut && !signOut->isEnabled());
        for (const DashboardSection section :
             {DashboardSection::pointOfSale, DashboardSection::returns, DashboardSection::shiftManagement}) {
            dashboard->select(section);
            QCOMPARE(dashboard->state().selectedSection, DashboardSection::dashboard);
        }

        SupervisorCodeDialog::setNextAnswer(QStringLiteral("4826"));
        auto* acknowledge = dashboard->findChild<QPushButton*>(QStringLiteral("lost_journal_acknowledge"));
        QVERIFY(acknowledge && acknowledge->isVisible());
        QTest::mouseClick(acknowledge, Qt::LeftButton);
        auto* error = dashboard->findChild<QLabel*>(QStringLiteral("lost_journal_error"));
        QTRY_VERIFY2(!notice->isVisible(), qPrintable(error ? error->text() : QString()));
        QVERIFY(signOut->isEnabled());
        dashboard->select(DashboardSection::returns);
        QCOMPARE(dashboard->state().selectedSection, DashboardSection::returns);

        const auto rows = test::await(wiring->resources().recoveryDatabase->query(
            "SELECT acknowledged_by, acknowledged_at_utc_ms FROM journal_loss_entries"));
        QCOMPARE(rows.size(), std::size_t(1));
        QCOMPARE(rows.front().at(0).toText(), std::optional<std::string>("pieter"));
        QVERIFY(rows.front().at(1).isInteger());
    }

    // Whichever of the recovery database and its key went after a first start made the journal,
    // the operational database remembers it: the next start shows the notice and holds sign-out.
    // Both gone together is what used to pass for a first start.
    void aJournalLostAfterAStartHoldsTheTill_data()
    {
        QTest::addColumn<bool>("loseDatabase");
        QTest::addColumn<bool>("loseKey");
        QTest::newRow("database and key") << true << true;
        QTest::newRow("database alone") << true << false;
        QTest::newRow("key alone") << false << true;
    }

    void aJournalLostAfterAStartHoldsTheTill()
    {
        QFETCH(bool, loseDatabase);
        QFETCH(bool, loseKey);
        test::GateFixture fixture;
        const auto environment =
            test::provisionedTerminal(fixture, fixture.path(QStringLiteral("shared/pos.sqlite3")), *erp_);
        {
            SqlitePosApp first(environment);
            first.show();
            QTRY_VERIFY(first.gate()->wiring());
            QVERIFY(!journalRecorded(*first.gate()->wiring()).isEmpty());
        }
        QTest::qWait(50); // the closes the gate started on its way out
        if (loseDatabase) {
            for (const char* suffix : {"", "-wal", "-shm", "-journal"})
                QFile::remove(fixture.recoveryDatabase() + QLatin1String(suffix));
        }
        if (loseKey) fixture.secrets->remove(keyEntry);

        SqlitePosApp app(environment);
        DashboardPage* dashboard = signIn(app);
        QVERIFY(dashboard);
        auto* notice = dashboard->findChild<QWidget*>(QStringLiteral("lost_journal_notice"));
        QVERIFY(notice && notice->isVisible());
        auto* signOut = dashboard->topBar()->findChild<QPushButton*>(QStringLiteral("app_top_bar_sign_out"));
        QVERIFY(signOut && !signOut->isEnabled());
        dashboard->select(DashboardSection::returns);
        QCOMPARE(dashboard->state().selectedSection, DashboardSection::dashboard);
        // The new journal is the one recorded now; the lost one stays recorded as lost in it.
        AppWiring* wiring = app.gate()->wiring();
        QCOMPARE(journalRecorded(*wiring), journalHeld(*wiring));
        const auto losses = test::await(wiring->resources().recoveryDatabase->query(
            "SELECT count(*) FROM journal_loss_entries WHERE acknowledged_at_utc_ms IS NULL"));
        QCOMPARE(losses.front().at(0).integer(), std::int64_t(1));
    }

    // A first start is no lost journal: nothing holds the till, and the journal it made is recorded.
    void aFirstStartHoldsNothingAndRecordsItsJournal()
    {
        test::GateFixture fixture;
        const auto environment =
            test::provisionedTerminal(fixture, fixture.path(QStringLiteral("shared/pos.sqlite3")), *erp_);
        SqlitePosApp app(environment);
        DashboardPage* dashboard = signIn(app);
        QVERIFY(dashboard);
        auto* notice = dashboard->findChild<QWidget*>(QStringLiteral("lost_journal_notice"));
        QVERIFY(!notice || !notice->isVisible());
        auto* signOut = dashboard->topBar()->findChild<QPushButton*>(QStringLiteral("app_top_bar_sign_out"));
        QTRY_VERIFY(signOut && signOut->isEnabled());
        AppWiring* wiring = app.gate()->wiring();
        QVERIFY(!journalHeld(*wiring).isEmpty());
        QCOMPARE(journalRecorded(*wiring), journalHeld(*wiring));
    }

private:
    // Shows the application and signs the cashier in at Rosebank terminal 1: the dashboard, or null
    // when a check failed.
    static DashboardPage* signIn(SqlitePosApp& app)
    {
        app.resize(1280, 800);
        app.show();
        if (!QTest::qWaitForWindowActive(&app)) return nullptr;
        DashboardPage* dashboard = nullptr;
        test::registerAndSignIn(app, 1, 1, QStringLiteral("thandi"), QStringLiteral("thandi2026"), dashboard);
        return dashboard;
    }

    // The journal the operational database records, and the one the recovery database holds.
    static QString journalRecorded(AppWiring& wiring)
    {
        const auto rows = wiring.resources().operationalDatabase->connection().query(
            "SELECT journal_id FROM money_journal WHERE id = 1");
        return rows.empty() ? QString() : QString::fromStdString(rows.front().at(0).text());
    }
    static QString journalHeld(AppWiring& wiring)
    {
        const auto rows =
            test::await(wiring.resources().recoveryDatabase->query("SELECT journal_id FROM journal_identity_entries"));
        return rows.size() == 1 ? QString::fromStdString(rows.front().at(0).text()) : QString();
    }

    const QString keyEntry = QStringLiteral("valtora_pos.sales_recovery.database_key");
    std::unique_ptr<ErpSimulator> erp_;
};

QTEST_MAIN(TestLostJournalWiring)
#include "tst_lost_journal_wiring.moc"
