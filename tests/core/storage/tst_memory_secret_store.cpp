/*
 * Checks the in-memory secret store: a read gives nothing until a write, a later write replaces
 * the earlier one, and the failure switches turn reads and writes into typed exceptions without
 * touching the stored value.
 */
#include "support/doubles/memory_secret_store.h"

#include "support/await.h"

#include <QCoro/QCoroTask>
#include <QtTest>

using namespace valtora;

class TestMemorySecretStore : public QObject {
    Q_OBJECT

private slots:
    void readsWhatWasWrittenAndNoneOtherwise()
    {
        MemorySecretStore store;
        QCOMPARE(test::await(store.read(QStringLiteral("k"))), std::nullopt);
        test::await(store.write(QStringLiteral("k"), QStringLiteral("v1")));
        test::await(store.write(QStringLiteral("k"), QStringLiteral("v2")));
        QCOMPARE(test::await(store.read(QStringLiteral("k"))), std::optional<QString>(QStringLiteral("v2")));
        // The read that found nothing counts too, and so does the overwriting write.
        QCOMPARE(store.readCount(), 2);
        QCOMPARE(store.writeCount(), 2);
    }

    void failureSwitchesThrowTheTypedFailuresAndChangeNothing()
    {
        MemorySecretStore store;
        store.put(QStringLiteral("k"), QStringLiteral("kept"));
        store.setFailReads(true);
        store.setFailWrites(true);
        QVERIFY_THROWS_EXCEPTION(SecretStoreReadException, test::await(store.read(QStringLiteral("k"))));
        QVERIFY_THROWS_EXCEPTION(SecretStoreWriteException,
                                 test::await(store.write(QStringLiteral("k"), QStringLiteral("new"))));
        // Reads are still switched to fail here, so peek() is what can show that the refused write
        // left "kept" in place.
        QCOMPARE(store.peek(QStringLiteral("k")), std::optional<QString>(QStringLiteral("kept")));
    }
};

QTEST_GUILESS_MAIN(TestMemorySecretStore)
#include "tst_memory_secret_store.moc"
