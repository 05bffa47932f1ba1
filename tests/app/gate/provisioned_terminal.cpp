#include "app/gate/provisioned_terminal.h"

#include "app/local_access_providers.h"
#include "app/operational_database_gate.h"
#include "core/database/operational/operational_database.h"
#include "core/database/sqlite.h"
#include "features/access/application/local_access_controller.h"
#include "features/access/view/local_employee_login_page.h"
#include "features/access/view/terminal_registration_page.h"
#include "features/dashboard/view/dashboard_page.h"
#include "support/keyboard.h"

#include "erp-sim/demo_catalogue.h"
#include "erp-sim/erp_simulator.h"

#include <QList>
#include <QSignalSpy>
#include <QLineEdit>
#include <QSslCertificate>
#include <QtTest>

namespace valtora::test {

namespace {

// The checks of openGate and openGateUpToRegistration; QtTest's checks return from a function
// without a value.
void openAndCheck(OperationalDatabaseGate& gate, LocalAccessProviders*& providers, bool upToRegistration)
{
    QSignalSpy finished(&gate, &OperationalDatabaseGate::attemptFinished);
    gate.open();
    QVERIFY(awaitAttempts(finished, 1));
    QCOMPARE(gate.status(), OperationalDatabaseGate::Status::ready);
    providers = qobject_cast<LocalAccessProviders*>(gate.readyContent());
    QVERIFY(providers);
    if (!upToRegistration) return;
    QTRY_VERIFY_WITH_TIMEOUT(providers->accessController().state().stage == LocalAccessStage::terminalRegistration,
                             30000);
}

} // namespace

OperationalDatabaseGateEnvironment provisionedTerminal(const GateFixture& fixture, const QString& databasePath,
                                                       erpsim::ErpSimulator& erp)
{
    const erpsim::DemoDeviceProvisioning device = erpsim::provisionDemoDevice(erp.state());
    putOperationalDatabase(databasePath);
    {
        auto connection = sqlite::Connection::open(databasePath.toStdString(), sqlite::OpenFlag::readWrite);
        connection.execute("INSERT INTO config (id, company_id, refresh_token, device_id, db_name, db_host, db_port) "
                           "VALUES (1, ?, ?, ?, ?, ?, ?)",
                           {sqlite::Value(device.companyId), sqlite::Value(device.refreshToken.toStdString()),
                            sqlite::Value(device.deviceId.toStdString()),
                            sqlite::Value(device.tenant.databaseName.toStdString()),
                            sqlite::Value(device.tenant.databaseHost.toStdString()),
                            sqlite::Value(qint64(device.tenant.databasePort))});
    }
    OperationalDatabaseGateEnvironment environment = fixture.environment();
    environment.configuredDatabasePath = databasePath;
    environment.erpBaseUrl = erp.baseUrl().toString();
    environment.trustedCaCertificates = [ca = erp.caCertificate()] { return QList<QSslCertificate>{ca}; };
    return environment;
}

bool openGate(OperationalDatabaseGate& gate, LocalAccessProviders*& providers)
{
    openAndCheck(gate, providers, false);
    return !QTest::currentTestFailed();
}

bool openGateUpToRegistration(OperationalDatabaseGate& gate, LocalAccessProviders*& providers)
{
    openAndCheck(gate, providers, true);
    return !QTest::currentTestFailed();
}

sqlite::Value firstValue(const OperationalDatabaseGate& gate, std::string_view sql, const sqlite::Params& params)
{
    const auto rows = gate.resources()->operationalDatabase->connection().query(sql, params);
    if (rows.empty()) return sqlite::Value();
    return rows.front().values().front();
}

void registerAndSignIn(QWidget& app, int branch, int terminal, const QString& loginName, const QString& password,
                       DashboardPage*& dashboard)
{
    constexpr int erpTimeoutMs = 30000;
    dashboard = nullptr;
    TerminalRegistrationPage* registration = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((registration = shownPage<TerminalRegistrationPage>(app)) != nullptr, erpTimeoutMs);
    QTRY_COMPARE(QApplication::focusWidget(), registration->branchIdField());
    type(app, QString::number(branch));
    press(app, Qt::Key_Tab);
    type(app, QString::number(terminal));
    press(app, Qt::Key_Return);
    LocalEmployeeLoginPage* login = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((login = shownPage<LocalEmployeeLoginPage>(app)) != nullptr, erpTimeoutMs);
    QTRY_COMPARE(QApplication::focusWidget(), login->loginNameField());
    type(app, loginName);
    press(app, Qt::Key_Tab);
    type(app, password);
    press(app, Qt::Key_Return);
    DashboardPage* shown = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((shown = shownPage<DashboardPage>(app)) != nullptr, erpTimeoutMs);
    dashboard = shown;
}

} // namespace valtora::test
