// The resources a successful start-up attempt yields, against erp-sim over real TLS on loopback:
// the shared ERP client reaches the ERP through the gate's own device session, session service
// and config row.

#include "gate_fixture.h"
#include "support/await.h"

#include "app/operational_database_gate.h"
#include "core/api/api_error.h"
#include "ui/theme/company_theme.h"

#include "erp-sim/erp_sim_routes.h"
#include "erp-sim/erp_simulator.h"

#include <QApplication>
#include <QSignalSpy>
#include <QtTest>

using namespace valtora;
using erpsim::ErpSimulator;
using erpsim::Method;

namespace {

const QString refreshToken = QStringLiteral("rt-device-0001-secret");

// A gate that reached ready over an operational database with a registered config row, with the
// ERP address and certificate authority of the simulator.
struct ReadyGate {
    ErpSimulator erp;
    test::GateFixture fixture;
    std::unique_ptr<OperationalDatabaseGate> gate;

    ReadyGate()
    {
        if (!erp.listen(0)) throw std::runtime_error("erp-sim did not listen");
        erp.state().addDevice(refreshToken, erpsim::ErpSimTenant{QStringLiteral("tenant_db"),
                                                                 QStringLiteral("db.tenant.internal"), 5432});
        const QString shared = fixture.path(QStringLiteral("shared/pos.sqlite3"));
        test::putOperationalDatabase(shared);
        test::insertConfigRow(shared, 3, 2);
        auto environment = fixture.environment();
        environment.configuredDatabasePath = shared;
        environment.erpBaseUrl = erp.baseUrl().toString();
        environment.trustedCaCertificates = [ca = erp.caCertificate()] { return QList<QSslCertificate>{ca}; };
        gate = std::make_unique<OperationalDatabaseGate>(environment);
        QSignalSpy finished(gate.get(), &OperationalDatabaseGate::attemptFinished);
        gate->open();
        if (!test::awaitAttempts(finished, 1) || gate->status() != OperationalDatabaseGate::Status::ready) {
            throw std::runtime_error("the gate did not reach ready");
        }
    }

    const OperationalResources& resources() const { return *gate->resources(); }
};

} // namespace

class TestGateErpWire : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { applyCompanyTheme(*qApp, buildCompanyTheme()); }

    void theSharedClientRefreshesThroughTheGatesSessionAndSendsTheTenant()
    {
        ReadyGate ready;
        const OperationalResources& resources = ready.resources();
        QVERIFY(!resources.deviceSession->currentAccessToken());

        const HttpResponse response =
            test::await(resources.erpApiClient->client().send(HttpRequest::get(erpsim::routes::ping)));
        QCOMPARE(response.statusCode, 200);

        // Refused without a token, one refresh through the plain client, resent with the new token.
        const auto pings = ready.erp.journal().entries(Method::Get, erpsim::routes::ping);
        QCOMPARE(pings.size(), 2);
        QVERIFY(!pings.at(0).authorizationPresent);
        QCOMPARE(pings.at(1).accessTokenId, 1);
        for (const auto& ping : pings) {
            QCOMPARE(ping.header("X-Tenant-Database-Name"), QByteArray("tenant_db"));
            QCOMPARE(ping.header("X-Tenant-Database-Host"), QByteArray("db.tenant.internal"));
            QCOMPARE(ping.header("X-Tenant-Database-Port"), QByteArray("5432"));
        }
        const auto refreshes = ready.erp.journal().entries(Method::Post, erpsim::routes::sessionRefresh);
        QCOMPARE(refreshes.size(), 1);
        QVERIFY(!refreshes.front().authorizationPresent);
        QVERIFY(!refreshes.front().hasHeader("X-Tenant-Database-Name"));
        // The gate's own session holds the token the ERP issued.
        QVERIFY(resources.deviceSession->currentAccessToken().has_value());

        // The session service is the one the client refreshes through: a token it already holds is
        // used without another refresh.
        test::await(resources.sessionService->ensureAccessToken());
        QCOMPARE(ready.erp.journal().count(Method::Post, erpsim::routes::sessionRefresh), 1);
    }

    void aRefusedDeviceInvalidatesTheGatesSession()
    {
        ReadyGate ready;
        const OperationalResources& resources = ready.resources();
        ready.erp.state().revokeRefreshToken(refreshToken);
        QSignalSpy invalidated(resources.deviceSession.get(), &NativeAppSession::invalidated);

        bool refused = false;
        try {
            test::await(resources.erpApiClient->client().send(HttpRequest::get(erpsim::routes::ping)));
        } catch (const HttpFailure& failure) {
            refused = failure.statusCode() == 401;
        }
        QVERIFY(refused);
        QCOMPARE(invalidated.count(), 1);
        QVERIFY(!resources.deviceSession->currentAccessToken());
    }
};

QTEST_MAIN(TestGateErpWire)
#include "tst_gate_erp_wire.moc"
