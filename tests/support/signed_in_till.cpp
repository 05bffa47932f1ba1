/*
 * Takes a till from nothing to a signed-in dashboard against a simulated ERP, and can start it
 * again over the same files. listen() comes first, then open(), which creates the environment that
 * show() builds the application on; restart() needs that environment and the cashier open() signed
 * in. Each step runs its checks in a lambda and then reports the state of the whole test.
 */
#include "support/signed_in_till.h"

#include "app/app_wiring.h"
#include "app/gate/provisioned_terminal.h"
#include "core/database/operational/operational_database.h"
#include "features/access/view/local_employee_login_page.h"
#include "features/dashboard/view/dashboard_page.h"
#include "features/sync/application/sync_controller.h"
#include "support/await.h"
#include "support/cups_pdf_queue.h"
#include "support/keyboard.h"

#include "erp-sim/demo_catalogue.h"

#include <QLineEdit>
#include <QtTest>

namespace valtora::test {

void startMoneyEndToEndServices(std::unique_ptr<CardTerminalSim>& terminalSim)
{
    if (cupsPdfQueueMissing())
        QFAIL("No CUPS PDF queue \"ValtoraPDF\": run scripts/start-cups-pdf, or the tests through scripts/test.");
    // Set for the whole process, so it has to come before the application is created and is unset
    // again at the end.
    qputenv("VALTORA_LANGUAGE", "en");
    terminalSim = std::make_unique<CardTerminalSim>();
    QVERIFY2(terminalSim->listen(0), "card-terminal-sim could not listen on 127.0.0.1");
}

void stopMoneyEndToEndServices(std::unique_ptr<CardTerminalSim>& terminalSim)
{
    terminalSim.reset();
    qunsetenv("VALTORA_LANGUAGE");
}

bool SignedInTill::listen(quint16 cardTerminalPort)
{
    // QtTest's checks return from a function without a value.
    [&] {
        QVERIFY(erp.listen(0));
        erpsim::DemoCatalogueOptions options;
        // The port goes into the seeded data, so the card terminal must already be listening when
        // this runs.
        options.cardTerminalPort = cardTerminalPort;
        erpsim::seedDemoCatalogue(erp.sync(), options);
    }();
    return !QTest::currentTestFailed();
}

bool SignedInTill::show()
{
    [&] {
        app = std::make_unique<SqlitePosApp>(*environment_);
        app->resize(1280, 800);
        app->show();
        QVERIFY(QTest::qWaitForWindowActive(app.get()));
    }();
    return !QTest::currentTestFailed();
}

bool SignedInTill::restart()
{
    // Cleared before the application goes, so that a restart that fails early leaves null here and
    // not pointers into the old application.
    dashboard = nullptr;
    wiring = nullptr;
    // show() constructs the new application before its assignment would destroy an old one;
    // without this reset both would be open on the same files for a moment.
    app.reset();
    if (!show()) return false;
    [&] {
        constexpr int erpTimeoutMs = 30000;
        LocalEmployeeLoginPage* login = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((login = shownPage<LocalEmployeeLoginPage>(*app)) != nullptr, erpTimeoutMs);
        // The keys go to whatever has the focus, so typing must wait until the login name field
        // has it.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(login->loginNameField()));
        type(*app, QStringLiteral("thandi"));
        press(*app, Qt::Key_Tab);
        type(*app, QStringLiteral("thandi2026"));
        press(*app, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT((dashboard = shownPage<DashboardPage>(*app)) != nullptr, erpTimeoutMs);
        wiring = app->gate()->wiring();
        QVERIFY(wiring);
    }();
    return !QTest::currentTestFailed();
}

bool SignedInTill::open()
{
    // Must come before show(), which dereferences the environment.
    environment_ = provisionedTerminal(fixture, fixture.path(QStringLiteral("shared/pos.sqlite3")), erp);
    if (!show()) return false;

    // Rosebank terminal 1 (card terminal, returns, lay-bys and debtors on), signed in as the cashier.
    registerAndSignIn(*app, 1, 1, QStringLiteral("thandi"), QStringLiteral("thandi2026"), dashboard);
    // The sign-in hands its result back through `dashboard`; null means it never got there.
    if (!dashboard) return false;
    [&] {
        wiring = app->gate()->wiring();
        QVERIFY(wiring);
        // The first synchronisation has to end before another is asked for, so that the second is
        // a full run of its own.
        QVERIFY(awaitFirstSynchronization(wiring->syncController()));
        await(wiring->syncController().synchronize());
    }();
    return !QTest::currentTestFailed();
}

sqlite::Connection& SignedInTill::database() const
{
    // Belongs to the running application: a reference taken before restart() must not be used
    // after it.
    return wiring->resources().operationalDatabase->connection();
}

void SignedInTill::printSlipsToCupsPdfQueue()
{
    // Branch 1 and terminal 1 are the pair open() registers; the change is made in the local
    // database only.
    database().execute("UPDATE branch_terminal SET slip_printer = ? WHERE branch_id = 1 AND terminal_no = 1",
                       {sqlite::Value(cupsPdfQueue.toStdString())});
}

} // namespace valtora::test
