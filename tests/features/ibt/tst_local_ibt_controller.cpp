// The transfer controller over an in-memory transfer port and scripted supervisor answers: what each
// step leaves in the state, which failures it reports, and that nothing changes once it is closed.

#include "ibt_fixtures.h"

#include "features/ibt/application/local_ibt_controller.h"
#include "features/ibt/domain/local_ibt_exceptions.h"
#include "support/await.h"
#include "support/held_answer_gate.h"

#include <QCoro/QCoroSignal>
#include <QSignalSpy>
#include <QtTest>

#include <functional>
#include <stdexcept>

using namespace valtora;
using namespace valtora::test;

// Qt Test stores the cells of a data table by meta type, so types used in addColumn and QFETCH
// have to be declared here, outside any namespace.
Q_DECLARE_METATYPE(std::exception_ptr)
Q_DECLARE_METATYPE(valtora::LocalIbtFailure)
Q_DECLARE_METATYPE(std::optional<valtora::LocalIbtFailure>)

namespace {

// This code and the tag code below are the two that the in-memory repository resolves; it refuses
// others.
const QString ean = QStringLiteral("6009014800563");
const QString tagCode = QStringLiteral("E28011700000000000000001");

// The middle value is built from the id, so branch 11 gets B11.
IbtBranch branch(qint64 id, const char* name)
{
    return IbtBranch{id, QStringLiteral("B%1").arg(id), QString::fromLatin1(name)};
}

// Only the id and number are set, which is enough for the lists, the lookup by id and the
// comparisons here.
IbtRecord transfer(qint64 id, const char* number)
{
    IbtRecord record;
    record.id = id;
    record.ibtNo = QString::fromLatin1(number);
    return record;
}

using Gate = test::HeldAnswerGate;

// The transfer port as a few lists; each operation fails with `failures[name]` when one is set. A
// member is answered as a copy: QCoro moves from an lvalue given to co_return.
class MemoryIbtRepository final : public LocalIbtRepository {
public:
    QList<IbtBranch> destinations{branch(11, "Airport"), branch(12, "Bellville")};
    // Airport (11) has no entry and so needs no owner branch; Bellville (12) has one, 61, which
    // must be chosen before a send.
    QHash<qint64, QList<IbtBranch>> owners{{12, {branch(61, "Bellville North")}}};
    QList<IbtRecord> history{transfer(1, "IBT-OUT-1")};
    QList<IbtRecord> pending{transfer(2, "IBT-IN-1")};
    // Keyed by the method's exact name. A misspelt key makes nothing fail, so the case would run
    // as a success.
    QHash<QString, std::exception_ptr> failures;
    // Filled only after the failure check, like `confirmed` below, so a call that was made to fail
    // leaves no trace in it.
    QList<CreateIbtCommand> sent;
    QStringList confirmed;
    // While set, the history is answered only once the gate opens.
    Gate* holdHistory = nullptr;

