// The pending card approvals on the real encrypted recovery database: what is kept is there after
// the file is closed and opened again, a second keep of the same approval replaces it, release
// forgets every approval of the command and no other, each terminal sees its own, and a row that
// cannot be read stops the reading with a clear error while the row stays.

#include "core/database/recovery/app_database.h"
#include "features/transactions/data/sqlite_pending_card_evidence_store.h"
#include "support/await.h"
#include "support/decimal.h"

#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

using namespace valtora;
using test::await;
using test::dec;

namespace {

// Every call of reopen() passes this same key, so a reopened database is read with the key it was
// written with.
const QString key = QStringLiteral("00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff");
const QString returnUuid = QStringLiteral("0b7d2a3e-5f41-4c7a-9e2b-6d1f8a3c5e70");
const QString laybyUuid = QStringLiteral("9c1e4f2a-7b3d-4e8f-a1c6-2d5b7e9f0a13");

// Builds a complete approval that keep() accepts. Fields that are not parameters are the same in
// each approval, so a test changes just the field it is about, and whole approvals can be compared
// with QCOMPARE.
PendingCardEvidence approval(const QString& uuid, const QString& transactionId, const char* amount,
                             const char* approvedAt, qint64 terminalId = 20)
{
    PendingCardEvidence evidence;
    evidence.kind = PendingCardCommandKind::normalReturn;
    evidence.commandUuid = uuid;
    evidence.terminalTransactionId = transactionId;
    evidence.amount = dec(amount);
    evidence.reference = QStringLiteral("INVJHB2Z-000057");
    evidence.shiftNo = QStringLiteral("SHIFT-JHB-2-0007");
    evidence.terminalId = terminalId;
    // The texts end in Z and carry milliseconds, so the time is UTC and a part such as .250 is
    // there to be compared after the round trip through approved_at_utc_ms.
    evidence.approvedAt = QDateTime::fromString(QString::fromLatin1(approvedAt), Qt::ISODateWithMs);
    evidence.terminalAnswer = QStringLiteral(R"({"approvalCode":"A1B2C3","maskedPan":"************4242"})");
    return evidence;
}

// The order of the fields matters, because they are destroyed from the last to the first: the
// store goes before the database it was built on, and the database goes before the temporary
// folder that holds its file.
struct Recovery {
    QTemporaryDir folder;
    std::unique_ptr<AppDatabase> database;
    std::unique_ptr<SqlitePendingCardEvidenceStore> store;

    Recovery() { reopen(); }

    QString file() const { return folder.filePath(QStringLiteral("valtora_sales_recovery.sqlite")); }

    // Closes the file and opens it again under the same path and key, with a new store, so what a
    // test reads afterwards comes from the file and not from the memory of the old objects. The
    // constructor calls it too; there is no database to close at that point.
    void reopen()
    {
        // The store goes first because it was built on *database, which the assignment below
        // replaces.
        store.reset();
        if (database) await(database->close());
        database = AppDatabase::openEncrypted(file(), key);
        store = std::make_unique<SqlitePendingCardEvidenceStore>(*database);
    }

    // Counts the rows by SQL, past the store, so a row still counts when pending() throws on it.
    // It counts the rows of all terminals.
    qint64 rows()
    {
        return await(database->query("SELECT count(*) FROM pending_card_evidence_entries")).at(0).at(0).integer();
    }
};

using Spoil = std::function<void(PendingCardEvidence&)>;

} // namespace

// Lets QTest::addColumn and QFETCH carry the function in a QVariant. The macro has to stand at
// global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Spoil)

