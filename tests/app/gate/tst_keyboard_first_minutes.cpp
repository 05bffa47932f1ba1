// A new user's first minutes with the keyboard alone, on the real application: the root view with
// the start-up gate and the real wiring over a fresh operational database holding a provisioned
// device, against erp-sim with the demo catalogue. From start-up: registration, a refused sign-in
// corrected by typing (the password never shown), the sign-in, then every navigation section opened
// with Enter. Every key goes through the window to whatever has the focus.

#include "gate_fixture.h"
#include "provisioned_terminal.h"
#include "support/keyboard.h"

#include "app/sqlite_pos_app.h"
#include "core/database/sqlite.h"
#include "features/access/view/local_employee_login_page.h"
#include "features/access/view/terminal_registration_page.h"
#include "features/dashboard/view/dashboard_navigation.h"
#include "features/dashboard/view/dashboard_page.h"
#include "features/dashboard/view/hover_navigation_rail.h"
#include "features/dashboard/view/navigation_pane.h"

#include "erp-sim/demo_catalogue.h"
#include "erp-sim/erp_simulator.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QtTest>

#include <memory>

using namespace valtora;
using namespace valtora::erpsim;
using valtora::test::shownPage;

namespace {

constexpr int erpTimeoutMs = 30000;

} // namespace

class TestKeyboardFirstMinutes : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qputenv("VALTORA_LANGUAGE", "en");
        erp_ = std::make_unique<ErpSimulator>();
        QVERIFY(erp_->listen(0));
        seedDemoCatalogue(erp_->sync());

        fixture_ = std::make_unique<test::GateFixture>();
        const QString database = fixture_->path(QStringLiteral("shared/pos.sqlite3"));
        environment_ = test::provisionedTerminal(*fixture_, database, *erp_);
    }

    void cleanupTestCase()
    {
        fixture_.reset();
        erp_.reset();
        qunsetenv("VALTORA_LANGUAGE");
    }

    void fromStartUpToEverySectionWithKeysAlone()
    {
        SqlitePosApp app(environment_);
        app.show();
        QVERIFY(QTest::qWaitForWindowActive(&app));

        // Registration: typing starts in the branch id; Tab, the terminal number; Enter registers.
        TerminalRegistrationPage* registration = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((registration = shownPage<TerminalRegistrationPage>(app)) != nullptr, erpTimeoutMs);
        QTRY_COMPARE(QApplication::focusWidget(), registration->branchIdField());
        test::type(app, QStringLiteral("1"));
        test::press(app, Qt::Key_Tab);
        test::type(app, QStringLiteral("1"));
        test::press(app, Qt::Key_Return);

        // Sign-in: a wrong password first.
        LocalEmployeeLoginPage* login = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((login = shownPage<LocalEmployeeLoginPage>(app)) != nullptr, erpTimeoutMs);
        QPointer<LocalEmployeeLoginPage> signIn = login;
        QTRY_COMPARE(QApplication::focusWidget(), login->loginNameField());
        test::type(app, QStringLiteral("thandi"));
        test::press(app, Qt::Key_Tab);
        test::type(app, QStringLiteral("wrong"));
        test::press(app, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(login->state().failure == LocalAccessFailure::invalidCredentials, erpTimeoutMs);
        // The focus is back in the password, its text selected: typing replaces it, hidden.
        QCOMPARE(QApplication::focusWidget(), login->passwordField());
        test::type(app, QStringLiteral("thandi2026"));
        QCOMPARE(login->passwordField()->text(), QStringLiteral("thandi2026"));
        QCOMPARE(login->loginNameField()->text(), QStringLiteral("thandi"));
        QVERIFY(login->isPasswordHidden());
        QCOMPARE(login->passwordField()->echoMode(), QLineEdit::Password);
        test::press(app, Qt::Key_Return);

        // The dashboard: every section of the rail opens with Enter on its entry.
        DashboardPage* dashboard = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dashboard = shownPage<DashboardPage>(app)) != nullptr, erpTimeoutMs);
        QTRY_VERIFY(signIn.isNull() || !signIn->isVisible());
        const QList<NavigationItem*> entries = dashboard->navigation()->rail()->pane()->findChildren<NavigationItem*>();
        QCOMPARE(entries.size(), 16); // Rosebank's first terminal offers every section
        // The terminal's window kept the keyboard through the sign-in.
        QVERIFY(app.isActiveWindow());
        for (NavigationItem* entry : entries) {
            const QByteArray name = entry->objectName().toUtf8();
            QTRY_VERIFY2(entry->isVisible(), name);
            entry->setFocus(Qt::TabFocusReason);
            QVERIFY2(QApplication::focusWidget() == entry,
                     name + " not focused; the focus is on " +
                         (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toUtf8() : "nothing"));
            test::press(app, Qt::Key_Return);
            QTRY_VERIFY2(dashboard->state().selectedSection == entry->section(), name + " did not open");
            QTRY_VERIFY(entry->isSelected());
        }
    }

private:
    std::unique_ptr<ErpSimulator> erp_;
    std::unique_ptr<test::GateFixture> fixture_;
    OperationalDatabaseGateEnvironment environment_;
};

QTEST_MAIN(TestKeyboardFirstMinutes)
#include "tst_keyboard_first_minutes.moc"
