// Runs with a session bus address that leads nowhere, as on a machine whose Secret Service is
// missing or unreachable.

#include "core/storage/platform_secret_store.h"

#include "support/await.h"

#include <QCoro/QCoroTask>
#include <QtTest>

using namespace valtora;

class TestPlatformSecretStoreUnavailable : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Before anything in this process has talked to a bus, so the address is the one used.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/valtora-test-bus");
    }

    // "Cannot read" must never look like "not stored": the caller would make a new key and
    // orphan the database encrypted with the old one.
    void readFailureIsAnErrorNotAMissingEntry()
    {
        PlatformSecretStore store;
        try {
            const auto value = test::await(store.read(QStringLiteral("valtora_pos.sales_recovery.database_key")));
            QFAIL(qPrintable(QStringLiteral("read answered %1 instead of failing")
                                 .arg(value ? QStringLiteral("a value") : QStringLiteral("none"))));
        } catch (const SecretStoreReadException& e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("The secure storage could not be read."));
            QVERIFY(e.backendCode() != 0);
        }
    }

    void writeFailureIsTypedAndNeverCarriesTheValue()
    {
        PlatformSecretStore store;
        const QString secret = QStringLiteral("8d5e0c1b2a3f4e5d6c7b8a9f0e1d2c3b4a5f6e7d8c9b0a1f2e3d4c5b6a7f8e9d");
        try {
            test::await(store.write(QStringLiteral("valtora_pos.sales_recovery.database_key"), secret));
            QFAIL("write succeeded without a Secret Service");
        } catch (const SecretStoreWriteException& e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("The secure storage could not be written."));
            QVERIFY(!e.backendMessage().contains(secret));
        }
    }
};

QTEST_GUILESS_MAIN(TestPlatformSecretStoreUnavailable)
#include "tst_platform_secret_store_unavailable.moc"
