// The lost money journal through the real wiring: a terminal whose recovery database is gone while
// its key stays in the keyring starts with a new journal that says so. The signed-in dashboard shows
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
        app.resize(1280, 800);
        app.show();
        QVERIFY(QTest::qWaitForWindowActive(&app));
        DashboardPage* dashboard = nullptr;
        test::registerAndSignIn(app, 1, 1, QStringLiteral("thandi"), QStringLiteral("thandi2026"), dashboard);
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

private:
    std::unique_ptr<ErpSimulator> erp_;
};

QTEST_MAIN(TestLostJournalWiring)
#include "tst_lost_journal_wiring.moc"
