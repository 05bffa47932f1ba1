/*
 * Checks how one address text becomes a SyncRuntimeConfig. Each row of addresses_data gives an
 * address, the failure text it must cause and the base URI it must yield, and addresses() runs
 * once per row. An empty failure text means that fromValues must return a configuration, otherwise
 * it must throw.
 */
#include "features/sync/data/sync_runtime_config.h"

#include <QtTest>

using namespace valtora;

class TestSyncRuntimeConfig : public QObject {
    Q_OBJECT

private slots:
    void addresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("baseUri");
        const QString absolute = QStringLiteral("ERP_API_BASE_URL must be an absolute http or https URL.");
        const QString scheme = QStringLiteral("ERP_API_BASE_URL must use http or https.");
        // Blanks around the address are dropped, while port and path stay.
        QTest::newRow("https") << " https://erp.example.test:8443/base " << QString()
                               << "https://erp.example.test:8443/base";
        QTest::newRow("http") << "http://10.0.0.1" << QString() << "http://10.0.0.1";
        QTest::newRow("upper-case scheme") << "HTTPS://erp.example.test" << QString() << "https://erp.example.test";
        QTest::newRow("empty") << "" << QString() << "";
        QTest::newRow("blank") << "   " << QString() << "";
        // This address has a host, so the scheme is what fails. The mailto row has a wrong scheme
        // too but reports the missing absolute URL, which fixes the order of the two checks.
        QTest::newRow("ftp with a host") << "ftp://erp.example.test" << scheme << "";
        QTest::newRow("host and path without scheme") << "erp.example.test/api" << absolute << "";
        QTest::newRow("scheme without host") << "https:///api" << absolute << "";
        QTest::newRow("mailto") << "mailto:erp@example.test" << absolute << "";
    }

    void addresses()
    {
        QFETCH(QString, address);
        QFETCH(QString, failure);
        QFETCH(QString, baseUri);
        try {
            const auto config = SyncRuntimeConfig::fromValues(address);
            QVERIFY2(failure.isEmpty(), "an invalid address was accepted");
            QCOMPARE(config.baseUri.toString(), baseUri);
            QVERIFY(config.enabled);
            QCOMPARE(config.syncInterval, std::chrono::seconds(60));
            QCOMPARE(config.pageSize, 100);
            QVERIFY(!config.recoveryMode);
        } catch (const SyncConfigurationException& e) {
            // When success was expected, failure is empty, so an unexpected refusal fails here and
            // shows its text.
            QCOMPARE(QString::fromUtf8(e.what()), failure);
        }
    }
};

QTEST_GUILESS_MAIN(TestSyncRuntimeConfig)
#include "tst_sync_runtime_config.moc"