    // Compares codes exactly, without trimming. A code scanned with spaces round it is therefore
    // found only if the controller trimmed it first.
    QCoro::Task<IbtScanResult> resolveScan(QString code, qint64, TerminalRegistration) override
    {
        // Thrown inside the coroutine, so the caller meets the failure when it awaits the task,
        // not when it makes the call.
        fail("resolveScan");
        if (code == ean) co_return IbtScanResult{ibtProduct(31, "6009014800563"), std::nullopt, {}};
        if (code == tagCode)
            co_return IbtScanResult{ibtProduct(34, "6009012424860"), ibtTag(501, "E28011700000000000000001", 34), {}};
        throw IbtProductNotAllowedException();
    }
    // Does not add the new transfer to the history. A case that expects it there after a send must
    // append it itself.
    QCoro::Task<CreatedIbt> createIbt(CreateIbtCommand command) override
    {
        fail("createIbt");
        sent.append(command);
        co_return CreatedIbt{transfer(9, "IBT-10-000101"), std::nullopt};
    }
    // Empties the whole pending list whatever the number given, so the cases keep a single
    // transfer in it. When made to fail it leaves the list as it was.
    QCoro::Task<IbtConfirmationResult> confirmIbt(QString, LocalEmployee, QString ibtNo, LocalShift,
                                                  TerminalRegistration) override
    {
        fail("confirmIbt");
        confirmed.append(ibtNo);
        pending.clear();
        co_return IbtConfirmationResult{ibtNo};
    }
    QCoro::Task<QList<IbtRecord>> loadHistory(TerminalRegistration) override
    {
        // The wait comes before the failure check, so a failure set while the answer is held still
        // takes effect once the gate opens.
        if (holdHistory) co_await qCoro(holdHistory, &Gate::opened);
        fail("loadHistory");
        co_return QList<IbtRecord>(history);
    }
    QCoro::Task<std::optional<IbtRecord>> findById(qint64 id) override
    {
        fail("findById");
        // An id that is not in the history gives an empty optional, not an exception; the
        // controller reports that as notFound.
        std::optional<IbtRecord> found;
        for (const IbtRecord& record : history) {
            if (record.id == id) found = record;
        }
        co_return found;
    }
    QCoro::Task<QList<IbtRecord>> loadPendingReceipts(TerminalRegistration) override
    {
        fail("loadPendingReceipts");
        co_return QList<IbtRecord>(pending);
    }
    QCoro::Task<QList<IbtBranch>> loadDestinationBranches(LocalEmployee, TerminalRegistration) override
    {
        fail("loadDestinationBranches");
        co_return QList<IbtBranch>(destinations);
    }
    QCoro::Task<QList<IbtBranch>> loadOwnerBranches(qint64 destination) override
    {
        fail("loadOwnerBranches");
        // A destination without an entry gives an empty list, which means that no owner has to be
        // chosen.
        co_return owners.value(destination);
    }

private:
    void fail(const char* operation)
    {
        // A name without an entry gives a null exception_ptr, which tests false, so the operation
        // goes on.
        if (const std::exception_ptr failure = failures.value(QString::fromLatin1(operation)))
            std::rethrow_exception(failure);
    }
};

class MemorySlipPrinter final : public IbtSlipPrinter {
public:
    // Ignores the number of copies; the slip tests cover those. A failing print records nothing.
    QCoro::Task<> printSlip(IbtSlipDocument document, int) override
    {
        if (fail) throw std::runtime_error("IBT slip was not printed");
        printed.append(document.record.ibtNo);
        co_return;
    }
    bool fail = false;
    QStringList printed;
};

// The supervisor's answers, given at once; the details shown are kept.
class ScriptedIbtDialogs final : public IbtDialogs {
public:
    // What the supervisor enters for a send as well as for a confirmation; reset it to act out a
    // cancelled dialog.
    std::optional<QString> code = QStringLiteral("4826");
    // Counts both kinds of request, cancelled ones included, so that a case can prove the
    // supervisor was not troubled needlessly.
    int asked = 0;
    QList<IbtRecord> shown;

    QCoro::Task<std::optional<QString>> authoriseSend() override
    {
        ++asked;
        co_return std::optional<QString>(code);
    }
    QCoro::Task<std::optional<QString>> authoriseConfirmation() override
    {
        ++asked;
        co_return std::optional<QString>(code);
    }
    QCoro::Task<> showDetails(IbtRecord record) override
    {
        shown.append(record);
        co_return;
    }
};

// The order of the members matters: they are constructed from top to bottom, the workflow over the
// repository and printer, the controller over all of the others. They are destroyed in reverse, so
// the controller goes before what it uses. Cases change the repository, printer and dialogs
// through this struct, and the controller sees the change at its next call.
struct ControllerWire {
    MemoryIbtRepository repository;
    MemorySlipPrinter printer;
    LocalIbtWorkflow workflow{repository, printer};
    ScriptedIbtDialogs dialogs;
    LocalIbtController controller{LocalIbtControllerParts{repository, workflow, dialogs,
                                                          TerminalDatabase::registration(), ibtEmployee(), ibtShift()}};

    const LocalIbtState& state() const { return controller.state(); }

