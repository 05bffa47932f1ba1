// The reprints controller over a scripted source and a recording printer: what listing and a reprint
// leave in the state and hand to the source and the printer, which failure value each fault becomes,
// the checks before the supervisor's code, and that nothing changes once the controller is closed.

#include "features/reprints/application/reprints_controller.h"
#include "support/await.h"
#include "support/held_answer_gate.h"

#include <QCoro/QCoroSignal>
#include <QtTest>

#include <memory>
#include <stdexcept>

using namespace valtora;
using namespace valtora::test;

// Needed for the table columns below; the exception pointer is among them so that a row can carry
// the very fault a fake is to raise.
Q_DECLARE_METATYPE(std::exception_ptr)
Q_DECLARE_METATYPE(valtora::ReprintKind)
Q_DECLARE_METATYPE(valtora::ReprintFormat)
Q_DECLARE_METATYPE(valtora::ReprintFailure)
Q_DECLARE_METATYPE(valtora::ReprintNotice)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

using Gate = test::HeldAnswerGate;

// The source: a fixed list and one job per reprint, or the failure it is told to raise. Answers
// are copies: QCoro moves from an lvalue given to co_return.
class ScriptedGateway final : public ReprintsGateway {
public:
    // The second entry has an empty text and no amount, so comparing the whole list with the state
    // also shows that such gaps come through unchanged.
    QList<ReprintEntry> entries{
        ReprintEntry{QStringLiteral("INV2"), QDateTime(QDate(2027, 3, 3), QTime(9, 5)), QStringLiteral("Ana"), 95.0},
        ReprintEntry{QStringLiteral("INV1"), QDateTime(QDate(2027, 2, 25), QTime(8, 0)), QString(), std::nullopt}};
    std::exception_ptr listFailure;
    std::exception_ptr prepareFailure;
    // When set, a reprint waits for the gate before it answers.
    Gate* gate = nullptr;
    // Both records are written before a scripted failure is raised, so they count the times the
    // source was asked and not the times it answered.
    QList<std::pair<ReprintKind, QString>> listed;
    QList<std::pair<ReprintRequest, QString>> prepared;

    // Static and shared with the test, which calls it on the expected request. The printer's jobs
    // then compare equal only if the controller passed both the request and the answer on
    // unchanged.
    static QList<ReprintJob> jobsFor(const ReprintRequest& request)
    {
        return {ReprintJob{request.kind, ReprintPayload{{"number", request.number.toStdString()}}, request.copies,
                           request.format, true}};
    }

    QCoro::Task<QList<ReprintEntry>> list(ReprintKind kind, QString shiftNo) override
    {
        listed.append({kind, shiftNo});
        if (listFailure) std::rethrow_exception(listFailure);
        co_return QList<ReprintEntry>(entries);
    }

    QCoro::Task<QList<ReprintJob>> prepare(ReprintRequest request, QString supervisorCode) override
    {
        // Recorded before the wait at the gate. nothingPrintsOnceTheControllerIsGone watches this
        // list to know that the reprint has reached the source.
        prepared.append({request, supervisorCode});
        // Waiting on a signal misses an emission that has already happened, so the gate may be
        // opened only after the call is recorded. Record and wait run without a pause between
        // them, so seeing the record is enough.
        if (gate != nullptr) co_await qCoro(gate, &Gate::opened);
        if (prepareFailure) std::rethrow_exception(prepareFailure);
        co_return jobsFor(request);
    }
};

// Keeps the arguments of each call and can then fail. Because the call is stored first, a failing
// printer still shows one call, which tells a print failure from a reprint that never reached the
// printer.
class RecordingPrinter final : public ReprintSlipPrinter {
public:
    struct Call {
        QList<ReprintJob> jobs;
        ReprintLabels labels;
        std::optional<QString> printerName;
    };
    QList<Call> calls;
    std::exception_ptr failure;

    QCoro::Task<void> printJobs(QList<ReprintJob> jobs, ReprintLabels labels, std::optional<QString> printerName) override
    {
        calls.append(Call{jobs, labels, printerName});
        if (failure) std::rethrow_exception(failure);
        co_return;
    }
};

