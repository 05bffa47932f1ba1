// The life of a money command after it left its page, over the real journal on the encrypted
// recovery database: what a start takes up and on which course, where the ERP's answer leaves the
// journal whatever became of the page, and where reading a command back leaves it.

#include "core/database/recovery/app_database.h"
#include "money/application/money_command_life.h"
#include "money/data/sqlite_money_journal.h"
#include "support/await.h"
#include "support/decimal.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <stdexcept>

using namespace valtora;
using test::await;
using test::dec;

namespace {

// Every database that init() makes is opened with this one key of 64 hex digits.
const QString databaseKey = QStringLiteral("00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff");
// The terminal whose commands the tests take up; a command left at till + 1 belongs to a neighbour
// and must stay out of the results.
constexpr qint64 till = 20;

// Refused, Offline and Lost are the three ways a hand-in fails here. Each text equals the word in
// the "answer" column that provokes it, so a test can compare what() with the column directly.
struct Refused final : std::runtime_error {
    Refused() : std::runtime_error("refused") {}
};
struct Offline final : std::runtime_error {
    Offline() : std::runtime_error("offline") {}
};
// Has no handler of its own in answerOfCaught(), so it stands for any failure that leaves open
// whether the ERP got the command.
struct Lost final : std::runtime_error {
    Lost() : std::runtime_error("lost") {}
};

// Sorts the exception being handled by rethrowing it, so it may be called only while a catch block
// is active; with no exception in flight, the bare throw ends the program.
HandInAnswer answerOfCaught()
{
    try {
        throw;
    } catch (const Refused&) {
        return HandInAnswer::refused;
    } catch (const Offline&) {
        return HandInAnswer::notSent;
    } catch (...) {
        // Whatever is neither a refusal nor a failure to send counts as unknown: the command may
        // have arrived, so it must not be taken for unsent.
        return HandInAnswer::unknown;
    }
}

} // namespace

// Lets the optional state travel through a test table's QVariant column. It specialises a Qt
// template, so it stands outside the anonymous namespace and names the type in full.
Q_DECLARE_METATYPE(std::optional<valtora::CardOperationState>)

class TestMoneyCommandLife : public QObject {
    Q_OBJECT

    QTemporaryDir folder_;
    // Declared after the folder and before the journal: members are destroyed in reverse order, so
    // the journal goes before the database it refers to, and the folder goes last.
    std::unique_ptr<AppDatabase> database_;
    std::unique_ptr<SqliteMoneyJournal> journal_;
    // One counter for database files, command keys and card transactions, raised by init() and by
    // leave(). After the first init() uses 1 for recovery-1.sqlite, the first command is command-2
    // and its card operation card-2.
    int ids_ = 0;

    // A command of the till in `state`, with a payload the page reads when `payload`, and a card
    // operation of `kind` left in `operation` when given.
    QString leave(MoneyCommandState state, bool payload, std::optional<CardOperationState> operation = std::nullopt,
                  CardOperationKind kind = CardOperationKind::purchase, qint64 terminalId = till)
    {
        MoneyCommand command;
        // The kind of the command follows the card operation: a refund belongs to a layby refund,
        // anything else to an instalment, the kind the take-up tests ask for.
        command.kind =
            kind == CardOperationKind::refund ? MoneyCommandKind::laybyRefund : MoneyCommandKind::laybyInstalment;
        command.key = QStringLiteral("command-%1").arg(++ids_);
        command.terminalId = terminalId;
        command.shiftNo = QStringLiteral("SHIFT-7");
        command.reference = QStringLiteral("LBRB000301");
        // Without this the payload keeps its default, and the readsPayload test for "action"
        // fails, as for a command stopped before its payload was written.
        if (payload) command.payloadJson = QStringLiteral("{\"action\":\"instalment\"}");
        // A release is not written as a starting state. The command first stands at cardOperations
        // and beginRelease() below moves it on, so the journal gets there through its own step.
        command.state = state == MoneyCommandState::releasing ? MoneyCommandState::cardOperations : state;
        await(journal_->prepare(command));
        if (operation) {
            CardOperation card;
            card.terminalTransactionId = QStringLiteral("card-%1").arg(ids_);
            card.commandKey = command.key;
            card.kind = kind;
            card.amount = dec("100");
            card.terminalId = terminalId;
            card.shiftNo = command.shiftNo;
            await(journal_->writeCardOperation(card));
            // A pending operation is left as writeCardOperation() stored it; any other state is
            // set in a second step, after the operation exists under its transaction id.
            if (*operation != CardOperationState::pending)
                await(journal_->setCardOperationState(card.terminalTransactionId, *operation, QString()));
        }
        // Comes last, so that the release begins on a command whose card operation already has its
        // final state.
        if (state == MoneyCommandState::releasing)
            await(journal_->beginRelease(command.key,
                                         MoneyCommandRelease{QStringLiteral("sipho.m"), QDateTime::currentDateTimeUtc(),
                                                             QStringLiteral("refused"), QString()}));
        return command.key;
    }

