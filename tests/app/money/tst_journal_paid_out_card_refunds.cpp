// The card refunds paid out by releases as the shift and the reprints read them from the real money
// journal: each slip names the refund's command (invoice or lay-by), reason, supervisor and cashier
// and the registered terminal; the shift counts only its own refunds of its own terminal.

#include "app/journal_paid_out_card_refunds.h"
#include "core/database/recovery/app_database.h"
#include "money/data/sqlite_money_journal.h"
#include "support/await.h"
#include "support/decimal.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace valtora;
using test::await;
using test::dec;

namespace {

const QString key = QStringLiteral("00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff");
const QDateTime start = QDateTime::fromString(QStringLiteral("2027-03-03T08:00:00.000Z"), Qt::ISODateWithMs);

// The id 20 is what the journal rows are matched by, while terminalNo 1 is what a slip carries, so
// the two differ on purpose.
TerminalRegistration rosebank()
{
    return TerminalRegistration{.id = 20, .branchId = 1, .branchName = QStringLiteral("Rosebank"), .terminalNo = 1};
}

} // namespace

class TestJournalPaidOutCardRefunds : public QObject {
    Q_OBJECT

    QTemporaryDir folder;
    // Declared after the folder and before the journal: members are destroyed in reverse, so the
    // journal goes first, then the database it was built from, then the folder with the file.
    std::unique_ptr<AppDatabase> database;
    std::unique_ptr<SqliteMoneyJournal> journal;

    // Takes one card refund through the whole journal sequence: the command is prepared, its card
    // operation is written and approved, the command ends refused, then it is released and the
    // money recorded as paid out. The uuid ties the operation to its command, and the id names the
    // operation in the later calls.
    void paidOut(const QString& uuid, MoneyCommandKind kind, qint64 terminalId, const QString& shiftNo,
                 const QString& reference, const QString& id, const char* amount, int minutes)
    {
        MoneyCommand command;
        command.kind = kind;
        command.key = uuid;
        command.terminalId = terminalId;
        command.shiftNo = shiftNo;
        command.reference = reference;
        await(journal->prepare(command));
        CardOperation refund;
        refund.terminalTransactionId = id;
        refund.commandKey = uuid;
        refund.kind = CardOperationKind::refund;
        refund.amount = dec(amount);
        await(journal->writeCardOperation(refund));
        await(journal->setCardOperationState(id, CardOperationState::approved, {}));
        await(journal->setState(uuid, MoneyCommandState::refused));
        // The release and the payout share this time; 2 minutes gives 120 seconds after the start,
        // 08:02 UTC.
        const QDateTime at = start.addSecs(60 * minutes);
        await(journal->beginRelease(uuid, MoneyCommandRelease{QStringLiteral("Pieter Botha"), at,
                                                              QStringLiteral("The ERP refused it."), {}}));
        // The cashier is named only in this record, whereas the supervisor is also in the release.
        await(journal->recordPaidOut(id, CardMoneyPaidOut{QStringLiteral("Pieter Botha"), at,
                                                          QStringLiteral("Thandi Mokoena")}));
    }

private slots:
    void init()
    {
        // Runs before each test function, so from the second one on an earlier journal is still
        // there and must go before its database closes.
        journal.reset();
        if (database) await(database->close());
        // The folder lasts for the whole run, so the time in the name keeps an earlier function's
        // rows out of these counts.
        database = AppDatabase::openEncrypted(folder.filePath(QStringLiteral("recovery-%1.sqlite")
                                                                  .arg(QDateTime::currentMSecsSinceEpoch())),
                                              key);
        journal = std::make_unique<SqliteMoneyJournal>(*database);
        // Terminal 20 has two refunds in S7 and one in S6, and terminal 21 reuses the number S7.
        // Filtering by shift alone would therefore count three refunds for S7, 1008.97 instead of
        // 909.97.
        paidOut(QStringLiteral("return-1"), MoneyCommandKind::normalReturn, 20, QStringLiteral("S7"),
                QStringLiteral("INVJHB1Z000101"), QStringLiteral("TXN-1"), "409.97", 1);
        paidOut(QStringLiteral("layby-1"), MoneyCommandKind::laybyRefund, 20, QStringLiteral("S7"),
                QStringLiteral("LB1-00007"), QStringLiteral("TXN-2"), "500", 2);
        paidOut(QStringLiteral("return-2"), MoneyCommandKind::normalReturn, 20, QStringLiteral("S6"),
                QStringLiteral("INVJHB1Z000099"), QStringLiteral("TXN-3"), "12.5", 3);
        paidOut(QStringLiteral("other-till"), MoneyCommandKind::normalReturn, 21, QStringLiteral("S7"),
                QStringLiteral("INVJHB2Z000001"), QStringLiteral("TXN-4"), "99", 4);
    }

