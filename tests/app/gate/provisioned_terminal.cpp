#include "app/gate/provisioned_terminal.h"

#include "core/database/sqlite.h"

#include "erp-sim/demo_catalogue.h"
#include "erp-sim/erp_simulator.h"

#include <QList>
#include <QSslCertificate>

namespace valtora::test {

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

} // namespace valtora::test