class TestSqlitePendingCardEvidenceStore : public QObject {
    Q_OBJECT

private slots:
    void keptApprovalsSurviveReopeningOldestFirst()
    {
        Recovery recovery;
        // The later approval is kept first, so the expected order can come only from the approval
        // time and not from the order of the keeps.
        const auto later = approval(returnUuid, QStringLiteral("TXN-2"), "150.5", "2026-12-16T10:05:00.250Z");
        const auto earlier = approval(laybyUuid, QStringLiteral("TXN-1"), "20", "2026-12-16T10:00:00.000Z");
        await(recovery.store->keep(later));
        await(recovery.store->keep(earlier));

        recovery.reopen();
        const auto pending = await(recovery.store->pending(20));
        QCOMPARE(pending.size(), 2);
        QCOMPARE(pending.at(0), earlier);
        QCOMPARE(pending.at(1), later);
        // The amount was kept as 150.5 and equals 150.50, so the comparison is by value and not by
        // the number of decimals.
        QCOMPARE(pending.at(1).amount, dec("150.50"));
    }

    void keepingTheSameApprovalAgainReplacesIt()
    {
        Recovery recovery;
        await(recovery.store->keep(approval(returnUuid, QStringLiteral("TXN-1"), "150", "2026-12-16T10:00:00.000Z")));
        // Same command and same transaction id as the approval above, but the reference ends in 58
        // instead of 57. One row with the new reference must remain.
        auto numbered = approval(returnUuid, QStringLiteral("TXN-1"), "150", "2026-12-16T10:00:00.000Z");
        numbered.reference = QStringLiteral("INVJHB2Z-000058");
        await(recovery.store->keep(numbered));
        // A second approval of the same command (the cashier's second card) is an approval of its own.
        const auto second = approval(returnUuid, QStringLiteral("TXN-9"), "5", "2026-12-16T10:01:00.000Z");
        await(recovery.store->keep(second));

        const auto pending = await(recovery.store->pending(20));
        QCOMPARE(pending, (QList<PendingCardEvidence>{numbered, second}));
    }

    void releaseForgetsEveryApprovalOfTheCommandAndNoOther()
    {
        Recovery recovery;
        await(recovery.store->keep(approval(returnUuid, QStringLiteral("TXN-1"), "150", "2026-12-16T10:00:00.000Z")));
        await(recovery.store->keep(approval(returnUuid, QStringLiteral("TXN-2"), "10", "2026-12-16T10:01:00.000Z")));
        const auto other = approval(laybyUuid, QStringLiteral("TXN-3"), "20", "2026-12-16T10:02:00.000Z");
        await(recovery.store->keep(other));

        // The spaces around the UUID show that release() trims it before matching. The next call
        // shows that releasing a command with no kept approval changes nothing and does not throw.
        await(recovery.store->release(QStringLiteral("  ") + returnUuid + QStringLiteral(" ")));
        await(recovery.store->release(QStringLiteral("not-a-kept-command")));
        // Reading after a reopen proves that the removal reached the file.
        recovery.reopen();
        QCOMPARE(await(recovery.store->pending(20)), QList<PendingCardEvidence>{other});
    }

    void eachTerminalSeesItsOwnApprovals()
    {
        Recovery recovery;
        const auto here = approval(returnUuid, QStringLiteral("TXN-1"), "150", "2026-12-16T10:00:00.000Z", 20);
        // This approval is an hour older than the other one, so without the filter on the terminal
        // it would come first in the list of terminal 20. Terminal 22 has kept nothing and gets an
        // empty list, not an error.
        const auto elsewhere = approval(laybyUuid, QStringLiteral("TXN-2"), "20", "2026-12-16T09:00:00.000Z", 21);
        await(recovery.store->keep(here));
        await(recovery.store->keep(elsewhere));
        QCOMPARE(await(recovery.store->pending(20)), QList<PendingCardEvidence>{here});
        QCOMPARE(await(recovery.store->pending(21)), QList<PendingCardEvidence>{elsewhere});
        QVERIFY(await(recovery.store->pending(22)).isEmpty());
    }

