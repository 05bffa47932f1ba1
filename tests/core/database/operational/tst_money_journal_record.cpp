// The operational database's memory of the money journal: none on a terminal that never made one,
// the latest recorded otherwise, and a row that cannot be read is never taken for none.

#include "support/schema_fixture.h"

#include "core/database/operational/money_journal_record.h"
#include "core/database/operational/operational_database.h"
#include "core/database/schema_fingerprint.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace valtora;

namespace {

// The two identities differ in both id and time. Their times end in 123 and 456 milliseconds, a
// part that a whole-second value could not hold.
const MoneyJournalIdentity first{QStringLiteral("0b9c3f8e-2f4e-4c36-9d0a-5f1c0e7a9b21"),
                                 QDateTime::fromMSecsSinceEpoch(1765900000123, Qt::UTC)};
const MoneyJournalIdentity second{QStringLiteral("7e1d4a62-93b5-4f0c-a8d7-2c6b1e0f4a90"),
                                  QDateTime::fromMSecsSinceEpoch(1765990000456, Qt::UTC)};

} // namespace

class TestMoneyJournalRecord : public QObject {
    Q_OBJECT

private slots:
    void aNewTerminalRecordsNoJournalThenTheLatestOne()
    {
        // The folder is declared before the database so that the handle is destroyed first; the
        // folder is removed after it.
        QTemporaryDir dir;
        auto database = OperationalDatabase::open(
            test::copyInto(test::schemaAssetFile(), dir, QStringLiteral("valtora_pos.sqlite3")));
        // Read before any write: a fresh copy of the schema has to answer nullopt, not throw.
        QCOMPARE(recordedMoneyJournal(*database), std::nullopt);
        recordMoneyJournal(*database, first);
        QCOMPARE(recordedMoneyJournal(*database), std::optional(first));
        recordMoneyJournal(*database, second);
        QCOMPARE(recordedMoneyJournal(*database), std::optional(second));
        // Reading back the second identity would also work if both rows were kept, so the count
        // proves that recording replaces the row.
        QCOMPARE(readInt(database->connection(), "SELECT count(*) FROM money_journal"), std::int64_t{1});
    }

    void anUnreadableRowIsNeverNoJournal_data()
    {
        QTest::addColumn<QString>("journalId");
        QTest::addColumn<QString>("madeAt");
        // Two spaces, not an empty string, so a plain emptiness test would let this id through.
        // The time is valid, which leaves the id as the sole cause.
        QTest::newRow("empty id") << QStringLiteral("  ") << QStringLiteral("1765900000123");
        QTest::newRow("time not a number") << first.id << QStringLiteral("yesterday");
    }

    void anUnreadableRowIsNeverNoJournal()
    {
        QFETCH(QString, journalId);
        QFETCH(QString, madeAt);
        QTemporaryDir dir;
        auto database = OperationalDatabase::open(
            test::copyInto(test::schemaAssetFile(), dir, QStringLiteral("valtora_pos.sqlite3")));
        // Written as plain SQL because recordMoneyJournal refuses an identity without an id and
        // takes its time as a QDateTime.
        database->connection().execute("INSERT INTO money_journal (id, journal_id, made_at_utc_ms) VALUES (1, ?, ?)",
                                       {journalId.toStdString(), madeAt.toStdString()});
        QVERIFY_THROWS_EXCEPTION(StateError, recordedMoneyJournal(*database));
    }

    void aJournalWithoutItsIdOrTimeIsNotRecorded()
    {
        QTemporaryDir dir;
        auto database = OperationalDatabase::open(
            test::copyInto(test::schemaAssetFile(), dir, QStringLiteral("valtora_pos.sqlite3")));
        // Each call lacks one part and has the other valid, so neither check can hide behind the
        // other.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, recordMoneyJournal(*database, {QString(), first.madeAt}));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, recordMoneyJournal(*database, {first.id, QDateTime()}));
        // The refusal has to come before the write; a row left behind would show here.
        QCOMPARE(recordedMoneyJournal(*database), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestMoneyJournalRecord)
#include "tst_money_journal_record.moc"