// Passed to the controller and later compared with what the slip printer lookup was asked for.
const TerminalRegistration terminal{20, 10, QStringLiteral("Main"), 2};

// One label is enough, as the recording printer only stores the labels and the test compares them
// as a whole.
ReprintLabels copyLabels()
{
    ReprintLabels labels;
    labels.set(QStringLiteral("copy"), QStringLiteral("COPY"));
    return labels;
}

} // namespace

class ReprintsControllerTest : public QObject {
    Q_OBJECT

    ScriptedGateway gateway;
    // The controller works on these two fakes themselves, not on copies: cases set failures on
    // them after it has been built. They must therefore outlive it, which cleanup() ensures by
    // destroying it after each case.
    RecordingPrinter printer;
    QList<TerminalRegistration> slipPrinterAsked;
    std::unique_ptr<ReprintsController> controller;
    QList<ReprintsState> published;

private slots:
    void init()
    {
        // Assigning new fakes clears records, failures and the gate pointer left by the previous
        // case. No controller exists at this point, so none sees them change.
        gateway = ScriptedGateway();
        printer = RecordingPrinter();
        slipPrinterAsked.clear();
        published.clear();
        controller = std::make_unique<ReprintsController>(ReprintsControllerParts{
            gateway, printer,
            [this](TerminalRegistration asked) -> QCoro::Task<std::optional<QString>> {
                // Records the question before answering, so a case can show that the lookup was
                // not made at all as well as what it was asked.
                slipPrinterAsked.append(asked);
                co_return QStringLiteral("SLIP-1");
            },
            terminal});
        // Connected after construction, so the record holds published changes only and not the
        // starting state.
        connect(controller.get(), &ReprintsController::stateChanged, this,
                [this](const ReprintsState& state) { published.append(state); });
    }

    void cleanup() { controller.reset(); }

    // A kind with a list shows its loading, then the source's slips; another kind drops them.
    void choosingAKindListsItsRecentSlips()
    {
        await(controller->chooseKind(ReprintKind::giftInvoice));
        QCOMPARE(gateway.listed, (QList<std::pair<ReprintKind, QString>>{{ReprintKind::giftInvoice, QString()}}));
        // Three states for one choice: the new kind while still idle, the loading state with an
        // empty list, and the answer. Adding or merging a publication in the controller changes
        // this count.
        QCOMPARE(published.size(), 3);
        QCOMPARE(published[0].kind, ReprintKind::giftInvoice);
        QVERIFY(!published[0].busy);
        QVERIFY(published[1].busy && published[1].entries.isEmpty());
        QCOMPARE(controller->state().entries, gateway.entries);
        QVERIFY(!controller->state().busy && !controller->state().failure);
        QCOMPARE(published.last(), controller->state());

        // A transfer is chosen without asking the source, so the count stays at 1, and the gift
        // invoices of the previous kind must not stay on screen.
        await(controller->chooseKind(ReprintKind::ibt));
        QCOMPARE(gateway.listed.size(), 1);
        QCOMPARE(controller->state().kind, ReprintKind::ibt);
        QVERIFY(controller->state().entries.isEmpty());
    }

    // Payouts list those of one shift, and ask for it before the source is asked.
    void payoutsListTheSlipsOfTheirShift()
    {
        // Choosing payouts does not ask the source, since the shift number is not known yet; it
        // comes with loadRecent.
        await(controller->chooseKind(ReprintKind::payout));
        QVERIFY(gateway.listed.isEmpty());
        await(controller->loadRecent(QStringLiteral("  ")));
        QCOMPARE(controller->state().notice, std::optional(ReprintNotice::shiftNumberNeeded));
        QVERIFY(gateway.listed.isEmpty());

        // The blanks are trimmed before the source sees the number, and the successful load clears
        // the notice of the blank attempt.
        await(controller->loadRecent(QStringLiteral(" 41 ")));
        QCOMPARE(gateway.listed, (QList<std::pair<ReprintKind, QString>>{{ReprintKind::payout, QStringLiteral("41")}}));
        QCOMPARE(controller->state().entries.size(), 2);
        QVERIFY(!controller->state().notice);
    }

