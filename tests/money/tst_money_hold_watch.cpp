// What holds the till is read from the money journal itself, again after every write: an open
// command of any page holds, the sale's only while its card money moved or may have moved, and a
// command that ends lets go.

#include "core/database/recovery/app_database.h"
#include "money/application/money_hold_watch.h"
#include "money/application/watched_money_journal.h"
#include "money/data/sqlite_money_journal.h"
#include "support/await.h"
#include "support/decimal.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace valtora;
using test::await;
using test::dec;

namespace {

const QString key = QStringLiteral("00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff");

MoneyCommand command(const QString& uuid, MoneyCommandKind kind)
{
    MoneyCommand c;
    c.kind = kind;
    c.key = uuid;
    c.terminalId = 20;
    c.shiftNo = QStringLiteral("SHIFT-JHB-2-0007");
    return c;
}

} // namespace

class TestMoneyHoldWatch : public QObject {
    Q_OBJECT

private slots:
    void theHoldFollowsEveryWriteOfTheJournal()
    {
        QTemporaryDir folder;
        auto database = AppDatabase::openEncrypted(folder.filePath(QStringLiteral("recovery.sqlite")), key);
        SqliteMoneyJournal stored(*database);
        WatchedMoneyJournal journal(stored);
        MoneyHoldWatch watch(journal, 20);
        QTRY_VERIFY(!watch.hold().holds());
        QSignalSpy changes(&watch, &MoneyHoldWatch::changed);

        // A sale's command holds only once a card operation of it may have moved money.
        await(journal.prepare(command(QStringLiteral("sale-1"), MoneyCommandKind::sale)));
        QTest::qWait(0);
        QVERIFY(!watch.hold().holds());
        CardOperation purchase;
        purchase.terminalTransactionId = QStringLiteral("sale-1-p1");
        purchase.commandKey = QStringLiteral("sale-1");
        purchase.amount = dec("75");
        await(journal.writeCardOperation(purchase));
        QTRY_COMPARE(watch.hold().kinds, QList<MoneyCommandKind>{MoneyCommandKind::sale});
        await(journal.setCardOperationState(purchase.terminalTransactionId, CardOperationState::declined, {}));
        QTRY_VERIFY(!watch.hold().holds());

        // Any other open command holds from the moment it is written, whatever its state, until it
        // ends; another terminal's never does.
        await(journal.prepare(command(QStringLiteral("pay-1"), MoneyCommandKind::debtorPayment)));
        MoneyCommand elsewhere = command(QStringLiteral("pay-2"), MoneyCommandKind::laybyRefund);
        elsewhere.terminalId = 21;
        await(journal.prepare(elsewhere));
        QTRY_COMPARE(watch.hold().kinds, QList<MoneyCommandKind>{MoneyCommandKind::debtorPayment});
        await(journal.setState(QStringLiteral("pay-1"), MoneyCommandState::outcomeUnknown));
        QTest::qWait(0);
        QCOMPARE(watch.hold().kinds, QList<MoneyCommandKind>{MoneyCommandKind::debtorPayment});
        await(journal.setState(QStringLiteral("pay-1"), MoneyCommandState::done));
        QTRY_VERIFY(!watch.hold().holds());
        QVERIFY(changes.size() >= 4);
        await(database->close());
    }
};

QTEST_GUILESS_MAIN(TestMoneyHoldWatch)
#include "tst_money_hold_watch.moc"
