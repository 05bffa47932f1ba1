// The ERP's close results kept in their file until the local close is recorded. The file lives in
// the application's data folder and outlives the database it was written for, and a fresh database
// numbers its shifts from the start again: a kept result closes only the very shift it was kept
// for, and the file's first format (keyed by the shift number alone) closes none.

#include "features/shift/controller/shift_management_fakes.h"

#include "features/shift/data/online/file_pending_shift_closes.h"
#include "support/await.h"
#include "support/doubles/scripted_till_sync.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QtTest>

#include <functional>

using namespace valtora;
using namespace valtora::test;

namespace {

// Used for the keys and also for the workflow's device id. The two must agree, or the close would
// not find the result kept for its own shift.
const QString device = QStringLiteral("valtora-demo-device-01");

// The base key of these tests. Each case alters a copy, so a lookup that misses can be put down to
// the altered field.
PendingShiftCloseKey keyOfOpenShift()
{
    return PendingShiftCloseKey::of(device, shiftTerminal(), openShift());
}

// The sales figure is the mark by which tests tell one kept closure from another; the remaining
// values are the same in each.
ServerShiftClosure keptClosure(const char* sales)
{
    ServerShiftClosure closure;
    closure.closedAt = QDateTime(QDate(2024, 2, 1), QTime(17, 30), Qt::UTC);
    closure.totals.sales = money(sales);
    closure.totals.invoiceCount = 7;
    closure.totals.actuals.cash = money("900");
    return closure;
}

// The file as the first format wrote it: the closes by shift number, nothing else.
void writeFirstFormat(const QString& path, const QString& shiftNo)
{
    QJsonObject totals{{QStringLiteral("invoiceCount"), QStringLiteral("7")}};
    // The sales of 999.00 differ from the 123.45 expected of the gateway, so a close that wrongly
    // took this entry would show in its totals.
    for (const char* key : {"sales", "vat", "discount", "cash", "card", "cheque", "voucher", "creditNote", "eft",
                            "payouts", "debtor", "layBy", "returns", "difference"})
        totals.insert(QLatin1String(key), QStringLiteral("999.00"));
    QJsonObject actuals;
    // The names are not quite those of the totals: payout here, payouts there.
    for (const char* key : {"cash", "card", "cheque", "voucher", "creditNote", "eft", "payout", "debtor"})
        actuals.insert(QLatin1String(key), QStringLiteral("900.00"));
    // Nothing in the entry names a device, a terminal or a shift start. The shift number it is
    // filed under is all that identifies it.
    const QJsonObject entry{{QStringLiteral("closedAt"), QStringLiteral("2024-02-01T17:30:00.000Z")},
                            {QStringLiteral("totals"), totals},
                            {QStringLiteral("actuals"), actuals}};
    QFile file(path);
    // Stops the whole run, because a QVERIFY in a helper would return from the helper alone and
    // let the test go on without its file.
    if (!file.open(QIODevice::WriteOnly)) qFatal("the pending closes file cannot be written");
    file.write(QJsonDocument(QJsonObject{{shiftNo, entry}}).toJson());
}

using KeyChange = std::function<void(PendingShiftCloseKey&)>;

QCoro::Task<bool> alwaysOnline()
{
    co_return true;
}
QCoro::Task<std::optional<QString>> noCardTerminal()
{
    co_return std::nullopt;
}
QCoro::Task<bool> noBatch()
{
    co_return false;
}
// Taken by value, so the coroutine keeps its own copy of the id for as long as it runs.
QCoro::Task<QString> deviceIdOf(QString id)
{
    co_return id;
}

} // namespace

// Lets the data table carry a function as a column, so that each row brings its own change to the
// key.
Q_DECLARE_METATYPE(KeyChange)