    // Reads the state afresh from the journal. The key must be one the journal holds, as the
    // result is dereferenced unchecked.
    MoneyCommandState stateOf(const QString& key) { return await(journal_->command(key))->state; }

private slots:
    // Runs before each test and each table row, giving each a database file of its own, so
    // commands of an earlier row cannot appear in open(till). The journal is dropped before its
    // database is closed.
    void init()
    {
        journal_.reset();
        if (database_) await(database_->close());
        database_ =
            AppDatabase::openEncrypted(folder_.filePath(QStringLiteral("recovery-%1.sqlite").arg(++ids_)), databaseKey);
        journal_ = std::make_unique<SqliteMoneyJournal>(*database_);
    }

    void cleanupTestCase()
    {
        // The last database has no following init() to close it, so it is closed here, before the
        // temporary folder is removed along with the test object.
        journal_.reset();
        if (database_) await(database_->close());
    }

    void aStartTakesUpEachOpenCommandOnItsCourse_data()
    {
        // States travel as int and are cast back in the test, which spares the enum a metatype
        // declaration.
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("payload");
        QTest::addColumn<std::optional<CardOperationState>>("operation");
        // An empty string means that neither callback of the page was called for the command.
        QTest::addColumn<QString>("taken");  // what the page was given, or what became of the command
        QTest::addColumn<int>("afterwards"); // the command's state in the journal then
        using S = MoneyCommandState;
        using C = CardOperationState;
        const std::optional<C> none;
        QTest::newRow("prepared") << int(S::prepared) << true << none << "unsent" << int(S::prepared);
        QTest::newRow("card charged, never sent")
            << int(S::cardOperations) << true << std::optional(C::approved) << "unsent" << int(S::cardOperations);
        // Sent, outcomeUnknown and accepted all reach the page as "unknown": in each the ERP may
        // already hold the command, so it is not offered as unsent.
        QTest::newRow("sent") << int(S::sent) << true << none << "unknown" << int(S::sent);
        QTest::newRow("answer lost") << int(S::outcomeUnknown) << true << none << "unknown" << int(S::outcomeUnknown);
        QTest::newRow("accepted, not recorded") << int(S::accepted) << true << none << "unknown" << int(S::accepted);
        QTest::newRow("refused") << int(S::refused) << true << std::optional(C::approved) << "refused"
                                 << int(S::refused);
        // A recorded command goes to endRecorded instead of takeUp. Its state stays as it was
        // because the callback in this test writes nothing to the journal.
        QTest::newRow("recorded") << int(S::recorded) << true << std::optional(C::approved) << "recorded"
                                  << int(S::recorded);
        QTest::newRow("release under way")
            << int(S::releasing) << true << std::optional(C::approved) << "" << int(S::releasing);
        // No readable payload and no card money: nothing can be sent and nothing is owed, so the
        // take-up itself ends the command as done. A declined charge counts the same.
        QTest::newRow("stopped before its payload") << int(S::cardOperations) << false << none << "" << int(S::done);
        QTest::newRow("stopped before its payload, charge declined")
            << int(S::cardOperations) << false << std::optional(C::declined) << "" << int(S::done);
        // Here money moved, or may have moved when the answer was lost, so the command stays open
        // at cardOperations although the page cannot read it.
        QTest::newRow("stopped before its payload, card charged")
            << int(S::cardOperations) << false << std::optional(C::approved) << "" << int(S::cardOperations);
        QTest::newRow("stopped before its payload, answer lost")
            << int(S::cardOperations) << false << std::optional(C::unknown) << "" << int(S::cardOperations);
    }