    void loaded() { await(controller.reload()); }
    // A draft for the airport of one EAN line and one RFID line.
    void draft()
    {
        loaded();
        // Comes before the scans, since a code scanned without a destination is ignored.
        await(controller.chooseDestination(11));
        QCOMPARE(await(controller.scan(ean)), IbtScanOutcome::read);
        QCOMPARE(await(controller.scan(tagCode)), IbtScanOutcome::read);
        QCOMPARE(state().draftLines.size(), 2);
    }
    // True when the draft was given up, which is not the same as success: a transfer sent but not
    // printed returns true as well.
    bool send() { return await(controller.send(QStringLiteral("REF-9"), QString(), IbtSlipLabels{})); }
};

LocalIbtFailure failureOf(LocalIbtFailureKind kind, const QString& detail = {})
{
    return LocalIbtFailure{kind, detail};
}

} // namespace

class TestLocalIbtController : public QObject {
    Q_OBJECT

private slots:
    void namesEveryFailure_data()
    {
        QTest::addColumn<std::exception_ptr>("error");
        QTest::addColumn<LocalIbtFailure>("expected");
        using Kind = LocalIbtFailureKind;
        // The flag separates the two local copies: true stands for a confirmation, false for a
        // send. Both keep the transfer's number as the detail.
        QTest::newRow("local copy of a confirmation")
            << std::make_exception_ptr(IbtLocalSaveException(QStringLiteral("IBT-7"), true))
            << failureOf(Kind::confirmedNotSaved, QStringLiteral("IBT-7"));
        QTest::newRow("local copy of a send")
            << std::make_exception_ptr(IbtLocalSaveException(QStringLiteral("IBT-7"), false))
            << failureOf(Kind::sentNotSaved, QStringLiteral("IBT-7"));
        // The message is passed on unchanged, markup included, so the view that shows it must
        // treat it as plain text.
        QTest::newRow("refusal with a message")
            << std::make_exception_ptr(IbtRejectedException(QStringLiteral("<b>x</b>")))
            << failureOf(Kind::rejected, QStringLiteral("<b>x</b>"));
        // With nothing to show, the refusal falls back to the general failure.
        QTest::newRow("refusal without a message")
            << std::make_exception_ptr(IbtRejectedException(QString())) << failureOf(Kind::failed);
        // Shares its kind with a product that is not allowed; the user sees no difference between
        // the two.
        QTest::newRow("product not found")
            << std::make_exception_ptr(IbtProductNotFoundException()) << failureOf(Kind::productNotAllowed);
        // The mapping alone gives the general failure here. During a send the same trouble is
        // reported as slipsNotPrinted with the transfer's number, as the "slips not printed" row
        // of sendOutcomes expects.
        QTest::newRow("printing outside a send")
            << std::make_exception_ptr(IbtPrintingException(CreatedIbt{})) << failureOf(Kind::failed);
        // The text of an unexpected error is dropped and the detail stays empty.
        QTest::newRow("database error") << std::make_exception_ptr(std::runtime_error("disk I/O error"))
                                        << failureOf(Kind::failed);
    }

    void namesEveryFailure()
    {
        QFETCH(std::exception_ptr, error);
        QFETCH(LocalIbtFailure, expected);
        QCOMPARE(ibtFailureOf(error), expected);
    }

    void reloadOutcomes_data()
    {
        // The repository method made to fail; empty for none.
        QTest::addColumn<QString>("failing");
        // Covers the destinations too, as the two lists are shown or withheld together.
        QTest::addColumn<bool>("historyShown");
        QTest::addColumn<std::optional<LocalIbtFailure>>("failure");
        QTest::addColumn<bool>("pendingShown");
        QTest::newRow("everything") << QString() << true << std::optional<LocalIbtFailure>() << true;
        // The history could be loaded in this row, yet it is not shown: one failed half withholds
        // both. The transfers awaiting receipt are loaded regardless.
        QTest::newRow("destinations offline") << "loadDestinationBranches" << false
                                              << std::optional(failureOf(LocalIbtFailureKind::onlineRequired)) << true;
        QTest::newRow("history offline") << "loadHistory" << false
                                         << std::optional(failureOf(LocalIbtFailureKind::onlineRequired)) << true;
        // The transfers awaiting receipt carry their own failure, shown in their tab.
        QTest::newRow("pending offline") << "loadPendingReceipts" << true << std::optional<LocalIbtFailure>() << false;
    }