    void aReprintGoesToThePrinter_data()
    {
        QTest::addColumn<ReprintKind>("kind");
        QTest::addColumn<ReprintFormat>("format");
        QTest::addColumn<QString>("customer");
        QTest::addColumn<std::optional<QString>>("customerNo");
        QTest::addColumn<ReprintFormat>("sentFormat");
        QTest::addColumn<std::optional<QString>>("printerName");
        const std::optional<QString> slip(QStringLiteral("SLIP-1"));
        const std::optional<QString> none;
        // A4 and a customer number are both set but belong to debtor receipts. For an invoice the
        // request must go out as a slip with no customer number.
        QTest::newRow("invoice on the slip printer, a format chosen earlier ignored")
            << ReprintKind::invoice << ReprintFormat::a4 << QStringLiteral("C2") << none << ReprintFormat::slip << slip;
        // The customer number arrives trimmed. No printer name is handed over for A4, and the
        // terminal's slip printer is not looked up either.
        QTest::newRow("debtor receipt on A4 goes to the default printer")
            << ReprintKind::debtorPayment << ReprintFormat::a4 << QStringLiteral(" C2 ") << std::optional(QStringLiteral("C2"))
            << ReprintFormat::a4 << none;
        QTest::newRow("debtor receipt as a slip")
            << ReprintKind::debtorPayment << ReprintFormat::slip << QStringLiteral("C2") << std::optional(QStringLiteral("C2"))
            << ReprintFormat::slip << slip;
    }

    void aReprintGoesToThePrinter()
    {
        QFETCH(ReprintKind, kind);
        QFETCH(ReprintFormat, format);
        QFETCH(QString, customer);
        QFETCH(std::optional<QString>, customerNo);
        QFETCH(ReprintFormat, sentFormat);
        QFETCH(std::optional<QString>, printerName);
        // The kind, format and copies are set before select(), because select() builds the request
        // from them. The request is then checked in the state before any code is given.
        await(controller->chooseKind(kind));
        controller->chooseFormat(format);
        controller->chooseCopies(3);

        // The blanks around "R1" are trimmed, as the expected number shows.
        QVERIFY(controller->select(QStringLiteral(" R1 "), customer));
        // From here until a code is given or the choice is dropped the controller is busy, with
        // authorising marking that it waits for the supervisor.
        QVERIFY(controller->state().busy && controller->state().authorising);
        ReprintRequest expected;
        expected.kind = kind;
        expected.number = QStringLiteral("R1");
        expected.copies = 3;
        expected.format = sentFormat;
        expected.customerNo = customerNo;
        QCOMPARE(controller->state().selected, std::optional(expected));

        // Cleared so that first() below is the first state reprint() itself publishes and not one
        // left from choosing.
        published.clear();
        await(controller->reprint(QStringLiteral("5150"), copyLabels()));
        QCOMPARE(gateway.prepared.size(), 1);
        QCOMPARE(gateway.prepared[0].first, expected);
        QCOMPARE(gateway.prepared[0].second, QStringLiteral("5150"));
        // An empty printer name goes with no lookup at all: the count is 0 for A4 and 1 for a
        // slip.
        QCOMPARE(slipPrinterAsked.size(), printerName ? 1 : 0);
        if (printerName) QCOMPARE(slipPrinterAsked[0], terminal);
        QCOMPARE(printer.calls.size(), 1);
        QCOMPARE(printer.calls[0].jobs, ScriptedGateway::jobsFor(expected));
        QCOMPARE(printer.calls[0].labels, copyLabels());
        QCOMPARE(printer.calls[0].printerName, printerName);
        // While it prints, the code is no longer being asked.
        QVERIFY(published.first().busy && !published.first().authorising);
        const ReprintsState& done = controller->state();
        // The selection is dropped after success, so a second print needs a new choice and a new
        // code.
        QVERIFY(done.sent && !done.busy && !done.failure && !done.notice && !done.selected);
    }