class TestPendingShiftCloses : public QObject {
    Q_OBJECT

private slots:
    // Written by one run, read by the next: found under its whole key and under nothing else.
    void aKeptCloseIsFoundOnlyForItsOwnShift_data()
    {
        QTest::addColumn<KeyChange>("change");
        QTest::addColumn<bool>("found");
        QTest::newRow("the same shift") << KeyChange([](PendingShiftCloseKey&) {}) << true;
        // The same instant on another clock: 10:00 UTC reads 15:30 in Kolkata. The start has to be
        // matched as a moment in time, not by its local text or zone.
        QTest::newRow("the same start read in another zone") << KeyChange([](PendingShiftCloseKey& k) {
            k.shiftStart = k.shiftStart.toTimeZone(QTimeZone(QByteArrayLiteral("Asia/Kolkata")));
        }) << true;
        QTest::newRow("another installation")
            << KeyChange([](PendingShiftCloseKey& k) { k.deviceId = QStringLiteral("valtora-demo-device-02"); })
            << false;
        // The number put in here, as in the rows below, has to differ from the fixture's.
        // Otherwise the key would be unchanged, the close would be found and the row would fail.
        QTest::newRow("another branch") << KeyChange([](PendingShiftCloseKey& k) { k.branchId = 11; }) << false;
        QTest::newRow("another terminal row") << KeyChange([](PendingShiftCloseKey& k) { k.terminalId = 21; }) << false;
        QTest::newRow("another terminal number")
            << KeyChange([](PendingShiftCloseKey& k) { k.terminalNo = 3; }) << false;
        QTest::newRow("another shift row") << KeyChange([](PendingShiftCloseKey& k) { k.shiftId = 2; }) << false;
        QTest::newRow("another shift number")
            << KeyChange([](PendingShiftCloseKey& k) { k.shiftNo = QStringLiteral("SFTJHB2Z-000042"); }) << false;
        // Everything but the start is equal, so the start alone must keep the two shifts apart.
        QTest::newRow("a fresh database's shift of that number and row, opened later")
            << KeyChange([](PendingShiftCloseKey& k) { k.shiftStart = k.shiftStart.addDays(30); }) << false;
    }
    void aKeptCloseIsFoundOnlyForItsOwnShift()
    {
        QFETCH(KeyChange, change);
        QFETCH(bool, found);
        QTemporaryDir folder;
        const QString path = folder.filePath(QString::fromLatin1(FilePendingShiftCloses::fileName));
        // The temporary store is gone at the end of this statement. What the second store finds
        // below can therefore come from the file alone.
        FilePendingShiftCloses(path).put(keyOfOpenShift(), keptClosure("250.10"));

        PendingShiftCloseKey asked = keyOfOpenShift();
        change(asked);
        const FilePendingShiftCloses reread(path);
        QCOMPARE(reread.find(asked).has_value(), found);
        // Guarded because the optional is empty in the rows that expect no match.
        if (found) QCOMPARE(*reread.find(asked), keptClosure("250.10"));
    }

