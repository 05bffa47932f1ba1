// Runs against a real Secret Service: start it with scripts/with-test-services.

#include "core/storage/platform_secret_store.h"

#include "support/await.h"

#include <QCoro/QCoroTask>
#include <QUuid>
#include <QtTest>

using namespace valtora;

namespace {

// Tests may run side by side against the same keyring; each takes names no other run uses.
QString uniqueName(const char* stem)
{
    // A random UUID makes the name unique, so entries left in the keyring by earlier runs cannot
    // satisfy or disturb a test; the stem only keeps them recognisable.
    return QString::fromLatin1(stem) + QLatin1Char('.') + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace

class TestPlatformSecretStore : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A failure in initTestCase() makes Qt Test skip the other test functions, so a missing
        // bus gives this one message instead of a row of storage errors.
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
            QFAIL("No session bus: run the test through scripts/with-test-services.");
        }
    }

    void containerIsTheSalesRecoveryNamespace()
    {
        QCOMPARE(PlatformSecretStore().container(), QStringLiteral("valtora_pos.sales_recovery"));
    }

    void keyNeverWrittenReadsAsNone()
    {
        PlatformSecretStore store;
        // A missing entry is an ordinary answer, nullopt, and not an exception.
        QCOMPARE(test::await(store.read(uniqueName("absent"))), std::nullopt);
    }

    void writtenValueReadsBackAndSurvivesTheStoreObject_data()
    {
        QTest::addColumn<QString>("value");
        // The rows cover what a careless conversion would lose: leading zeros, characters outside
        // ASCII, and blanks at either end.
        QTest::newRow("hex key") << QStringLiteral("00ff7a0000000000000000000000000000000000000000000000000000000001");
        QTest::newRow("non-ascii") << QStringLiteral("clé-€-日本");
        QTest::newRow("blanks kept") << QStringLiteral("  two words  ");
    }

    void writtenValueReadsBackAndSurvivesTheStoreObject()
    {
        QFETCH(QString, value);
        const QString key = uniqueName("roundtrip.database_key");
        {
            // The inner scope destroys the writer before the reader exists, so the value has to
            // come from the keyring and not from state held in the object.
            PlatformSecretStore writer;
            test::await(writer.write(key, value));
        }
        PlatformSecretStore reader;
        QCOMPARE(test::await(reader.read(key)), std::optional<QString>(value));
    }

    void writeReplacesTheEarlierValue()
    {
        PlatformSecretStore store;
        const QString key = uniqueName("replace");
        test::await(store.write(key, QStringLiteral("first")));
        test::await(store.write(key, QStringLiteral("second")));
        QCOMPARE(test::await(store.read(key)), std::optional<QString>(QStringLiteral("second")));
    }

    void keysAreSeparate()
    {
        PlatformSecretStore store;
        const QString a = uniqueName("a");
        const QString b = uniqueName("b");
        // Both writes come before either read: if the two keys shared one entry, reading a would
        // return "value of b".
        test::await(store.write(a, QStringLiteral("value of a")));
        test::await(store.write(b, QStringLiteral("value of b")));
        QCOMPARE(test::await(store.read(a)), std::optional<QString>(QStringLiteral("value of a")));
        QCOMPARE(test::await(store.read(b)), std::optional<QString>(QStringLiteral("value of b")));
    }

    void anotherContainerDoesNotSeeTheEntry()
    {
        const QString key = uniqueName("shared-key-name");
        PlatformSecretStore ours;
        // The container name is unique as well, so the first read through this store finds nothing
        // left over from another run.
        PlatformSecretStore other(uniqueName("another.application"));
        test::await(ours.write(key, QStringLiteral("ours")));
        QCOMPARE(test::await(other.read(key)), std::nullopt);
        // Separation is checked both ways: the other container does not see our entry, and its own
        // write under the same key does not replace ours.
        test::await(other.write(key, QStringLiteral("theirs")));
        QCOMPARE(test::await(ours.read(key)), std::optional<QString>(QStringLiteral("ours")));
    }
};

QTEST_GUILESS_MAIN(TestPlatformSecretStore)
#include "tst_platform_secret_store.moc"