    // Each row spoils one field of an otherwise complete approval, so the refusal can be due to
    // that field alone. A UUID of two spaces counts as blank.
    void incompleteApprovalIsRefusedAndNothingWritten_data()
    {
        QTest::addColumn<Spoil>("spoil");
        QTest::newRow("blank command UUID")
            << Spoil([](PendingCardEvidence& e) { e.commandUuid = QStringLiteral("  "); });
        QTest::newRow("no terminal transaction id")
            << Spoil([](PendingCardEvidence& e) { e.terminalTransactionId.clear(); });
        QTest::newRow("zero amount") << Spoil([](PendingCardEvidence& e) { e.amount = dec("0"); });
        QTest::newRow("negative amount") << Spoil([](PendingCardEvidence& e) { e.amount = dec("-150"); });
        QTest::newRow("no approval time") << Spoil([](PendingCardEvidence& e) { e.approvedAt = QDateTime(); });
        QTest::newRow("no terminal") << Spoil([](PendingCardEvidence& e) { e.terminalId = 0; });
    }

    void incompleteApprovalIsRefusedAndNothingWritten()
    {
        QFETCH(Spoil, spoil);
        Recovery recovery;
        // A good approval is there beforehand, so the last check shows both that the refused one
        // was not written and that the kept one was left as it was.
        const auto kept = approval(laybyUuid, QStringLiteral("TXN-1"), "20", "2026-12-16T10:00:00.000Z");
        await(recovery.store->keep(kept));
        auto evidence = approval(returnUuid, QStringLiteral("TXN-2"), "150", "2026-12-16T10:01:00.000Z");
        spoil(evidence);
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, await(recovery.store->keep(evidence)));
        QCOMPARE(await(recovery.store->pending(20)), QList<PendingCardEvidence>{kept});
    }

    void unreadableRowIsNamedAndKept_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("value");
        // The values go in as text. "150,00" has a decimal comma and does not parse, while "-150"
        // parses and fails the rule that an amount is above zero.
        QTest::newRow("unknown kind") << QStringLiteral("command_kind") << QStringLiteral("giftCard");
        QTest::newRow("amount not a number") << QStringLiteral("amount") << QStringLiteral("150,00");
        QTest::newRow("amount not above zero") << QStringLiteral("amount") << QStringLiteral("-150");
        QTest::newRow("time not a number") << QStringLiteral("approved_at_utc_ms") << QStringLiteral("yesterday");
    }

    void unreadableRowIsNamedAndKept()
    {
        QFETCH(QString, column);
        QFETCH(QString, value);
        Recovery recovery;
        await(recovery.store->keep(approval(laybyUuid, QStringLiteral("TXN-1"), "20", "2026-12-16T10:00:00.000Z")));
        await(recovery.store->keep(approval(returnUuid, QStringLiteral("TXN-2"), "150", "2026-12-16T10:01:00.000Z")));
        // Written past the store, since keep() refuses such values. The column name is joined into
        // the statement because a placeholder can stand for a value but not for a name.
        await(recovery.database->query("UPDATE pending_card_evidence_entries SET " + column.toStdString() +
                                           " = ? WHERE command_uuid = ?",
                                       {value.toStdString(), returnUuid.toStdString()}));
        // A try block instead of QVERIFY_THROWS_EXCEPTION, because the fields of the exception are
        // compared as well.
        try {
            await(recovery.store->pending(20));
            QFAIL("an unreadable approval was read");
        } catch (const PendingCardEvidenceUnreadableException& e) {
            QCOMPARE(e.commandUuid(), returnUuid);
            QCOMPARE(e.terminalTransactionId(), QStringLiteral("TXN-2"));
            QCOMPARE(e.column(), column);
            QCOMPARE(QString::fromUtf8(e.what()),
                     QStringLiteral("The pending card approval TXN-2 of command %1 cannot be read: %2 is not valid.")
                         .arg(returnUuid, column));
        }
        // TXN-1 is still readable, yet pending() returned nothing for the terminal: one bad row
        // stops the whole reading. Both rows must still be in the table.
        QCOMPARE(recovery.rows(), 2);
        // Releasing the command (a supervisor's dismissal) still works, and the rest reads again.
        await(recovery.store->release(returnUuid));
        QCOMPARE(await(recovery.store->pending(20)).size(), 1);
    }
};

// The store needs an event loop for await() but no windows, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestSqlitePendingCardEvidenceStore)
#include "tst_sqlite_pending_card_evidence_store.moc"