    // Nothing the page is given is ever a release under way, and a command whose card money moved
    // is never ended without it.
    void aStartTakesUpEachOpenCommandOnItsCourse()
    {
        QFETCH(int, state);
        QFETCH(bool, payload);
        QFETCH(std::optional<CardOperationState>, operation);
        QFETCH(QString, taken);
        QFETCH(int, afterwards);
        const QString key = leave(MoneyCommandState(state), payload, operation);
        // The neighbouring terminal's command would be taken up as "unsent" if it slipped through,
        // and would show as a second entry in `given`.
        leave(MoneyCommandState::prepared, true, std::nullopt, CardOperationKind::purchase, till + 1);

        QObject page;
        QStringList given;
        OpenCommandPage how;
        how.kinds = {MoneyCommandKind::laybyInstalment};
        // Stands for the page's own reading of its payload; it is true for exactly those commands
        // that leave() gave one.
        how.readsPayload = [](const MoneyCommand& open) { return open.payloadJson.contains(QLatin1String("action")); };
        how.endRecorded = [&given](QString commandKey) -> QCoro::Task<> {
            given.append(QStringLiteral("recorded ") + commandKey);
            co_return;
        };
        // Notes course and key as one text, such as "unsent command-2", to match the expected
        // value below. Any course other than unsent and refused is written as "unknown". Returning
        // true lets the take-up go on to the next command.
        how.takeUp = [&given](MoneyCommand open, OpenCommandCourse course) -> QCoro::Task<bool> {
            const char* named = course == OpenCommandCourse::unsent    ? "unsent "
                                : course == OpenCommandCourse::refused ? "refused "
                                                                       : "unknown ";
            given.append(QLatin1String(named) + open.key);
            co_return true;
        };
        // The result is true for every row, also where the page was given nothing, so it does not
        // tell whether a command was taken; `given` does. The callbacks hold `given` by reference,
        // which is sound because await finishes before it goes out of scope.
        QVERIFY(await(takeUpOpenCommands(&page, *journal_, till, await(journal_->open(till)), how)));
        QCOMPARE(given, taken.isEmpty() ? QStringList{} : QStringList{taken + QLatin1Char(' ') + key});
        QCOMPARE(stateOf(key), MoneyCommandState(afterwards));
    }

    // A page that holds one command at a time stops the take-up at the first it takes.
    void aPageThatTakesOneCommandStopsTheTakeUp()
    {
        // Two commands are open, both of a kind and payload the page takes. The refused one was
        // left first and is offered first; the sent one would follow if the take-up went on.
        const QString first = leave(MoneyCommandState::refused, true);
        leave(MoneyCommandState::sent, true);
        QObject page;
        QStringList given;
        OpenCommandPage how;
        how.kinds = {MoneyCommandKind::laybyInstalment};
        how.readsPayload = [](const MoneyCommand&) { return true; };
        how.endRecorded = [](QString) -> QCoro::Task<> { co_return; };
        how.takeUp = [&given](MoneyCommand open, OpenCommandCourse) -> QCoro::Task<bool> {
            given.append(open.key);
            // False says the page is now occupied, and ends the take-up without making its result
            // false.
            co_return false;
        };
        QVERIFY(await(takeUpOpenCommands(&page, *journal_, till, await(journal_->open(till)), how)));
        QCOMPARE(given, QStringList{first});
    }

    void theErpsAnswerReachesTheJournal_data()
    {
        // `before` is the state ahead of the attempt and `journalled` the one after it. An offline
        // attempt must put back what stood before, so those rows have the same state in both
        // columns.
        QTest::addColumn<int>("before");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("journalled");
        using S = MoneyCommandState;
        QTest::newRow("accepted") << int(S::cardOperations) << "accepted" << int(S::accepted);
        QTest::newRow("refused") << int(S::cardOperations) << "refused" << int(S::refused);
        QTest::newRow("answer lost") << int(S::cardOperations) << "lost" << int(S::outcomeUnknown);
        QTest::newRow("nothing sent, never sent before")
            << int(S::cardOperations) << "offline" << int(S::cardOperations);
        QTest::newRow("nothing sent, refused before") << int(S::refused) << "offline" << int(S::refused);
        // Never made releasable by an attempt that did not leave the till.
        QTest::newRow("nothing sent, answer lost before")
            << int(S::outcomeUnknown) << "offline" << int(S::outcomeUnknown);
    }

    // The journal shows the command sent before it goes, and takes the answer before the page hears
    // of it: a page gone meanwhile leaves nothing a restart would read wrongly, and what the sending
    // threw reaches the page.
    void theErpsAnswerReachesTheJournal()
    {
        QFETCH(int, before);
        QFETCH(QString, answer);
        QFETCH(int, journalled);
        const QString key = leave(MoneyCommandState(before), true);
        std::optional<MoneyCommandState> whileSent;
        // The closure is kept in a named std::function because a coroutine lambda reads its
        // captures from the closure, which must outlive the running task. It reads the journal
        // from inside the sending, the one moment at which the passing state can be seen.
        std::function<QCoro::Task<int>()> send = [this, key, answer, &whileSent]() -> QCoro::Task<int> {
            whileSent = stateOf(key);
            if (answer == QLatin1String("refused")) throw Refused();
            if (answer == QLatin1String("offline")) throw Offline();
            if (answer == QLatin1String("lost")) throw Lost();
            co_return 7;
        };
        std::optional<int> result;
        QString thrown;
        try {
            // An exception thrown in `send` is sorted by answerOfCaught, written to the journal
            // and then passed on to this caller, so both the journal and `thrown` can be checked.
            result = await(sendMoneyCommand<int>(*journal_, key, MoneyCommandState::sent, send, answerOfCaught));
        } catch (const std::exception& error) {
            thrown = QString::fromUtf8(error.what());
        }
        // Holds for all rows, offline too: the command is marked sent before the attempt, and the
        // earlier state returns only once it is known that nothing left the till.
        QCOMPARE(whileSent, std::optional(MoneyCommandState::sent));
        QCOMPARE(stateOf(key), MoneyCommandState(journalled));
        // On success a result must be present, so an unexpected exception fails here with an empty
        // optional. Otherwise the text of the exception must be the very word in `answer`, showing
        // that it came through unchanged.
        if (answer == QLatin1String("accepted"))
            QCOMPARE(result, std::optional<int>(7));
        else
            QCOMPARE(thrown, answer);
    }

