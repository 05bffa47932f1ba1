// The shift close end to end on real sockets: the real repository on the real schema, the real
// gateway through the shared ERP client against erp-sim, the card terminal client against
// card-terminal-sim and the PDF slip printer on a recording printing service. Only the upload-first
// run is a stand-in (the synchronisation engine has tests of its own): it is online or not, and its
// upload succeeds or fails.

#include "features/shift/shift_database.h"

#include "support/doubles/recording_print_service.h"
#include "core/printing/slip_print_job.h"
#include "money/data/card_terminal/kavo_card_payment_terminal.h"
#include "features/shift/application/shift_close_workflow.h"
#include "features/shift/data/online/file_pending_shift_closes.h"
#include "features/shift/data/online/http_online_shift_gateway.h"
#include "features/shift/data/slips/native_pdf_shift_slip_printer.h"
#include "features/shift/data/sqlite_local_shift_repository.h"
#include "features/shift/domain/local_shift_exceptions.h"
#include "features/shift/domain/slips/shift_slip_labels.h"
#include "support/await.h"
#include "support/doubles/scripted_till_sync.h"
#include "support/erp_sim_connection.h"

#include "card_terminal_sim.h"
#include "erp-sim/erp_sim_routes.h"
#include "erp-sim/erp_simulator.h"
#include "erp-sim/shift/shift_state.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QtTest>

using namespace valtora;
using namespace std::chrono_literals;
using erpsim::ErpSimFault;
using erpsim::ErpSimResponse;
using erpsim::Method;
using valtora::test::await;
using valtora::test::ShiftDatabase;

namespace {

// The one shift number the local row, the simulator's counters and the slip answer must agree on.
// The slip test uses the neighbouring number ending in 40 to stand for another shift.
const QString shiftNo = QStringLiteral("SFTJHB2Z-000041");

// Amounts are written as text so that -0.01 is exactly that and not the nearest double. The parse
// result is dereferenced at once, so the text has to be a valid decimal.
Decimal money(const char* text)
{
    return *Decimal::parse(text);
}

// The base supplies the simulator (erp) and the client. Member order matters: repository and
// slipPrinter are initialised from db and printing above them, and workflow stands below what it
// is built on, so it is destroyed before them.
struct CloseFixture : valtora::test::ErpSimConnection {
    ShiftDatabase db;
    SqliteLocalShiftRepository repository{db.database()};
    std::unique_ptr<HttpOnlineShiftGateway> gateway;
    std::shared_ptr<RecordingPrintService> printing = std::make_shared<RecordingPrintService>();
    NativePdfShiftSlipPrinter slipPrinter{makeSlipPrintJob(printing)};
    QTemporaryDir folder;
    std::unique_ptr<FilePendingShiftCloses> pending;
    CardTerminalSim cardTerminal;
    // Read again at each close, so a test can change it after construction. An empty optional
    // means that no card terminal is configured.
    std::optional<QString> cardHost = QStringLiteral("127.0.0.1");
    bool online = true;
    bool uploadFails = false;
    // Counts attempts, including the ones that fail, because uploadFirst raises it before it may
    // throw.
    int uploads = 0;
    ScriptedTillSync sync;
    std::unique_ptr<ShiftCloseWorkflow> workflow;
    // Runs before the constructor body, so the shift row exists by the time the workflow is built.
    qint64 shiftId = db.addShift(shiftNo);

    CloseFixture()
    {
        // Port 0 lets the system pick a free port. Listening has to come before restart(), which
        // reads the chosen port for the batch settlement.
        if (!cardTerminal.listen(0)) throw std::runtime_error("card-terminal-sim did not listen");
        // The limit of 1s is shorter than the 3s delay used in the time-out row further down;
        // raising it above that would let the late answer through.
        gateway = std::make_unique<HttpOnlineShiftGateway>(*client, 1s);
        printing->printers = {PrinterEntry{QStringLiteral("Slips"), true, true}};
        // The action is the part of the close that waits for the upload. It is handed to
        // uploadFirst, which decides whether it runs.
        sync.onAfterUpload = [this](SyncTerminal, ScriptedTillSync::Action action) {
            return uploadFirst(std::move(action));
        };
        restart();
    }