    void reloadOutcomes()
    {
        QFETCH(QString, failing);
        QFETCH(bool, historyShown);
        QFETCH(std::optional<LocalIbtFailure>, failure);
        QFETCH(bool, pendingShown);
        ControllerWire wire;
        if (!failing.isEmpty())
            wire.repository.failures.insert(failing, std::make_exception_ptr(IbtOnlineRequiredException()));
        // The state starts out as loading, before the first reload is even called.
        QVERIFY(wire.state().loading);
        wire.loaded();
        QVERIFY(!wire.state().loading);
        QVERIFY(!wire.state().pendingLoading);
        QCOMPARE(wire.state().history.size(), historyShown ? 1 : 0);
        // Two destinations and one past transfer are what the repository holds to begin with.
        QCOMPARE(wire.state().destinations.size(), historyShown ? 2 : 0);
        QCOMPARE(wire.state().failure, failure);
        QCOMPARE(wire.state().pending.size(), pendingShown ? 1 : 0);
        // The pending list and its failure exclude each other: exactly one of them is there after
        // a reload.
        QCOMPARE(wire.state().pendingFailure.has_value(), !pendingShown);
    }

    // Codes build the draft: an EAN adds to its line, a tag is a line of its own and only once, and
    // a code read after a refusal clears it.
    void scansBuildTheDraft()
    {
        ControllerWire wire;
        wire.loaded();
        QCOMPARE(await(wire.controller.scan(ean)), IbtScanOutcome::ignored); // no destination yet
        await(wire.controller.chooseDestination(11));
        QCOMPARE(wire.state().destination, std::optional(branch(11, "Airport")));
        // White space alone is no code, even with a destination chosen.
        QCOMPARE(await(wire.controller.scan(QStringLiteral("  "))), IbtScanOutcome::ignored);
        QCOMPARE(await(wire.controller.scan(ean)), IbtScanOutcome::read);
        // The spaces round the code are trimmed, so this adds to the line of the scan before: 1 +
        // 1 = 2 on one line.
        QCOMPARE(await(wire.controller.scan(QStringLiteral(" %1 ").arg(ean))), IbtScanOutcome::read);
        QCOMPARE(wire.state().draftLines.size(), 1);
        QCOMPARE(wire.state().draftLines.front().quantity, dec("2"));

        QCOMPARE(await(wire.controller.scan(QStringLiteral("999"))), IbtScanOutcome::refused);
        QCOMPARE(wire.state().failure, std::optional(failureOf(LocalIbtFailureKind::productNotAllowed)));
        // The failure of the refused code is still in the state here; the next good scan has to
        // clear it.
        QCOMPARE(await(wire.controller.scan(tagCode)), IbtScanOutcome::read);
        QVERIFY(!wire.state().failure);
        // The same tag again is read but not taken.
        QCOMPARE(await(wire.controller.scan(tagCode)), IbtScanOutcome::read);
        QCOMPARE(wire.state().draftLines.size(), 2);
        // The outcome was `read` although the tag was not added, so the outcome alone does not say
        // that the draft grew; the failure tells.
        QCOMPARE(wire.state().failure, std::optional(failureOf(LocalIbtFailureKind::rfidTagUnavailable)));

        // A tagged line keeps its quantity of one; an EAN line stepped to zero goes.
        wire.controller.stepQuantity(1, 1);
        // The step of +1 on the tagged line, at index 1, had no effect: a tag stands for one
        // single item.
        QCOMPARE(wire.state().draftLines.at(1).quantity, dec("1"));
        // The EAN line holds 2, so a step of -2 brings it to zero and removes it. The tagged line
        // then moves up to index 0.
        wire.controller.stepQuantity(0, -2);
        QCOMPARE(wire.state().draftLines.size(), 1);
        QVERIFY(wire.state().draftLines.front().tag.has_value());
        QVERIFY(!wire.state().busy);
    }