    // A command whose release is under way never goes again, whatever a page still shows of it.
    void aCommandBeingReleasedIsNeverSent()
    {
        // The approved charge makes this the costly case: sending while a release is under way
        // could book a command whose card money is being given up.
        const QString key = leave(MoneyCommandState::releasing, true, CardOperationState::approved);
        bool sent = false;
        std::function<QCoro::Task<int>()> send = [&sent]() -> QCoro::Task<int> {
            sent = true;
            co_return 7;
        };
        QVERIFY_THROWS_EXCEPTION(
            MoneyCommandUnsentException,
            await(sendMoneyCommand<int>(*journal_, key, MoneyCommandState::sent, send, answerOfCaught)));
        // The exception alone would not prove that the sending was held back; the flag shows
        // `send` never ran, and the state shows the release was left untouched.
        QVERIFY(!sent);
        QCOMPARE(stateOf(key), MoneyCommandState::releasing);
    }

    void aReadBackEndsTheCommandOrKeepsItsMoney_data()
    {
        // `booked` is whether the ERP holds the command, `sentAgain` whether the page will hand it
        // in once more, and `refund` the state of its card refund, if there is one.
        QTest::addColumn<bool>("booked");
        QTest::addColumn<bool>("sentAgain");
        QTest::addColumn<std::optional<CardOperationState>>("refund");
        QTest::addColumn<int>("end");
        QTest::addColumn<int>("afterwards");
        using S = MoneyCommandState;
        const std::optional<CardOperationState> none;
        // The state stays outcomeUnknown because endReadBack leaves recording to the callback,
        // which here just notes the key.
        QTest::newRow("booked") << true << false << none << int(ReadBackEnd::recorded) << int(S::outcomeUnknown);
        // The refund is paid, but the command goes again, so it stays open in its old state rather
        // than being ended or held.
        QTest::newRow("not booked, to go again") << false << true << std::optional(CardOperationState::approved)
                                                 << int(ReadBackEnd::handInAgain) << int(S::outcomeUnknown);
        QTest::newRow("not booked, nothing moved") << false << false << none << int(ReadBackEnd::ended) << int(S::done);
        // Same paid refund, but nothing will be sent again: the command moves to refused, which
        // keeps it open, whereas done would lose sight of the money.
        QTest::newRow("not booked, card refund paid") << false << false << std::optional(CardOperationState::approved)
                                                      << int(ReadBackEnd::held) << int(S::refused);
    }

    // Card money that moved for a command the ERP does not hold is never let go by a read-back: it
    // goes again, or waits for a supervisor.
    void aReadBackEndsTheCommandOrKeepsItsMoney()
    {
        QFETCH(bool, booked);
        QFETCH(bool, sentAgain);
        QFETCH(std::optional<CardOperationState>, refund);
        QFETCH(int, end);
        QFETCH(int, afterwards);
        // Each row starts at outcomeUnknown, the state in which a read-back is needed, and as a
        // refund command even where no card operation is left.
        const QString key = leave(MoneyCommandState::outcomeUnknown, true, refund, CardOperationKind::refund);
        QStringList recorded;
        const ReadBackEnd came = await(
            endReadBack(*journal_, till, key, booked, sentAgain, [&recorded](QString commandKey) -> QCoro::Task<> {
                recorded.append(commandKey);
                co_return;
            }));
        QCOMPARE(int(came), end);
        // The callback must run once for a booked command and not at all otherwise.
        QCOMPARE(recorded, booked ? QStringList{key} : QStringList{});
        QCOMPARE(stateOf(key), MoneyCommandState(afterwards));
    }
};

// No widget is made here, so a core application without a display is enough.
QTEST_GUILESS_MAIN(TestMoneyCommandLife)
#include "tst_money_command_life.moc"
