// The gate with the terminal's own secret store on a real Secret Service: start it with
// scripts/with-test-services.

#include "gate_fixture.h"
#include "support/await.h"

#include "app/operational_database_gate.h"
#include "core/database/recovery/app_database.h"
#include "core/storage/platform_secret_store.h"
#include "ui/theme/company_theme.h"

#include <QApplication>
#include <QDir>
#include <QSignalSpy>
#include <QUuid>
#include <QtTest>

using namespace valtora;

// Starts the gate twice on the same folder and the same container of the platform store; the
// second start has to open the recovery database with the key the first one made.
class TestGatePlatformSecretStore : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Without a bus this fails instead of skipping, and QtTest runs no test function after a
        // failed initTestCase.
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
            QFAIL("No session bus: run the test through scripts/with-test-services.");
        }
        applyCompanyTheme(*qApp, buildCompanyTheme());
    }

    void keyIsMadeInThePlatformStoreAndReusedAtTheNextStart()
    {
        test::GateFixture fixture;
        // A container of its own, so that runs side by side on one keyring never meet.
        const QString container =
            QStringLiteral("valtora_pos.gate_test.") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        auto environment = fixture.environment();
        // Each call makes a new store object, so the two starts share nothing but the container's
        // name: a key found at the second start came from the platform store.
        environment.secretStore = [container]() -> std::shared_ptr<SecretStore> {
            return std::make_shared<PlatformSecretStore>(container);
        };
        const int connectionsBefore = AppDatabase::openConnectionCount();
        const QString entry = QStringLiteral("valtora_pos.sales_recovery.database_key");

        QString key;
        {
            // The block destroys the first gate before the second one opens the same files.
            OperationalDatabaseGate gate(environment);
            QSignalSpy finished(&gate, &OperationalDatabaseGate::attemptFinished);
            gate.show();
            QVERIFY(test::awaitAttempts(finished, 1));
            QCOMPARE(gate.status(), OperationalDatabaseGate::Status::ready);
            // Read through a separate store object, so the value comes from the platform store and
            // not from the gate's own instance.
            const auto stored = test::await(PlatformSecretStore(container).read(entry));
            QVERIFY(stored.has_value());
            QCOMPARE(stored->size(), 64);
            key = *stored;
        }
        // Compared with the count from before the gate, so connections already open in the process
        // would not disturb the check.
        QCOMPARE(AppDatabase::openConnectionCount(), connectionsBefore);

        OperationalDatabaseGate gate(environment);
        QSignalSpy finished(&gate, &OperationalDatabaseGate::attemptFinished);
        gate.show();
        QVERIFY(test::awaitAttempts(finished, 1));
        QCOMPARE(gate.status(), OperationalDatabaseGate::Status::ready);
        // The stored key opened the file: nothing was moved aside and the key is unchanged.
        QCOMPARE(test::await(PlatformSecretStore(container).read(entry)), std::optional<QString>(key));
        QCOMPARE(QDir(fixture.supportFolder()).entryList({QStringLiteral("*unreadable*")}, QDir::Files), QStringList());
        // Still one load after two starts: the second start used the database the first one had
        // provisioned.
        QCOMPARE(*fixture.assetLoads, 1);
    }
};

QTEST_MAIN(TestGatePlatformSecretStore)
#include "tst_gate_platform_secret_store.moc"