    // A destination with owner branches cannot be sent to until one is chosen; one whose owners
    // cannot be loaded is not kept.
    void ownerBranchesGateTheSend()
    {
        ControllerWire wire;
        wire.loaded();
        await(wire.controller.chooseDestination(12));
        QCOMPARE(wire.state().ownerBranches.size(), 1);
        // Scanning is allowed while the owner is still open; only the send waits for it.
        QCOMPARE(await(wire.controller.scan(ean)), IbtScanOutcome::read);
        QVERIFY(!wire.state().canSend());
        QVERIFY(!wire.send());
        // The send was turned down before the supervisor was asked for a code.
        QCOMPARE(wire.dialogs.asked, 0);
        wire.controller.chooseOwner(61);
        QVERIFY(wire.state().canSend());

        // Set only now, so that the first destination could load its owners and just the next
        // choice fails.
        wire.repository.failures.insert(QStringLiteral("loadOwnerBranches"),
                                        std::make_exception_ptr(IbtDestinationNotAllowedException()));
        await(wire.controller.chooseDestination(11));
        // The earlier destination does not come back either, and its draft lines are gone, so the
        // user starts again from an empty draft.
        QVERIFY(!wire.state().destination);
        QVERIFY(wire.state().draftLines.isEmpty());
        QCOMPARE(wire.state().failure, std::optional(failureOf(LocalIbtFailureKind::destinationNotAllowed)));
    }

    void sendOutcomes_data()
    {
        QTest::addColumn<QString>("outcome");
        // What send() returns, and also whether the draft and destination are cleared.
        QTest::addColumn<bool>("givenUp");
        QTest::addColumn<std::optional<LocalIbtFailure>>("failure");
        QTest::addColumn<bool>("completed");
        using Kind = LocalIbtFailureKind;
        QTest::newRow("sent and printed") << "success" << true << std::optional<LocalIbtFailure>() << true;
        // The ERP has taken the transfer, so only the paper is missing. The failure names the new
        // transfer's number, and no completion is reported.
        QTest::newRow("slips not printed")
            << "print" << true << std::optional(failureOf(Kind::slipsNotPrinted, QStringLiteral("IBT-10-000101")))
            << false;
        QTest::newRow("local copy failed")
            << "save" << true << std::optional(failureOf(Kind::sentNotSaved, QStringLiteral("IBT-5"))) << false;
        // The transfer may or may not have arrived. The draft is given up all the same, as sending
        // it again could make a second transfer.
        QTest::newRow("outcome unknown") << "unknown" << true << std::optional(failureOf(Kind::outcomeUnknown))
                                         << false;
        QTest::newRow("refused") << "rejected" << false
                                 << std::optional(failureOf(Kind::rejected, QStringLiteral("Stock is counted")))
                                 << false;
        QTest::newRow("wrong code") << "authoriser" << false << std::optional(failureOf(Kind::invalidAuthoriser))
                                    << false;
        // Cancelling is neither a failure nor a completion.
        QTest::newRow("cancelled") << "cancel" << false << std::optional<LocalIbtFailure>() << false;
    }