    // A new workflow over the pending closes read back from their file, as after a restart.
    void restart()
    {
        // The old workflow was built on *pending, so it must go before that object is replaced in
        // the next line.
        workflow.reset();
        // The folder belongs to the fixture and the file name is fixed, so the new object reads
        // what the previous one wrote.
        pending = std::make_unique<FilePendingShiftCloses>(folder.filePath(FilePendingShiftCloses::fileName));
        const quint16 cardPort = cardTerminal.port();
        workflow = std::make_unique<ShiftCloseWorkflow>(ShiftCloseWorkflow::Dependencies{
            .repository = repository,
            .gateway = *gateway,
            .slipPrinter = slipPrinter,
            .pendingCloses = *pending,
            .sync = sync,
            .isOnline = [this]() -> QCoro::Task<bool> { co_return online; },
            .canCloseOnline = [this](const LocalShift& shift) { return repository.canCloseOnline(shift); },
            .paymentTerminalHost = [this](TerminalRegistration) -> QCoro::Task<std::optional<QString>> {
                return hostOf(cardHost);
            },
            .closeBatch = [cardPort](QString host) -> QCoro::Task<bool> { return settle(cardPort, host); }});
    }

    // A coroutine that takes the host by value: its frame owns the copy, so the task depends
    // neither on the calling lambda nor on later changes to cardHost.
    static QCoro::Task<std::optional<QString>> hostOf(std::optional<QString> host) { co_return host; }

    static QCoro::Task<bool> settle(quint16 port, QString host)
    {
        // The terminal lives in the coroutine frame until the awaited batch ends. Returning the
        // inner task without co_await would destroy the terminal while the task still needs it.
        const KavoCardPaymentTerminal terminal(port, 2s, 2s);
        co_return co_await terminal.closeBatch(host);
    }

    // Throwing before the action means the close itself never starts. Awaiting the action here
    // lets a failure inside it pass out through the upload-first run.
    QCoro::Task<> uploadFirst(ScriptedTillSync::Action action)
    {
        ++uploads;
        if (uploadFails) throw std::runtime_error("The upload failed.");
        co_await action();
    }

    // Card is fixed at 40 and the other amounts keep their defaults. The lenient-answer test
    // relies on that 40 when the ERP leaves the card amount out.
    static ShiftActuals counted(const char* cash)
    {
        ShiftActuals actuals;
        actuals.cash = money(cash);
        actuals.card = money("40");
        return actuals;
    }

    // Reads the shift from the database on each call, so a second attempt starts from the row as
    // the first one left it. What the workflow throws comes out of await, where the tests catch
    // it.
    ShiftCloseOutcome close(const char* cash = "100")
    {
        return await(workflow->closeShift(counted(cash), ShiftDatabase::cashier(), shiftSlipLabels(),
                                          db.shift(shiftId), ShiftDatabase::registration()));
    }

    // The key the workflow keeps this fixture's shift under (no device id is given to it).
    PendingShiftCloseKey pendingKey()
    {
        // Must be built exactly as the workflow builds its key. With a different one find() would
        // come back empty, and the checks that nothing is kept would pass without proving
        // anything.
        return PendingShiftCloseKey::of(QString(), ShiftDatabase::registration(), db.shift(shiftId));
    }

    int closeRequests() { return int(erp.journal().entries(Method::Post, erpsim::routes::shiftClose).size()); }
    // Has no WHERE clause because the fixture adds a single shift; a second row would make the
    // answer ambiguous.
    bool closedLocally() { return !db.value("SELECT en_date FROM shift").isNull(); }
    void answerCloseWith(const QByteArray& body)
    {
        // A pushed fault serves one request: the next POST to the close route gets this body, and
        // later ones get the simulator's own answer again.
        erp.faults().push(Method::Post, erpsim::routes::shiftClose,
                          ErpSimFault::respond(ErpSimResponse{200, "application/json", body}));
    }
};

} // namespace

// Each test builds its own CloseFixture, so database, simulators, pending file and counters start
// fresh for every data row.
class TestShiftClose : public QObject {
    Q_OBJECT

private slots:
    void closesInTheErpThenLocallyThenSettlesAndPrints()
    {
        CloseFixture f;
        const ShiftCloseOutcome outcome = f.close("100.5");

        QCOMPARE(f.erp.shifts().closeAnswers(shiftNo), 1);
        const auto sent = QJsonDocument::fromJson(f.erp.journal().entries(Method::Post, erpsim::routes::shiftClose)
                                                      .last()
                                                      .body)
                              .object();
        QCOMPARE(sent.keys().size(), 8); // shiftNo and seven amounts, no debtor
        QCOMPARE(sent.value("actualCash").toDouble(), 100.5);
        QCOMPARE(outcome.result.totals.actuals.cash, money("100.5"));
        QVERIFY(outcome.result.shift.endTime.has_value());
        QVERIFY(f.closedLocally());
        QCOMPARE(f.db.value("SELECT sync_status FROM shift").text(), std::string("SYNCED"));
        QCOMPARE(outcome.bankBatchStatus, ShiftCloseBankBatchStatus::closed);
        QCOMPARE(f.cardTerminal.requests().size(), 1);
        QCOMPARE(outcome.slipStatus, ShiftCloseSlipStatus::printed);
        QCOMPARE(f.printing->jobNames(), QStringList{QStringLiteral("SHIFT CLOSE ") + shiftNo});
        // Once the local close has succeeded the kept ERP result has done its work and is removed.
        QVERIFY(!f.pending->find(f.pendingKey()));
    }

