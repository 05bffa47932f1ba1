#include "core/database/recovery/database_key_store.h"
#include "core/database/recovery/recovery_database_exceptions.h"
#include "support/doubles/memory_secret_store.h"
#include "support/await.h"

#include <QRegularExpression>
#include <QtTest>

#include <algorithm>

using namespace valtora;

namespace {

const QString entry = QStringLiteral("valtora_pos.sales_recovery.database_key");

bool isLowerHexKey(const QString& key)
{
    static const QRegularExpression form(QStringLiteral("^[0-9a-f]{64}$"));
    return form.match(key).hasMatch();
}

} // namespace

class TestDatabaseKeyStore : public QObject {
    Q_OBJECT

private slots:
    void entryIsTheNamespaceFollowedByDatabaseKey()
    {
        QCOMPARE(DatabaseKeyStore(QStringLiteral("valtora_pos.sales_recovery")).entryName(), entry);
    }

    void firstUseMakesAndStoresALowerCaseKeyThatLaterUsesReadBack()
    {
        MemorySecretStore secrets;
        const DatabaseKeyStore keys(QStringLiteral("valtora_pos.sales_recovery"));
        const QString first = test::await(keys.getOrCreate(secrets));
        QVERIFY2(isLowerHexKey(first), "the new key is not 64 lower-case hexadecimal digits");
        QCOMPARE(secrets.peek(entry), std::optional<QString>(first));
        QCOMPARE(secrets.writeCount(), 1);

        QCOMPARE(test::await(keys.getOrCreate(secrets)), first);
        QCOMPARE(secrets.writeCount(), 1);
    }

    void eachByteBecomesTwoDigitsWithALeadingZero()
    {
        auto counting = [](std::span<unsigned char> out) {
            for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<unsigned char>(i * 8);
        };
        const QString key = DatabaseKeyStore::newKey(counting);
        QCOMPARE(key, QStringLiteral("00081018202830384048505860687078"
                                     "80889098a0a8b0b8c0c8d0d8e0e8f0f8"));
        auto extremes = [](std::span<unsigned char> out) {
            std::fill(out.begin(), out.end(), 0x0f);
            out.front() = 0x00;
            out.back() = 0xff;
        };
        QCOMPARE(DatabaseKeyStore::newKey(extremes), QStringLiteral("00") + QStringLiteral("0f").repeated(30) +
                                                          QStringLiteral("ff"));
    }

    void storedEntryOfAnotherLengthIsReplaced_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("empty") << QString();
        QTest::newRow("63 characters") << QStringLiteral("a").repeated(63);
        QTest::newRow("65 characters") << QStringLiteral("a").repeated(65);
        QTest::newRow("a 32-byte key written as 64 digits plus a newline")
            << QStringLiteral("ab").repeated(32) + QLatin1Char('\n');
    }

    void storedEntryOfAnotherLengthIsReplaced()
    {
        QFETCH(QString, stored);
        MemorySecretStore secrets;
        secrets.put(entry, stored);
        const QString key = test::await(DatabaseKeyStore(QStringLiteral("valtora_pos.sales_recovery")).getOrCreate(secrets));
        QVERIFY(isLowerHexKey(key));
        QCOMPARE(secrets.peek(entry), std::optional<QString>(key));
    }

    // Only the length is checked when reading: the form is the database's check.
    void storedEntryOf64CharactersIsReturnedUnchanged_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("upper-case hex") << QStringLiteral("0123456789ABCDEF").repeated(4);
        QTest::newRow("not hex") << QStringLiteral("z").repeated(64);
    }

    void storedEntryOf64CharactersIsReturnedUnchanged()
    {
        QFETCH(QString, stored);
        MemorySecretStore secrets;
        secrets.put(entry, stored);
        QCOMPARE(test::await(DatabaseKeyStore(QStringLiteral("valtora_pos.sales_recovery")).getOrCreate(secrets)), stored);
        QCOMPARE(secrets.writeCount(), 0);
    }

    void replaceWritesANewKeyOverAGoodOne()
    {
        MemorySecretStore secrets;
        const DatabaseKeyStore keys(QStringLiteral("valtora_pos.sales_recovery"));
        const QString old = test::await(keys.getOrCreate(secrets));
        const QString fresh = test::await(keys.replace(secrets));
        QVERIFY(isLowerHexKey(fresh));
        QVERIFY(fresh != old);
        QCOMPARE(secrets.peek(entry), std::optional<QString>(fresh));
    }

    void secretStoreFailuresPassOnAndNoKeyIsMade()
    {
        MemorySecretStore secrets;
        const DatabaseKeyStore keys(QStringLiteral("valtora_pos.sales_recovery"));
        secrets.setFailReads(true);
        // A store that cannot be read must not look empty: a new key would orphan the database.
        QVERIFY_THROWS_EXCEPTION(SecretStoreReadException, test::await(keys.getOrCreate(secrets)));
        QCOMPARE(secrets.writeCount(), 0);

        secrets.setFailReads(false);
        secrets.setFailWrites(true);
        QVERIFY_THROWS_EXCEPTION(SecretStoreWriteException, test::await(keys.getOrCreate(secrets)));
        QCOMPARE(secrets.peek(entry), std::nullopt);
    }

    void randomSourceFailurePassesOnAndWritesNothing()
    {
        MemorySecretStore secrets;
        const DatabaseKeyStore keys(QStringLiteral("valtora_pos.sales_recovery"),
                                    [](std::span<unsigned char>) { throw SecureRandomException(); });
        QVERIFY_THROWS_EXCEPTION(SecureRandomException, test::await(keys.getOrCreate(secrets)));
        QCOMPARE(secrets.writeCount(), 0);
    }

    void secureRandomKeysDiffer()
    {
        QSet<QString> seen;
        for (int i = 0; i < 64; ++i) seen.insert(DatabaseKeyStore::newKey(secureRandomBytes));
        QCOMPARE(seen.size(), 64);
        QVERIFY(!seen.contains(QStringLiteral("0").repeated(64)));
    }
};

QTEST_GUILESS_MAIN(TestDatabaseKeyStore)
#include "tst_database_key_store.moc"