    void removingOneCloseKeepsTheOthers()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QString::fromLatin1(FilePendingShiftCloses::fileName));
        PendingShiftCloseKey older = keyOfOpenShift();
        // Shares the number and row of the open shift and differs by its start, 30 days earlier.
        older.shiftStart = older.shiftStart.addDays(-30);
        FilePendingShiftCloses pending(path);
        pending.put(older, keptClosure("1.00"));
        pending.put(keyOfOpenShift(), keptClosure("2.00"));
        // The second put under one key replaces the first. Were both kept, removing one could
        // leave the other to be found, and the check for an empty lookup would fail.
        pending.put(keyOfOpenShift(), keptClosure("3.00"));
        pending.remove(keyOfOpenShift());
        const FilePendingShiftCloses reread(path);
        QVERIFY(!reread.find(keyOfOpenShift()));
        // The 1.00 is still there after a put, a replacement and a removal under the neighbouring
        // key.
        QCOMPARE(reread.find(older), std::optional(keptClosure("1.00")));
    }

    void anEntryOfTheFirstFormatIsReadButNeverFound()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QString::fromLatin1(FilePendingShiftCloses::fileName));
        writeFirstFormat(path, openShift().shiftNo);
        FilePendingShiftCloses pending(path);
        QVERIFY(!pending.find(keyOfOpenShift()));
        // The old entry has no device id, so a key without one is tried as well: blank must not
        // match missing.
        QVERIFY(!pending.find(PendingShiftCloseKey::of(QString(), shiftTerminal(), openShift())));
        // The file is written in the new form at the next change and reads back.
        pending.put(keyOfOpenShift(), keptClosure("4.00"));
        // Checked before the file is read again, so a failed write shows up here and not as a
        // lookup that finds nothing.
        QVERIFY(pending.isStored());
        QCOMPARE(FilePendingShiftCloses(path).find(keyOfOpenShift()), std::optional(keptClosure("4.00")));
    }

    // The close of the open shift, with a result kept in the file from before: only the shift's own
    // kept result spares the ERP's request; any other is left alone and the ERP's figures count.
    void theCloseTakesOnlyTheShiftsOwnKeptResult_data()
    {
        QTest::addColumn<QString>("kept");
        // True where the kept result belongs to another shift or cannot be assigned to one, so the
        // figures must come from the gateway.
        QTest::addColumn<bool>("erpAsked");
        QTest::newRow("its own") << "own" << false;
        QTest::newRow("the first format's, under its number") << "first format" << true;
        QTest::newRow("a fresh database's earlier shift of that number") << "earlier shift" << true;
        QTest::newRow("another installation's shift of that number") << "other device" << true;
    }
    void theCloseTakesOnlyTheShiftsOwnKeptResult()
    {
        QFETCH(QString, kept);
        QFETCH(bool, erpAsked);
        QTemporaryDir folder;
        const QString path = folder.filePath(QString::fromLatin1(FilePendingShiftCloses::fileName));
        if (kept == QLatin1String("first format")) {
            writeFirstFormat(path, openShift().shiftNo);
        } else {
            PendingShiftCloseKey key = keyOfOpenShift();
            // Any other value of the column leaves the key as it is, which is the "own" row.
            if (kept == QLatin1String("earlier shift")) key.shiftStart = key.shiftStart.addDays(-30);
            if (kept == QLatin1String("other device")) key.deviceId = QStringLiteral("valtora-demo-device-02");
            FilePendingShiftCloses(path).put(key, keptClosure("999.00"));
        }

        FakeShiftManagementRepository repository;
        FakeOnlineShiftGateway gateway;
        FakeShiftSlipPrinter printer;
        FilePendingShiftCloses pending(path);
        ScriptedTillSync sync;
        // Declared after the doubles it is given, so it is destroyed before them. The till is
        // online and there is no card terminal, which leaves the kept result as the one thing that
        // differs between rows.
        ShiftCloseWorkflow workflow(ShiftCloseWorkflow::Dependencies{
            .repository = repository,
            .gateway = gateway,
            .slipPrinter = printer,
            .pendingCloses = pending,
            .sync = sync,
            .isOnline = [] { return alwaysOnline(); },
            .canCloseOnline = {},
            .paymentTerminalHost = [](TerminalRegistration) { return noCardTerminal(); },
            .closeBatch = [](QString) { return noBatch(); },
            .deviceId = [] { return deviceIdOf(device); }});
        ShiftActuals counted;
        // Differs from the 900 of cash in the kept results, so the count made now is not the same
        // as the one kept.
        counted.cash = money("100");
        const ShiftCloseOutcome outcome =
            await(workflow.closeShift(counted, shiftCashier(), ShiftSlipLabels{}, openShift(), shiftTerminal()));

        // The request recorded by the gateway shows whether the ERP was asked. The totals alone
        // would not reveal a needless second request.
        QVERIFY2(gateway.sent.has_value() == erpAsked,
                 erpAsked ? "the shift was closed with a kept result of another shift, without asking the ERP"
                          : "the ERP was asked again although the shift's own result was kept");
        // The kept 999.00 for the shift's own result, the gateway's 123.45 in the other three
        // rows.
        QCOMPARE(outcome.result.totals.sales, money(erpAsked ? "123.45" : "999.00"));
        // Read through a new store, so the file itself is checked: once the close is done, nothing
        // may remain under the shift's key, whether it was kept beforehand or during the close.
        QVERIFY(!FilePendingShiftCloses(path).find(keyOfOpenShift()));
    }
};

QTEST_GUILESS_MAIN(TestPendingShiftCloses)
#include "tst_pending_shift_closes.moc"