    void cleanupTestCase()
    {
        journal.reset();
        if (database) await(database->close());
    }

    void theShiftCountsItsOwnRefundsOfItsTerminal()
    {
        // No source of the registration is given, because these calls name the terminal
        // themselves.
        JournalPaidOutCardRefunds refunds(*journal, {});
        QCOMPARE(await(refunds.paidOutCardRefunds(20, QStringLiteral("S7"))), (PaidOutCardRefundTotals{2, dec("909.97")}));
        QCOMPARE(await(refunds.paidOutCardRefunds(20, QStringLiteral("S6"))), (PaidOutCardRefundTotals{1, dec("12.5")}));
        // A shift without refunds gives empty totals, not an error.
        QCOMPARE(await(refunds.paidOutCardRefunds(20, QStringLiteral("S8"))), PaidOutCardRefundTotals{});
        QCOMPARE(await(refunds.paidOutCardRefunds(21, QStringLiteral("S7"))), (PaidOutCardRefundTotals{1, dec("99")}));
    }

    void theSlipsNameTheRegisteredTerminalsRefunds()
    {
        // The lambda is a coroutine and captures nothing, so its body never depends on the lambda
        // object still existing.
        JournalPaidOutCardRefunds refunds(*journal, []() -> QCoro::Task<std::optional<TerminalRegistration>> {
            co_return rosebank();
        });
        const QList<PaidOutCardRefundSlip> slips = await(refunds.paidOutCardRefunds());
        // Both shifts of terminal 20 are listed; TXN-4 of terminal 21 is left out.
        QCOMPARE(slips.size(), 3);
        // The latest payout comes first: minutes 3, 2 and 1 give TXN-3, TXN-2 and TXN-1.
        QCOMPARE(slips[0].transactionId, QStringLiteral("TXN-3"));
        const PaidOutCardRefundSlip& layby = slips[1];
        QCOMPARE(layby.transactionId, QStringLiteral("TXN-2"));
        // The command's kind decides the document, and its reference becomes the document number.
        QCOMPARE(layby.document, PaidOutCardRefundSlip::Document::layby);
        QCOMPARE(layby.documentNo, QStringLiteral("LB1-00007"));
        QCOMPARE(layby.commandId, QStringLiteral("layby-1"));
        QCOMPARE(layby.amount, dec("500"));
        QCOMPARE(layby.supervisor, QStringLiteral("Pieter Botha"));
        QCOMPARE(layby.reason, QStringLiteral("The ERP refused it."));
        QCOMPARE(layby.cashier, QStringLiteral("Thandi Mokoena"));
        QCOMPARE(layby.shiftNo, QStringLiteral("S7"));
        QCOMPARE(layby.terminalNo, qint64(1));
        QCOMPARE(layby.branchName, QStringLiteral("Rosebank"));
        // QDateTime compares moments, so this holds in whatever time zone the test runs.
        QCOMPARE(layby.paidOutAt, start.addSecs(120).toLocalTime());
        QCOMPARE(slips[2].document, PaidOutCardRefundSlip::Document::invoice);
        QCOMPARE(slips[2].documentNo, QStringLiteral("INVJHB1Z000101"));
    }

    void withoutARegisteredTerminalTheSlipsAreUnavailable()
    {
        JournalPaidOutCardRefunds refunds(*journal, []() -> QCoro::Task<std::optional<TerminalRegistration>> {
            co_return std::nullopt;
        });
        // A missing registration must throw, since an empty list would read as no refunds paid
        // out.
        QVERIFY_THROWS_EXCEPTION(ReprintException, await(refunds.paidOutCardRefunds()));
    }
};

QTEST_GUILESS_MAIN(TestJournalPaidOutCardRefunds)
#include "tst_journal_paid_out_card_refunds.moc"