    // Whatever reached the ERP gives the draft up, so that it is never sent twice; a refusal or a
    // cancelled code keeps it to try again.
    void sendOutcomes()
    {
        QFETCH(QString, outcome);
        QFETCH(bool, givenUp);
        QFETCH(std::optional<LocalIbtFailure>, failure);
        QFETCH(bool, completed);
        ControllerWire wire;
        wire.draft();
        // Only the outcomes that come from createIbt are listed; "print" and "cancel" are set
        // through the printer and the dialogs below, and "success" needs nothing.
        const QHash<QString, std::exception_ptr> errors{
            {QStringLiteral("save"), std::make_exception_ptr(IbtLocalSaveException(QStringLiteral("IBT-5"), false))},
            {QStringLiteral("unknown"), std::make_exception_ptr(IbtOutcomeUnknownException())},
            {QStringLiteral("rejected"),
             std::make_exception_ptr(IbtRejectedException(QStringLiteral("Stock is counted")))},
            {QStringLiteral("authoriser"), std::make_exception_ptr(IbtInvalidAuthoriserException())}};
        if (errors.contains(outcome))
            wire.repository.failures.insert(QStringLiteral("createIbt"), errors.value(outcome));
        wire.printer.fail = outcome == QLatin1String("print");
        if (outcome == QLatin1String("cancel")) wire.dialogs.code.reset();
        // Added after the draft was loaded, so the state still shows one transfer. It can show two
        // only if the history is loaded again, which the last check relies on.
        wire.repository.history.append(transfer(9, "IBT-10-000101"));

        QCOMPARE(wire.send(), givenUp);
        // Asked exactly once for each outcome, so a wrong code does not lead to a second request
        // within the same send.
        QCOMPARE(wire.dialogs.asked, 1);
        QVERIFY(!wire.state().busy);
        QCOMPARE(wire.state().failure, failure);
        QCOMPARE(wire.state().completion,
                 completed ? std::optional(LocalIbtCompletion{LocalIbtCompletion::Kind::sentAndPrinted,
                                                              QStringLiteral("IBT-10-000101")})
                           : std::nullopt);
        // The draft holds two lines, the EAN and the tag; it is either kept whole or cleared.
        QCOMPARE(wire.state().draftLines.size(), givenUp ? 0 : 2);
        QCOMPARE(wire.state().destination.has_value(), !givenUp);
        if (outcome == QLatin1String("success")) {
            // The command must carry the supervisor's code, the chosen destination and the
            // reference just as they were entered.
            const CreateIbtCommand& command = wire.repository.sent.front();
            QCOMPARE(command.authoriserCode, QStringLiteral("4826"));
            QCOMPARE(command.destinationBranchId, 11);
            QCOMPARE(command.reference, QStringLiteral("REF-9"));
            QCOMPARE(command.lines.size(), 2);
            QCOMPARE(wire.printer.printed, QStringList{QStringLiteral("IBT-10-000101")});
        }
        // A sent transfer shows in the history loaded again after it.
        const bool sent = outcome == QLatin1String("success") || outcome == QLatin1String("print");
        // "save" and "unknown" give the draft up as well, but their history stays at the one
        // transfer loaded before.
        QCOMPARE(wire.state().history.size(), sent ? 2 : 1);
    }

    void confirmOutcomes_data()
    {
        QTest::addColumn<QString>("outcome");
        // What confirm() returns: true once the ERP has the confirmation, even if the local copy
        // then failed.
        QTest::addColumn<bool>("recorded");
        QTest::addColumn<std::optional<LocalIbtFailure>>("failure");
        QTest::addColumn<int>("pendingAfter");
        QTest::newRow("confirmed") << "success" << true << std::optional<LocalIbtFailure>() << 0;
        // The transfer stays in the list because the in-memory repository throws before it clears
        // its pending transfers.
        QTest::newRow("local copy failed")
            << "save" << true
            << std::optional(failureOf(LocalIbtFailureKind::confirmedNotSaved, QStringLiteral("IBT-IN-1"))) << 1;
        QTest::newRow("offline") << "offline" << false << std::optional(failureOf(LocalIbtFailureKind::onlineRequired))
                                 << 1;
        QTest::newRow("cancelled") << "cancel" << false << std::optional<LocalIbtFailure>() << 1;
    }