    void failuresBecomeTheFailureValue_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<std::exception_ptr>("error");
        QTest::addColumn<ReprintFailure>("failure");
        const auto raised = [](ReprintFailure failure) { return std::make_exception_ptr(ReprintException(failure)); };
        // An exception that is no ReprintException. From the list and from the preparation it must
        // become invalidPayload and not escape to the caller.
        const auto unreadable = std::make_exception_ptr(std::runtime_error("unreadable"));
        QTest::newRow("the server is out of reach for the list")
            << "list" << raised(ReprintFailure::unavailable) << ReprintFailure::unavailable;
        QTest::newRow("an unreadable list") << "list" << unreadable << ReprintFailure::invalidPayload;
        QTest::newRow("the supervisor's code is refused")
            << "prepare" << raised(ReprintFailure::unauthorised) << ReprintFailure::unauthorised;
        QTest::newRow("the slip is outside its window")
            << "prepare" << raised(ReprintFailure::outsideWindow) << ReprintFailure::outsideWindow;
        QTest::newRow("an unreadable document") << "prepare" << unreadable << ReprintFailure::invalidPayload;
        QTest::newRow("the printer fails") << "print" << raised(ReprintFailure::printing) << ReprintFailure::printing;
    }

    void failuresBecomeTheFailureValue()
    {
        // The step picks which fake raises the error: the list, the preparation or, for "print",
        // the printer. The other two answer normally.
        QFETCH(QString, step);
        QFETCH(std::exception_ptr, error);
        QFETCH(ReprintFailure, failure);
        (step == QLatin1String("list") ? gateway.listFailure
         : step == QLatin1String("prepare") ? gateway.prepareFailure
                                            : printer.failure) = error;
        // Runs in each row. For "list" this is the failing call; for the other steps it succeeds,
        // so the failure seen at the end comes from the reprint.
        await(controller->loadRecent(QString()));
        if (step != QLatin1String("list")) {
            QVERIFY(controller->select(QStringLiteral("INV1"), QString()));
            await(controller->reprint(QStringLiteral("5150"), copyLabels()));
        }
        const ReprintsState& state = controller->state();
        QCOMPARE(state.failure, std::optional(failure));
        QVERIFY(!state.busy && !state.authorising && !state.sent && !state.selected && !state.notice);
        // A failed preparation must not reach the printer, while a failed print has been handed
        // over exactly once.
        QCOMPARE(printer.calls.size(), step == QLatin1String("print") ? 1 : 0);
        if (step == QLatin1String("list")) QVERIFY(state.entries.isEmpty());
    }

    // A refused code lets the document go: trying again takes a new choice and a new code, and that
    // choice clears the refusal.
    void aRefusedCodeIsAskedForAgain()
    {
        gateway.prepareFailure = std::make_exception_ptr(ReprintException(ReprintFailure::unauthorised));
        QVERIFY(controller->select(QStringLiteral("INV1"), QString()));
        await(controller->reprint(QStringLiteral("0000"), copyLabels()));
        QCOMPARE(controller->state().failure, std::optional(ReprintFailure::unauthorised));
        // The refusal dropped the selection, so this code has nothing to apply to and the source
        // is not asked again: the count stays at 1.
        await(controller->reprint(QStringLiteral("5150"), copyLabels()));
        QCOMPARE(gateway.prepared.size(), 1);

        gateway.prepareFailure = nullptr;
        // Choosing again clears the old refusal at once, before the new code is checked.
        QVERIFY(controller->select(QStringLiteral("INV1"), QString()));
        QVERIFY(!controller->state().failure);
        await(controller->reprint(QStringLiteral("5150"), copyLabels()));
        QCOMPARE(gateway.prepared.size(), 2);
        QCOMPARE(gateway.prepared[1].second, QStringLiteral("5150"));
        QVERIFY(controller->state().sent);
        QVERIFY(printer.calls.size() == 1);
    }

    void blankNumbersAreAskedForFirst_data()
    {
        QTest::addColumn<ReprintKind>("kind");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("customer");
        QTest::addColumn<ReprintNotice>("notice");
        QTest::newRow("no document number")
            << ReprintKind::ibt << QStringLiteral("  ") << QString() << ReprintNotice::documentNumberNeeded;
        // The number R1 is valid here, so only the blank account can cause the notice. Of the
        // kinds tried, it is the debtor receipt that needs one.
        QTest::newRow("a debtor receipt without its account")
            << ReprintKind::debtorPayment << QStringLiteral("R1") << QStringLiteral(" ")
            << ReprintNotice::customerNumberNeeded;
    }

    void blankNumbersAreAskedForFirst()
    {
        QFETCH(ReprintKind, kind);
        QFETCH(QString, number);
        QFETCH(QString, customer);
        QFETCH(ReprintNotice, notice);
        await(controller->chooseKind(kind));
        // A failure shown before gives way to the notice.
        gateway.listFailure = std::make_exception_ptr(ReprintException(ReprintFailure::unavailable));
        // Loading explicitly asks the source for a transfer too, although choosing that kind does
        // not, which is how the row gets a failure to replace.
        await(controller->loadRecent(QStringLiteral("1")));
        QVERIFY(controller->state().failure);

        // A refused choice returns false and leaves nothing selected, so the caller can tell from
        // the result that no code should be asked for.
        QVERIFY(!controller->select(number, customer));
        QCOMPARE(controller->state().notice, std::optional(notice));
        QVERIFY(!controller->state().failure && !controller->state().busy && !controller->state().selected);
        // Nothing comes of a code given now.
        await(controller->reprint(QStringLiteral("5150"), copyLabels()));
        QVERIFY(gateway.prepared.isEmpty());
    }

    // The code not given, or a fault no step expected: the screen is free again.
    void theScreenIsFreedWhenTheReprintIsGivenUp()
    {
        QVERIFY(controller->select(QStringLiteral("INV1"), QString()));
        // Giving up is not an error, so no notice is left. actionFailed() below frees the screen
        // in the same way but does leave one.
        controller->deselect();
        QVERIFY(!controller->state().busy && !controller->state().selected && !controller->state().notice);
        QVERIFY(controller->select(QStringLiteral("INV1"), QString()));
        controller->actionFailed();
        QVERIFY(!controller->state().busy && !controller->state().authorising && !controller->state().selected);
        QCOMPARE(controller->state().notice, std::optional(ReprintNotice::unexpectedFault));
        QVERIFY(gateway.prepared.isEmpty());
    }

    void nothingPrintsOnceTheControllerIsGone_data()
    {
        QTest::addColumn<bool>("destroyed");
        QTest::newRow("closed") << false;
        QTest::newRow("destroyed") << true;
    }

    void nothingPrintsOnceTheControllerIsGone()
    {
        QFETCH(bool, destroyed);
        // The gate is local, yet the gateway keeps a pointer to it after the case ends. init()
        // replaces the gateway before the next case, so that pointer is not followed again.
        Gate gate;
        gateway.gate = &gate;
        QVERIFY(controller->select(QStringLiteral("INV2"), QString()));
        // The task is kept and not awaited, since it cannot finish while the gate is shut.
        QCoro::Task<> reprinting = controller->reprint(QStringLiteral("5150"), copyLabels());
        QTRY_COMPARE(gateway.prepared.size(), 1);
        // State and count are taken while the reprint is held, before the controller goes, so any
        // later change can be seen. The state must be copied here because a destroyed controller
        // cannot be asked.
        const ReprintsState before = controller->state();
        const qsizetype seen = published.size();
        if (destroyed)
            controller.reset();
        else
            controller->close();
        // The source now answers a reprint whose controller is closed or already destroyed. The
        // resumed code has to notice this before it touches the controller's members or the
        // printer.
        gate.open();
        await(std::move(reprinting));
        QVERIFY(printer.calls.isEmpty());
        QCOMPARE(published.size(), seen);
        if (!destroyed) {
            // Closing does not tidy the state: it stays exactly as it was while the reprint was
            // held, and a closed controller refuses a new choice.
            QCOMPARE(controller->state(), before);
            QVERIFY(!controller->select(QStringLiteral("INV1"), QString()));
        }
    }
};

QTEST_MAIN(ReprintsControllerTest)
#include "tst_reprints_controller.moc"