    void nothingIsAskedOfTheErpWhenTheShiftCannotCloseOnline_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::newRow("offline") << "offline";
        QTest::newRow("upload failed") << "upload";
        QTest::newRow("a sale not uploaded") << "pending";
    }

    void nothingIsAskedOfTheErpWhenTheShiftCannotCloseOnline()
    {
        QFETCH(QString, situation);
        CloseFixture f;
        if (situation == "offline") f.online = false;
        if (situation == "upload") f.uploadFails = true;
        if (situation == "pending") {
            // Online and upload both succeed in this row, so the refusal has to come from the
            // repository's canCloseOnline, which sees an invoice of this shift still pending.
            f.db.addInvoice(shiftNo, "INV", "10");
            f.db.exec("UPDATE invoice_header SET sync_status = 'PENDING'");
        }
        QVERIFY_THROWS_EXCEPTION(ShiftCloseOnlineRequiredException, f.close());
        QCOMPARE(f.closeRequests(), 0);
        QVERIFY(!f.closedLocally());
        // The batch is settled after the close, so a refused close must not reach the card
        // terminal at all.
        QCOMPARE(f.cardTerminal.requests().size(), 0);
    }

    void anUnreachableErpLeavesTheShiftOpen_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("time-out") << "delay";
        QTest::newRow("connection dropped") << "drop";
    }

    void anUnreachableErpLeavesTheShiftOpen()
    {
        QFETCH(QString, fault);
        CloseFixture f;
        f.erp.faults().push(Method::Post, erpsim::routes::shiftClose,
                            fault == "delay" ? ErpSimFault::delayBy(3s) : ErpSimFault::closeWithoutAnswer());
        // No answer gives the same exception as being offline, whereas an answer that refuses or
        // does not confirm gives OnlineShiftCloseException in the next test.
        QVERIFY_THROWS_EXCEPTION(ShiftCloseOnlineRequiredException, f.close());
        QVERIFY(!f.closedLocally());
    }

    void aRefusalOrAnUnconfirmedAnswerIsAnOnlineCloseFailure_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("refused") << 409 << QByteArray(R"({"success":false,"message":"Shift already closed"})");
        // Only the JSON boolean true confirms a close. The text "true" and the number 1 come with
        // status 200 and still count as failures.
        QTest::newRow("success as text") << 200 << QByteArray(R"({"success":"true"})");
        QTest::newRow("success as 1") << 200 << QByteArray(R"({"success":1})");
        QTest::newRow("no object") << 200 << QByteArray(R"([true])");
    }

    void aRefusalOrAnUnconfirmedAnswerIsAnOnlineCloseFailure()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        CloseFixture f;
        f.erp.faults().push(Method::Post, erpsim::routes::shiftClose,
                            ErpSimFault::respond(ErpSimResponse{status, "application/json", body}));
        QVERIFY_THROWS_EXCEPTION(OnlineShiftCloseException, f.close());
        QVERIFY(!f.closedLocally());
        // Nothing may be kept from an unconfirmed answer; a kept entry would let the next attempt
        // close locally without asking the ERP.
        QVERIFY(!f.pending->find(f.pendingKey()));
    }

    void readsTheAnswerLeniently()
    {
        CloseFixture f;
        // Key case is ignored (Success, SALES), amounts may be text ("250.10" becomes 250.1), and
        // a fractional count is cut, not rounded: 12.9 gives 12.
        f.answerCloseWith(R"({"Success":true,"shiftCloseInfo":{"ENDATE":"0001-01-01T00:00:00"},
                             "summary":{"SALES":"250.10","invoiceCount":12.9,"actualCash":"99.99","difference":-0.01}})");
        const ShiftCloseOutcome outcome = f.close("100");
        QCOMPARE(outcome.result.totals.sales, money("250.1"));
        QCOMPARE(outcome.result.totals.invoiceCount, 12);
        QCOMPARE(outcome.result.totals.actuals.cash, money("99.99")); // the ERP's, not the entered 100
        QCOMPARE(outcome.result.totals.actuals.card, money("40"));    // missing: as sent
        QCOMPARE(outcome.result.totals.difference, money("-0.01"));
        QVERIFY(outcome.result.shift.endTime->date().year() > 2000); // year 1 counts as missing
        QCOMPARE(f.db.value("SELECT actual_cash FROM shift").real(), 99.99);
    }

    void anAnswerWithoutSummaryClosesWithTheAmountsSent()
    {
        CloseFixture f;
        f.answerCloseWith(R"({"success":true})");
        const ShiftCloseOutcome outcome = f.close("75");
        // Apart from the actuals the totals stay at their defaults: without a summary, no sales or
        // difference is worked out locally.
        ShiftTotals expected;
        expected.actuals = CloseFixture::counted("75");
        QCOMPARE(outcome.result.totals, expected);
    }

    void aLostAnswerIsAnsweredAgainByTheErpOnTheNextAttempt()
    {
        CloseFixture f;
        // The ERP closes the shift but its answer never arrives.
        f.erp.faults().push(Method::Post, erpsim::routes::shiftClose, ErpSimFault::commitThenDrop());
        QVERIFY_THROWS_EXCEPTION(ShiftCloseOnlineRequiredException, f.close("100"));
        QVERIFY(!f.closedLocally());

        f.close("100");
        QVERIFY(f.closedLocally());
        // One closed shift but two answers: the repeated request got the first close back and did
        // not make a second one.
        QCOMPARE(f.erp.shifts().closedShiftCount(), 1);
        QCOMPARE(f.erp.shifts().closeAnswers(shiftNo), 2);
    }

    void aRestartBetweenTheErpCloseAndTheLocalCloseAsksTheErpNothingMore()
    {
        CloseFixture f;
        // The local close fails after the ERP has closed the shift.
        f.db.exec("CREATE TRIGGER refuse_close BEFORE UPDATE OF en_date ON shift "
                  "BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END");
        // The ERP has confirmed by now, so the database error comes out as it is, not as an online
        // failure, and the ERP's result stays in the pending file.
        QVERIFY_THROWS_EXCEPTION(sqlite::Error, f.close("100"));
        QVERIFY(!f.closedLocally());
        QCOMPARE(f.closeRequests(), 1);

        f.db.exec("DROP TRIGGER refuse_close");
        f.restart();
        const ShiftCloseOutcome outcome = f.close("5"); // other amounts: the ERP's first figures win

        QCOMPARE(f.closeRequests(), 1);
        // Still 1 after the second attempt: with a kept result the workflow skips the upload-first
        // run as well as the ERP request.
        QCOMPARE(f.uploads, 1);
        QVERIFY(f.closedLocally());
        QCOMPARE(outcome.result.totals.actuals.cash, money("100"));
        QCOMPARE(f.db.value("SELECT actual_cash FROM shift").integer(), 100);
        QVERIFY(!f.pending->find(f.pendingKey()));
        // Reading the file once more shows that the entry is gone from disk and not just from
        // memory.
        f.restart();
        QVERIFY(!f.pending->find(f.pendingKey()));
    }

    void theBankBatchNeverChangesTheClose_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("declines");
        QTest::addColumn<ShiftCloseBankBatchStatus>("status");
        QTest::newRow("no host") << "" << false << ShiftCloseBankBatchStatus::notConfigured;
        // Unlike the empty text, which the test turns into no host at all, the blanks reach the
        // workflow as a host and must be treated as not configured there.
        QTest::newRow("blank host") << "  " << false << ShiftCloseBankBatchStatus::notConfigured;
        QTest::newRow("declined") << "127.0.0.1" << true << ShiftCloseBankBatchStatus::failed;
        QTest::newRow("unreachable") << "127.0.0.2" << false << ShiftCloseBankBatchStatus::failed;
    }

    void theBankBatchNeverChangesTheClose()
    {
        QFETCH(QString, host);
        QFETCH(bool, declines);
        QFETCH(ShiftCloseBankBatchStatus, status);
        CloseFixture f;
        f.cardHost = host.isEmpty() ? std::nullopt : std::optional<QString>(host);
        if (declines) f.cardTerminal.setDefaultAnswer(CardTerminalSimAnswer::declined());
        const ShiftCloseOutcome outcome = f.close();
        QCOMPARE(outcome.bankBatchStatus, status);
        QVERIFY(f.closedLocally());
        // Counts connections, not requests, so even a connection opened and dropped without a
        // message would be noticed.
        if (status == ShiftCloseBankBatchStatus::notConfigured) QCOMPARE(f.cardTerminal.connectionsAccepted(), 0);
    }

    void theSlipFollowsTheErpsData_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<ShiftCloseSlipStatus>("status");
        QTest::addColumn<int>("jobs");
        // Copies are held between 1 and 5: 9 prints 5, 0 prints 1, and a value that is no number
        // falls back to 1.
        QTest::newRow("nine copies print five") << "copies 9" << ShiftCloseSlipStatus::printed << 5;
        QTest::newRow("zero copies print one") << "copies 0" << ShiftCloseSlipStatus::printed << 1;
        QTest::newRow("text copies print one") << "copies text" << ShiftCloseSlipStatus::printed << 1;
        QTest::newRow("another shift's slip") << "other shift" << ShiftCloseSlipStatus::unavailable << 0;
        QTest::newRow("empty reconciliation") << "no rows" << ShiftCloseSlipStatus::unavailable << 0;
        QTest::newRow("slip refused") << "refused" << ShiftCloseSlipStatus::unavailable << 0;
        // One job although the slip failed: the recording service notes the job even when its
        // answer is a refusal.
        QTest::newRow("printer refuses") << "printer" << ShiftCloseSlipStatus::failed << 1;
    }

    void theSlipFollowsTheErpsData()
    {
        QFETCH(QString, answer);
        QFETCH(ShiftCloseSlipStatus, status);
        QFETCH(int, jobs);
        CloseFixture f;
        // A complete slip answer that prints. Each row spoils one thing in it, so the resulting
        // status can be traced to that change.
        QJsonObject payload{
            {"header", QJsonObject{{"shiftNo", shiftNo}, {"endDateTime", "2024-03-01T16:00:00Z"}}},
            {"sales", QJsonObject{{"totalSales", 10}}},
            {"generalInfo", QJsonObject{{"transactionCount", 1}}},
            {"reconciliation",
             QJsonArray{QJsonObject{{"label", "Cash"}, {"expected", 10}, {"actual", 10}, {"difference", 0}}}}};
        QJsonObject body{{"success", true}, {"payload", payload}};
        if (answer == "copies 9") body["copies"] = 9;
        if (answer == "copies 0") body["copies"] = 0;
        if (answer == "copies text") body["copies"] = "many";
        if (answer == "other shift") {
            payload["header"] = QJsonObject{{"shiftNo", "SFTJHB2Z-000040"}, {"endDateTime", "2024-03-01T16:00:00Z"}};
            // QJsonObject has value semantics: body holds its own copy of payload, so a changed
            // payload has to be put back in.
            body["payload"] = payload;
        }
        if (answer == "no rows") {
            payload["reconciliation"] = QJsonArray();
            body["payload"] = payload;
        }
        if (answer == "printer") f.printing->answer = [](const RecordingPrintService::Job&) { return false; };
        // The fault sits on the slip route alone; the close route answers normally, which is why
        // the shift must end up closed in every row.
        f.erp.faults().push(Method::Post, erpsim::routes::shiftCloseSlip,
                            answer == "refused" ? ErpSimFault::respond(500)
                                                : ErpSimFault::respond(ErpSimResponse::json(200, body)));

        const ShiftCloseOutcome outcome = f.close();
        QCOMPARE(outcome.slipStatus, status);
        QCOMPARE(f.printing->jobs.size(), jobs);
        QVERIFY(f.closedLocally());
    }

    void anEndedShiftOrANegativeAmountIsRefusedAtOnce()
    {
        CloseFixture f;
        ShiftActuals actuals;
        actuals.voucher = money("-0.01");
        QVERIFY_THROWS_EXCEPTION(ShiftNotOpenException,
                                 await(f.workflow->closeShift(actuals, ShiftDatabase::cashier(), shiftSlipLabels(),
                                                              f.db.shift(f.shiftId), ShiftDatabase::registration())));
        // Ended in memory only; the database row is still open, so the refusal must come from the
        // shift passed in.
        const LocalShift ended = f.db.shift(f.shiftId).copyWith(QDateTime::currentDateTime());
        QVERIFY_THROWS_EXCEPTION(ShiftNotOpenException,
                                 await(f.workflow->closeShift({}, ShiftDatabase::cashier(), shiftSlipLabels(), ended,
                                                              ShiftDatabase::registration())));
        // Both refusals come before the upload-first run, so bad input costs no network traffic.
        QCOMPARE(f.uploads, 0);
    }
};

// The Q_OBJECT class is defined in this .cpp, so its moc output has to be included here, after the
// class.
QTEST_MAIN(TestShiftClose)
#include "tst_shift_close.moc"