    void confirmOutcomes()
    {
        QFETCH(QString, outcome);
        QFETCH(bool, recorded);
        QFETCH(std::optional<LocalIbtFailure>, failure);
        QFETCH(int, pendingAfter);
        ControllerWire wire;
        wire.loaded();
        // A blank number is turned down before a supervisor is asked, so the count below stays at
        // zero.
        QVERIFY(!await(wire.controller.confirm(QStringLiteral("   "))));
        QCOMPARE(wire.dialogs.asked, 0);
        if (outcome == QLatin1String("save"))
            wire.repository.failures.insert(QStringLiteral("confirmIbt"), std::make_exception_ptr(IbtLocalSaveException(
                                                                              QStringLiteral("IBT-IN-1"), true)));
        if (outcome == QLatin1String("offline"))
            wire.repository.failures.insert(QStringLiteral("confirmIbt"),
                                            std::make_exception_ptr(IbtOnlineRequiredException()));
        if (outcome == QLatin1String("cancel")) wire.dialogs.code.reset();

        // The spaces are there on purpose: the number must reach the repository trimmed, as the
        // list of confirmed numbers shows.
        QCOMPARE(await(wire.controller.confirm(QStringLiteral(" IBT-IN-1 "))), recorded);
        QVERIFY(!wire.state().busy);
        QCOMPARE(wire.state().failure, failure);
        // A confirmation whose local copy failed returns true but leaves no completion, only the
        // failure.
        QCOMPARE(wire.state().completion.has_value(), outcome == QLatin1String("success"));
        if (outcome == QLatin1String("success")) {
            QCOMPARE(wire.repository.confirmed, QStringList{QStringLiteral("IBT-IN-1")});
            QCOMPARE(wire.state().completion->ibtNo, QStringLiteral("IBT-IN-1"));
        }
        QCOMPARE(wire.state().pending.size(), pendingAfter);
    }

    // A history entry is read again before it is shown; one no longer there is reported instead.
    void viewsATransfer()
    {
        ControllerWire wire;
        wire.loaded();
        // False marks an entry of the history, which is looked up by its id before it is shown.
        await(wire.controller.view(transfer(1, "IBT-OUT-1"), false));
        QCOMPARE(wire.dialogs.shown.size(), 1);
        QCOMPARE(wire.dialogs.shown.front().ibtNo, QStringLiteral("IBT-OUT-1"));
        // Id 7 is not in the history, so the lookup finds nothing and the details shown stay at
        // one.
        await(wire.controller.view(transfer(7, "IBT-GONE"), false));
        QCOMPARE(wire.dialogs.shown.size(), 1);
        QCOMPARE(wire.state().failure, std::optional(failureOf(LocalIbtFailureKind::notFound)));
        // A downloaded transfer is shown as it came, without asking again.
        wire.repository.failures.insert(QStringLiteral("findById"),
                                        std::make_exception_ptr(IbtOnlineRequiredException()));
        // Transfer 2 is not in the history and the lookup is set to fail, so it can be shown only
        // if the record passed in is used as it is.
        await(wire.controller.view(transfer(2, "IBT-IN-1"), true));
        QCOMPARE(wire.dialogs.shown.size(), 2);
        QVERIFY(!wire.state().busy);
    }

    // An answer that arrives after the controller was closed changes nothing and tells no one.
    void aLateAnswerAfterCloseChangesNothing()
    {
        ControllerWire wire;
        Gate gate;
        // Keeps the reload from finishing until the gate's signal is emitted, which leaves time to
        // close the controller in between.
        wire.repository.holdHistory = &gate;
        QSignalSpy changes(&wire.controller, &LocalIbtController::stateChanged);
        // The task starts running at the call and stops at the held history, so the controller is
        // already loading when the call returns.
        QCoro::Task<> reload = wire.controller.reload();
        QVERIFY(wire.state().loading);
        wire.controller.close();
        // Counted after close(), so that a change announced by closing itself is not taken for one
        // from the late answer.
        const int before = changes.count();
        // A copy, as state() returns a reference that would follow later changes and make the
        // comparison below pass whatever happened.
        const LocalIbtState held = wire.state();
        emit gate.opened();
        // Runs the reload to its end before the checks; without it they could pass simply because
        // the answer had not been handled yet.
        await(std::move(reload));
        QCOMPARE(changes.count(), before);
        QVERIFY(wire.state() == held);
        QVERIFY(wire.state().history.isEmpty());
    }
};

QTEST_MAIN(TestLocalIbtController)
#include "tst_local_ibt_controller.moc"
