// The Returns section in the dashboard: a return whose card refund card-terminal-sim approved is
// never forgotten. The approval is kept before the return is posted; a refused post leaves the
// command pending across changes of section, refuses sign-out and turns Shift management into
// Returns; the retry sends the same evidence without a second refund; recording or a supervisor's
// release lets go of it; after a restart the section opens with it pending. Leaving the section or
// signing out while the workflow holds its answer touches nothing that is gone.

#include "returns_page_fixture.h"

#include "features/dashboard/signed_in_state.h"
#include "features/dashboard/view/dashboard_page.h"
#include "features/dashboard/view/dashboard_page_area.h"
#include "features/transactions/domain/return_failures.h"
#include "l10n/app_translations.h"
#include "money/application/money_hold_watch.h"
#include "support/decimal.h"
#include "ui/dialogs/supervisor_code_dialog.h"
#include "ui/widgets/company_top_bar.h"
#include "ui/widgets/status_notice.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace valtora;
using namespace valtora::test;

namespace {

const QString cardApprovedText = QStringLiteral(
    "The card terminal approved this refund, but the return could not be completed. Select Process return to retry "
    "using the same approved refund.");

ReturnResult refusedByErp(const ReturnCommand&)
{
    throw OnlineReturnRejectedException(std::nullopt, QStringLiteral("Return period expired"), 422,
                                        QStringLiteral("/api/returns/complete-sale"));
}

// The ERP took return INVJHB012Z-000045 and the till failed to record it.
ReturnResult acceptedNotRecorded(const ReturnCommand&)
{
    throw OnlineReturnPersistenceException(
        recordedReturn("INVJHB012Z-000045", "12"),
        returnFailureCause(ReturnStorageException(5, QStringLiteral("database is locked"))), ReturnFailureStage::localSave);
}

// The ERP's answer to return INVJHB012Z-000045 never arrived.
ReturnResult answerLost(const ReturnCommand&)
{
    throw OnlineReturnOutcomeUnknownException(returnFailureCause(std::runtime_error("receive timeout")),
                                              QStringLiteral("INVJHB012Z-000045"));
}

struct Section {
    explicit Section(ReturnsFixture& fixture, QList<DashboardSection> keptFromStart = {}) : f(fixture)
    {
        DashboardServices services;
        services.logout = [this] { ++logouts; };
        services.pages[DashboardSection::returns] = [this](const DashboardPageContext& context) -> QWidget* {
            ++made;
            auto* page = new ReturnsPage(f.parts(), f.dialogs, context.reportRecovery);
            returns = page;
            return page;
        };
        // Sign-out and Shift management follow what the money journal holds open.
        services.followMoneyHold = [this](QObject* context, std::function<void(MoneyHold)> report) {
            followMoneyHold(f.watched, f.registration.id, context, std::move(report));
        };
        services.keptFromStart = std::move(keptFromStart);
        dashboard = std::make_unique<DashboardPage>(signedInDashboardState(QStringLiteral("thandi"), true, true, true),
                                                    std::move(services));
        dashboard->resize(1280, 800);
        dashboard->show();
        settle();
    }

    ReturnsFixture& f;
    std::unique_ptr<DashboardPage> dashboard;
    QPointer<ReturnsPage> returns;
    int made = 0;
    int logouts = 0;

    QPushButton* signOut() const
    {
        return dashboard->topBar()->findChild<QPushButton*>(QStringLiteral("app_top_bar_sign_out"));
    }
    template <typename T = QWidget>
    T* find(const QString& name) const
    {
        return returns ? returns->findChild<T*>(name) : nullptr;
    }
    void type(const QString& name, const QString& text) const
    {
        auto* field = find<QLineEdit>(name);
        QVERIFY(field);
        field->selectAll();
        QTest::keyClicks(field, text);
    }
    void click(const QString& name) const
    {
        auto* button = find<QAbstractButton>(name);
        QVERIFY2(button && button->isEnabled(), qPrintable(name));
        QTest::mouseClick(button, Qt::LeftButton);
    }
    void waitIdle() const
    {
        QTRY_VERIFY(returns && !returns->controller().state().busy);
        settle();
    }
    QString failure() const
    {
        auto* notice = find<StatusNotice>(QStringLiteral("return_failure"));
        return notice && notice->isVisible() ? notice->message() : QString();
    }
    // Opens Returns, finds the sample invoice, ticks its first line and processes it with the code
    // and the queued tender, or as a credit note.
    void returnFirstLine(bool creditNote = false) const
    {
        dashboard->select(DashboardSection::returns);
        QVERIFY(returns);
        type(QStringLiteral("return_invoice_search"), QStringLiteral("INVJHB012-000123"));
        click(QStringLiteral("return_search"));
        waitIdle();
        QTest::mouseClick(find<QCheckBox>(QStringLiteral("return_line_check_1")), Qt::LeftButton);
        if (creditNote) QTest::mouseClick(find<QAbstractButton>(QStringLiteral("return_method_credit_note")), Qt::LeftButton);
        type(QStringLiteral("return_authorisation"), QStringLiteral("4826"));
        click(QStringLiteral("return_process"));
    }
};

} // namespace

class TestReturnsSection : public QObject {
    Q_OBJECT

private slots:
    void init() { installAppLocalization(QLocale(QLocale::English, QLocale::UnitedStates)); }

    // The card refund is approved and the ERP cannot be reached: the return never left the till.
    // Released, its invoice would stay returnable and a second refund could follow; the page offers
    // no release, only to hand the same return in, which records it with the one refund.
    void aCardRefundTheErpNeverSawIsCompletedNotReleased()
    {
        ReturnsFixture f;
        f.workflow.answers.push_back([](const ReturnCommand&) -> ReturnResult {
            throw OnlineReturnUnavailableException(QStringLiteral("/api/returns/complete-sale"),
                                                   QStringLiteral("connectionRefused"));
        });
        f.workflow.answers.push_back([](const ReturnCommand&) { return recordedReturn("INVJHB012Z-000031", "12"); });
        f.dialogs.captureAnswers.push_back(terminalCardRefund("12"));
        Section s(f);
        s.returnFirstLine();
        s.waitIdle();
        QCOMPARE(f.workflow.posted.size(), 1);
        const QString uuid = f.workflow.posted[0].transactionUuid;
        QVERIFY(isOpen(f.evidence.stored(uuid)->state));
        QVERIFY(s.find(QStringLiteral("return_held_refund"))->isVisible());
        auto* advice = s.find<StatusNotice>(QStringLiteral("return_held_refund_advice"));
        QVERIFY2(advice && advice->kind() == StatusNoticeKind::warning, "the held card refund is not a warning");
        QVERIFY2(!s.find(QStringLiteral("return_release_refund"))->isEnabled(),
                 "a card refund the ERP never saw can be released");
        QVERIFY(!s.signOut()->isEnabled());

        s.click(QStringLiteral("return_process"));
        s.waitIdle();
        QCOMPARE(f.workflow.posted.size(), 2);
        QCOMPARE(f.workflow.posted[1].transactionUuid, uuid);
        QCOMPARE(f.terminalSim.requests().size(), 1);
        QCOMPARE(f.evidence.stored(uuid)->state, MoneyCommandState::done);
        QVERIFY(s.signOut()->isEnabled());
    }

    void anApprovedCardRefundOutlivesARefusalUntilTheRetryRecordsIt()
    {
        ReturnsFixture f;
        f.workflow.observedStore = &f.evidence;
        f.workflow.answers.push_back(refusedByErp);
        f.workflow.answers.push_back([](const ReturnCommand&) { return recordedReturn("INVJHB012Z-000031", "12"); });
        f.dialogs.captureAnswers.push_back(terminalCardRefund("12"));
        Section s(f);
        s.returnFirstLine();
        s.waitIdle();

        // The approval was kept before the return was posted.
        QCOMPARE(f.terminalSim.requests().size(), 1);
        QCOMPARE(f.terminalSim.requests()[0].transactionType, QStringLiteral("REFUND"));
        QCOMPARE(f.workflow.posted.size(), 1);
        const ReturnCommand first = f.workflow.posted[0];
        QVERIFY(first.refundPayment && first.refundPayment->isApprovedTerminalCard());
        const QString terminalId = first.refundPayment->cardEvidence->transactionId;
        QCOMPARE(first.refundPayment->reference, terminalId);
        QCOMPARE(f.workflow.storeAtPost.size(), 1);
        QCOMPARE(f.workflow.storeAtPost[0].size(), 1);
        const PendingCardEvidence kept = f.workflow.storeAtPost[0][0];
        QCOMPARE(kept.kind, PendingCardCommandKind::normalReturn);
        QCOMPARE(kept.commandUuid, first.transactionUuid);
        QCOMPARE(kept.terminalTransactionId, terminalId);
        QCOMPARE(kept.amount, dec("12"));
        QCOMPARE(kept.terminalId, 31);
        QCOMPARE(kept.shiftNo, QStringLiteral("SHF-7-3-000042"));

        // Refused: pending, the card text above the ERP's, the section held.
        QVERIFY(s.failure().startsWith(cardApprovedText + QStringLiteral("\nERP return posting failed.\nHTTP 422")));
        QVERIFY(s.find(QStringLiteral("return_held_refund"))->isVisible());
        QVERIFY(!s.find(QStringLiteral("return_invoice_search"))->isEnabled());
        QVERIFY(s.dashboard->state().returnRecoveryPending);
        QVERIFY(!s.signOut()->isEnabled());
        s.signOut()->click();
        QCOMPARE(s.logouts, 0);

        // Leave and reopen the section: the same page, the command still pending.
        QPointer<ReturnsPage> page = s.returns;
        s.dashboard->select(DashboardSection::reports);
        s.dashboard->select(DashboardSection::dashboard);
        QVERIFY2(page, "the returns page holding an approved card refund was deleted");
        s.dashboard->select(DashboardSection::returns);
        QCOMPARE(s.made, 1);
        QVERIFY(page->isVisible());
        QVERIFY(page->controller().state().pendingCommand);
        QCOMPARE(page->controller().state().pendingCommand->transactionUuid, first.transactionUuid);
        QVERIFY(s.failure().startsWith(cardApprovedText));

        // Shift management lands on Returns.
        s.dashboard->select(DashboardSection::dashboard);
        s.dashboard->select(DashboardSection::shiftManagement);
        QCOMPARE(s.dashboard->state().selectedSection, DashboardSection::returns);
        QVERIFY(page->isVisible());

        // The retry sends the same evidence, and the terminal refunds nothing more.
        s.click(QStringLiteral("return_process"));
        s.waitIdle();
        QCOMPARE(f.workflow.posted.size(), 2);
        QCOMPARE(f.workflow.posted[1], first);
        QCOMPARE(f.workflow.posted[1].refundPayment->cardEvidence->transactionId, terminalId);
        QCOMPARE(f.terminalSim.requests().size(), 1);
        QCOMPARE(f.dialogs.captureRequests.size(), 1);

        // Recorded: the journal's command is done and the dashboard may sign out again.
        QVERIFY(f.held().isEmpty());
        QCOMPARE(f.evidence.stored(first.transactionUuid)->state, MoneyCommandState::done);
        QVERIFY(!s.dashboard->state().returnRecoveryPending);
        QVERIFY(s.signOut()->isEnabled());
        QVERIFY(!s.find(QStringLiteral("return_held_refund"))->isVisible());
        QCOMPARE(f.receiptPrinter.printed.size(), 1);
        QCOMPARE(f.receiptPrinter.printed[0].payments[0].cardEvidence->transactionId, terminalId);
    }

    // Had the retry left while the journal still said refused, a restart would offer to release a
    // refund the ERP may have booked with the return.
    void aReturnTheJournalCannotMarkAsSentIsNotSent()
    {
        ReturnsFixture f;
        f.workflow.answers.push_back(refusedByErp);
        f.workflow.answers.push_back([](const ReturnCommand&) { return recordedReturn("INVJHB012Z-000031", "12"); });
        f.dialogs.captureAnswers.push_back(terminalCardRefund("12"));
        Section s(f);
        s.returnFirstLine();
        s.waitIdle();
        QCOMPARE(f.workflow.posted.size(), 1);
        const QString uuid = f.workflow.posted[0].transactionUuid;
        QCOMPARE(f.evidence.stored(uuid)->state, MoneyCommandState::refused);

        f.evidence.failStateWrites = true;
        s.click(QStringLiteral("return_process"));
        s.waitIdle();
        QCOMPARE(f.workflow.posted.size(), 1);
        QVERIFY2(!s.failure().isEmpty(), "nothing was sent, yet the page shows no failure");
        QCOMPARE(f.evidence.stored(uuid)->state, MoneyCommandState::refused);
        QVERIFY(s.returns->controller().state().pendingCommand);
        QVERIFY(!s.signOut()->isEnabled());

        f.evidence.failStateWrites = false;
        s.click(QStringLiteral("return_process"));
        s.waitIdle();
        QCOMPARE(f.workflow.posted.size(), 2);
        QCOMPARE(f.workflow.posted[1].transactionUuid, uuid);
        QCOMPARE(f.terminalSim.requests().size(), 1);
        QCOMPARE(f.evidence.stored(uuid)->state, MoneyCommandState::done);
        QVERIFY(s.signOut()->isEnabled());
    }

    // While the ERP's answer is unknown it may hold the return: the refund cannot be released, only
    // the same command handed in again. Once the ERP refuses it, a supervisor releases it, and the
    // refund the customer holds is recorded as paid out, with a slip naming it.
    void aRefundIsReleasedOnlyAfterARefusalAndIsRecordedAsPaidOut_data()
    {
        QTest::addColumn<bool>("slipPrints");
        QTest::newRow("its slip printed") << true;
        QTest::newRow("its slip not printed") << false;
    }

    void aRefundIsReleasedOnlyAfterARefusalAndIsRecordedAsPaidOut()
    {
        QFETCH(bool, slipPrints);
        ReturnsFixture f;
        f.workflow.answers.push_back([](const ReturnCommand&) -> ReturnResult {
            throw OnlineReturnOutcomeUnknownException(returnFailureCause(std::runtime_error("receive timeout")),
                                                      QStringLiteral("INVJHB012Z-000044"));
        });
        f.workflow.answers.push_back(refusedByErp);
        f.dialogs.captureAnswers.push_back(terminalCardRefund("12"));
        Section s(f);
        s.returnFirstLine();
        s.waitIdle();
        QVERIFY(s.dashboard->state().returnRecoveryPending);
        // The return's number, once the workflow knows it, is shown with the refund.
        QCOMPARE(f.held().size(), 1);
        QCOMPARE(s.returns->controller().state().heldRefund->reference, QStringLiteral("INVJHB012Z-000044"));
        const QString uuid = f.workflow.posted[0].transactionUuid;
        QCOMPARE(f.evidence.stored(uuid)->state, MoneyCommandState::outcomeUnknown);
        QVERIFY2(!s.find(QStringLiteral("return_release_refund"))->isEnabled(),
                 "a refund was offered for release while the ERP may hold its return");

        // Handed in again under the same key: refused.
        s.click(QStringLiteral("return_process"));
        s.waitIdle();
        QCOMPARE(f.workflow.posted.size(), 2);
        QCOMPARE(f.workflow.posted[1].transactionUuid, uuid);
        QCOMPARE(f.terminalSim.requests().size(), 1);
        QCOMPARE(f.evidence.stored(uuid)->state, MoneyCommandState::refused);
        QVERIFY(s.find(QStringLiteral("return_release_refund"))->isEnabled());

        // Cancelled, then a code without the return function: nothing is released.
        f.dialogs.releaseCodes = {std::nullopt, QStringLiteral("1111"), QStringLiteral("4826")};
        s.click(QStringLiteral("return_release_refund"));
        s.waitIdle();
        s.click(QStringLiteral("return_release_refund"));
        s.waitIdle();
        QCOMPARE(f.held().size(), 1);
        QVERIFY(s.failure().contains(QStringLiteral("The code is invalid or is not linked to the required POS function.")));
        QVERIFY(s.dashboard->state().returnRecoveryPending);

        f.slipPrinter.failing = !slipPrints;
        s.click(QStringLiteral("return_release_refund"));
        s.waitIdle();
        QCOMPARE(f.dialogs.releaseAsked.size(), 3);
        const QString details = heldRefundDetails(f.dialogs.releaseAsked[2]);
        const PendingCardEvidence& asked = f.dialogs.releaseAsked[2];
        for (const QString& shown : {QStringLiteral("R 12.00"), asked.terminalTransactionId,
                                     QStringLiteral("INVJHB012Z-000044"), uuid})
            QVERIFY2(!shown.isEmpty() && details.contains(shown), qPrintable(details));
        QVERIFY(f.held().isEmpty());
        QVERIFY(!s.dashboard->state().returnRecoveryPending);
        QVERIFY(!s.returns->controller().state().pendingCommand);
        QVERIFY(s.find(QStringLiteral("return_invoice_search"))->isEnabled());

        // Released with who and why, the refund recorded as paid out and its slip printed.
        const auto released = f.evidence.stored(uuid);
        QCOMPARE(released->state, MoneyCommandState::released);
        QVERIFY(released->release);
        QVERIFY(!released->release->supervisor.isEmpty());
        const auto refund = await(f.evidence.journal().cardOperation(asked.terminalTransactionId));
        QVERIFY(refund && refund->paidOut);
        QCOMPARE(refund->paidOut->supervisor, released->release->supervisor);
        if (!slipPrints) {
            // The page says the slip did not print and where it prints again.
            QVERIFY(f.slipPrinter.printed.isEmpty());
            QVERIFY2(s.failure().contains(QStringLiteral("Print it again from Reprints")) &&
                         s.failure().contains(QStringLiteral("CARD REFUND PAID OUT")) &&
                         s.failure().contains(asked.terminalTransactionId),
                     qPrintable(s.failure()));
            return;
        }
        QVERIFY2(!s.failure().contains(QStringLiteral("Reprints")), qPrintable(s.failure()));
        QCOMPARE(f.slipPrinter.printed.size(), 1);
        QCOMPARE(f.slipPrinter.printed[0].kind, ReprintKind::paidOutCardRefund);
        QVERIFY(!f.slipPrinter.printed[0].isCopy);
        const ReprintPayload& header = f.slipPrinter.printed[0].payload["header"];
        const auto textAt = [&header](const char* key) { return QString::fromStdString(header[key].get<std::string>()); };
        QCOMPARE(textAt("amount"), QStringLiteral("12.00"));
        QCOMPARE(textAt("transactionId"), asked.terminalTransactionId);
        QCOMPARE(textAt("commandId"), uuid);
        QCOMPARE(textAt("invoiceNo"), QStringLiteral("INVJHB012Z-000044"));
        QCOMPARE(textAt("supervisor"), released->release->supervisor);
        QCOMPARE(textAt("reason"), released->release->reason);
        QCOMPARE(f.terminalSim.requests().size(), 1);
    }

    // A cash or credit-note return whose answer was lost holds the section like a card refund does,
    // and goes again under the same key.
    void aReturnWithAnUnknownOutcomeHoldsTheSection_data()
    {
        QTest::addColumn<bool>("creditNote");
        QTest::addColumn<bool>("accepted"); // the ERP accepted it and the till did not record it
        QTest::newRow("cash, answer lost") << false << false;
        QTest::newRow("cash, accepted, not recorded") << false << true;
        QTest::newRow("credit note, answer lost") << true << false;
        QTest::newRow("credit note, accepted, not recorded") << true << true;
    }

    void aReturnWithAnUnknownOutcomeHoldsTheSection()
    {
        QFETCH(bool, creditNote);
        QFETCH(bool, accepted);
        ReturnsFixture f;
        f.workflow.answers.push_back(accepted ? acceptedNotRecorded : answerLost);
        if (!creditNote) f.dialogs.captureAnswers.push_back(cashRefund("12"));
        Section s(f);
        s.returnFirstLine(creditNote);
        s.waitIdle();
        QCOMPARE(f.workflow.posted.size(), 1);
        const QString uuid = f.workflow.posted[0].transactionUuid;
        QVERIFY(s.dashboard->state().returnRecoveryPending);
        QVERIFY(!s.signOut()->isEnabled());
        s.signOut()->click();
        QCOMPARE(s.logouts, 0);
        QVERIFY(f.evidence.stored(uuid)->state == MoneyCommandState::outcomeUnknown ||
                f.evidence.stored(uuid)->state == MoneyCommandState::accepted);

        s.click(QStringLiteral("return_process"));
        s.waitIdle();
        QCOMPARE(f.workflow.posted.size(), 2);
        QCOMPARE(f.workflow.posted[1].transactionUuid, uuid);
        QCOMPARE(f.evidence.stored(uuid)->state, MoneyCommandState::done);
        QVERIFY(!s.dashboard->state().returnRecoveryPending);
        QVERIFY(s.signOut()->isEnabled());
    }

    void afterARestartTheSectionOpensWithTheRefundPending_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("releasable");
        QTest::newRow("refused by the ERP") << int(MoneyCommandState::refused) << true;
        QTest::newRow("never sent") << int(MoneyCommandState::cardOperations) << true;
        QTest::newRow("answer unknown") << int(MoneyCommandState::outcomeUnknown) << false;
        QTest::newRow("accepted, not recorded") << int(MoneyCommandState::accepted) << false;
    }

    void afterARestartTheSectionOpensWithTheRefundPending()
    {
        QFETCH(int, state);
        QFETCH(bool, releasable);
        ReturnsFixture f;
        PendingCardEvidence left;
        left.commandUuid = QStringLiteral("3f1e2d4c-0000-4000-8000-000000000077");
        left.terminalTransactionId = QStringLiteral("3f1e2d4c00004000800000000000");
        left.amount = dec("57.25");
        left.reference = QStringLiteral("INVJHB012Z-000050");
        left.shiftNo = QStringLiteral("SHF-7-3-000042");
        left.terminalId = 31;
        PendingCardEvidence otherTill = left;
        otherTill.commandUuid = QStringLiteral("other-till");
        otherTill.terminalTransactionId = QStringLiteral("other-till-refund");
        otherTill.terminalId = 32;
        PendingCardEvidence payment = left;
        payment.commandUuid = QStringLiteral("a-debtor-payment");
        payment.terminalTransactionId = QStringLiteral("a-debtor-payment-charge");
        payment.kind = PendingCardCommandKind::debtorPayment;
        f.leaveRefund(otherTill, MoneyCommandState::refused);
        f.leaveRefund(payment, MoneyCommandState::refused);
        f.leaveRefund(left, MoneyCommandState(state));
        f.evidence.reopen();

        Section s(f, {DashboardSection::returns});
        QTRY_VERIFY(s.dashboard->state().returnRecoveryPending);
        QCOMPARE(s.dashboard->state().selectedSection, DashboardSection::dashboard);
        QVERIFY(!s.signOut()->isEnabled());
        // Shift management leads to the first section whose command the journal holds open: the
        // debtor payment's, named before returns.
        s.dashboard->select(DashboardSection::shiftManagement);
        QCOMPARE(s.dashboard->state().selectedSection, DashboardSection::debtorPayments);
        s.dashboard->select(DashboardSection::returns);
        QCOMPARE(s.made, 1);
        QVERIFY(s.returns->isVisible());
        const auto held = s.returns->controller().state().heldRefund;
        QVERIFY(held);
        QCOMPARE(held->commandUuid, left.commandUuid);
        QCOMPARE(held->terminalTransactionId, left.terminalTransactionId);
        QCOMPARE(held->amount, left.amount);
        QVERIFY(s.find(QStringLiteral("return_held_refund"))->isVisible());
        // Without its command nothing can be posted, and no second refund can be started.
        QVERIFY(!s.find(QStringLiteral("return_process"))->isEnabled());
        QVERIFY(!s.find(QStringLiteral("return_invoice_search"))->isEnabled());
        // An answer that may have booked the return is never called unrecorded.
        const QString advice = ReturnsPage::heldRefundAdvice(s.returns->controller().state());
        QVERIFY2(releasable || !advice.contains(QStringLiteral("no return has recorded it")), qPrintable(advice));
        QCOMPARE(s.find(QStringLiteral("return_release_refund"))->isEnabled(), releasable);
        if (!releasable) return;

        f.dialogs.releaseCodes = {QStringLiteral("4826")};
        s.click(QStringLiteral("return_release_refund"));
        s.waitIdle();
        QCOMPARE(f.evidence.stored(left.commandUuid)->state, MoneyCommandState::released);
        QVERIFY(await(f.evidence.journal().cardOperation(left.terminalTransactionId))->paidOut);
        QCOMPARE(f.slipPrinter.printed.size(), 1);
        QCOMPARE(f.held().size(), 1);
        QCOMPARE(f.held()[0].commandUuid, payment.commandUuid);
        QVERIFY(!s.dashboard->state().returnRecoveryPending);
        // The debtor payment's charge still holds the till, from its own section.
        QVERIFY(!s.signOut()->isEnabled());
        QCOMPARE(s.dashboard->state().heldSection(), DashboardSection::debtorPayments);
    }

    void anOpenReturnIsHandedInAgainAfterARestart_data()
    {
        QTest::addColumn<QString>("tender"); // "cash", "card" (on the terminal) or "credit note"
        QTest::addColumn<bool>("accepted");  // the ERP accepted it and the till did not record it
        QTest::newRow("cash, answer lost") << QStringLiteral("cash") << false;
        QTest::newRow("cash, accepted, not recorded") << QStringLiteral("cash") << true;
        QTest::newRow("credit note, answer lost") << QStringLiteral("credit note") << false;
        QTest::newRow("credit note, accepted, not recorded") << QStringLiteral("credit note") << true;
        QTest::newRow("card refund approved, answer lost") << QStringLiteral("card") << false;
        QTest::newRow("card refund approved, accepted, not recorded") << QStringLiteral("card") << true;
    }

    // The till stops while the ERP's answer to a return is unknown (or the ERP accepted it and the
    // till did not record it). The next start holds the section on that return; with the code typed
    // again it goes out under the same UUID, the same lines and number, and a card refund the
    // terminal approved is read back from the terminal, never sent again.
    void anOpenReturnIsHandedInAgainAfterARestart()
    {
        QFETCH(QString, tender);
        QFETCH(bool, accepted);
        ReturnsFixture f;
        f.workflow.answers.push_back(accepted ? acceptedNotRecorded : answerLost);
        if (tender == QLatin1String("cash")) f.dialogs.captureAnswers.push_back(cashRefund("12"));
        if (tender == QLatin1String("card")) f.dialogs.captureAnswers.push_back(terminalCardRefund("12"));
        QString uuid;
        {
            Section s(f);
            s.dashboard->select(DashboardSection::returns);
            QVERIFY(s.returns);
            s.type(QStringLiteral("return_invoice_search"), QStringLiteral("INVJHB012-000123"));
            s.click(QStringLiteral("return_search"));
            s.waitIdle();
            QTest::mouseClick(s.find<QCheckBox>(QStringLiteral("return_line_check_1")), Qt::LeftButton);
            if (tender == QLatin1String("credit note"))
                QTest::mouseClick(s.find<QAbstractButton>(QStringLiteral("return_method_credit_note")), Qt::LeftButton);
            s.type(QStringLiteral("return_authorisation"), QStringLiteral("4826"));
            s.click(QStringLiteral("return_process"));
            s.waitIdle();
            QCOMPARE(f.workflow.posted.size(), 1);
            uuid = f.workflow.posted[0].transactionUuid;
            // The till stops here, its sign-out refused.
        }
        const qsizetype terminalRequests = f.terminalSim.requests().size();
        f.evidence.reopen();

        Section s(f, {DashboardSection::returns});
        QTRY_VERIFY(s.dashboard->state().returnRecoveryPending);
        QVERIFY(!s.signOut()->isEnabled());
        s.dashboard->select(DashboardSection::shiftManagement);
        QCOMPARE(s.dashboard->state().selectedSection, DashboardSection::returns);
        QVERIFY(s.returns);
        const ReturnsPageState& state = s.returns->controller().state();
        QVERIFY2(state.pendingCommand && state.pendingCommand->transactionUuid == uuid,
                 "the open return command did not come back on its page");
        // The page never calls an answer that may have booked the return unrecorded.
        const QString said = s.failure();
        QVERIFY2(!said.isEmpty(), "the page says nothing of the open return");
        QVERIFY2(!said.contains(QStringLiteral("did not record")) && !said.contains(QStringLiteral("not recorded")),
                 qPrintable(said));
        QVERIFY(!s.find(QStringLiteral("return_invoice_search"))->isEnabled());

        // Without the code nothing leaves; with it the same command goes out again.
        s.click(QStringLiteral("return_process"));
        s.waitIdle();
        QCOMPARE(f.workflow.posted.size(), 1);
        s.type(QStringLiteral("return_authorisation"), QStringLiteral("4826"));
        s.click(QStringLiteral("return_process"));
        s.waitIdle();
        QCOMPARE(f.workflow.posted.size(), 2);
        const ReturnCommand& first = f.workflow.posted[0];
        const ReturnCommand& again = f.workflow.posted[1];
        QCOMPARE(again.transactionUuid, uuid);
        QCOMPARE(again.selectedLineIds, first.selectedLineIds);
        QCOMPARE(again.disposition, first.disposition);
        QCOMPARE(again.creditNoteNumber, first.creditNoteNumber);
        QCOMPARE(again.customerDetails, first.customerDetails);
        QCOMPARE(again.authorisationCode, QStringLiteral("4826"));
        QCOMPARE(again.returnInvoiceNo, std::optional<QString>(QStringLiteral("INVJHB012Z-000045")));
        QCOMPARE(again.refundPayment.has_value(), first.refundPayment.has_value());
        if (first.refundPayment) {
            QCOMPARE(again.refundPayment->amount, first.refundPayment->amount);
            QCOMPARE(again.refundPayment->payType.id, first.refundPayment->payType.id);
            QCOMPARE(again.refundPayment->cardCaptureMode, first.refundPayment->cardCaptureMode);
        }
        if (tender == QLatin1String("card")) {
            QVERIFY(again.refundPayment->isApprovedTerminalCard());
            QCOMPARE(again.refundPayment->cardEvidence->transactionId, first.refundPayment->cardEvidence->transactionId);
            for (qsizetype i = terminalRequests; i < f.terminalSim.requests().size(); ++i)
                QVERIFY2(f.terminalSim.requests()[i].transactionType != QLatin1String("REFUND"),
                         "the customer was refunded a second time");
        } else {
            QCOMPARE(f.terminalSim.requests().size(), terminalRequests);
        }
        QCOMPARE(f.evidence.stored(uuid)->state, MoneyCommandState::done);
        QVERIFY(!s.dashboard->state().returnRecoveryPending);
        QVERIFY(s.signOut()->isEnabled());
    }

    // A journal row that cannot be read never stands in front of a held refund that can be
    // released: the refund shows first and is released, then the row shows as money to check, and
    // it holds sign-out throughout.
    void anUnreadableJournalRowNeverHidesAHeldRefund()
    {
        ReturnsFixture f;
        PendingCardEvidence left;
        left.commandUuid = QStringLiteral("3f1e2d4c-0000-4000-8000-000000000077");
        left.terminalTransactionId = QStringLiteral("3f1e2d4c00004000800000000000");
        left.amount = dec("57.25");
        left.reference = QStringLiteral("INVJHB012Z-000050");
        left.shiftNo = QStringLiteral("SHF-7-3-000042");
        left.terminalId = 31;
        PendingCardEvidence garbled = left;
        garbled.commandUuid = QStringLiteral("3f1e2d4c-0000-4000-8000-000000000078");
        garbled.terminalTransactionId = QStringLiteral("3f1e2d4c00004000800000000078");
        f.leaveRefund(garbled, MoneyCommandState::refused);
        f.leaveRefund(left, MoneyCommandState::refused);
        await(f.evidence.database().query("UPDATE card_operation_entries SET state = 'garbled' "
                                          "WHERE terminal_transaction_id = '3f1e2d4c00004000800000000078'"));
        f.evidence.reopen();

        Section s(f, {DashboardSection::returns});
        QTRY_VERIFY(s.dashboard->state().returnRecoveryPending);
        QVERIFY(!s.signOut()->isEnabled());
        s.dashboard->select(DashboardSection::returns);
        auto held = s.returns->controller().state().heldRefund;
        QVERIFY(held);
        QCOMPARE(held->terminalTransactionId, left.terminalTransactionId);
        QVERIFY(!held->unreadable);
        QVERIFY(s.find(QStringLiteral("return_release_refund"))->isEnabled());

        f.dialogs.releaseCodes = {QStringLiteral("4826")};
        s.click(QStringLiteral("return_release_refund"));
        s.waitIdle();
        QCOMPARE(f.evidence.stored(left.commandUuid)->state, MoneyCommandState::released);
        held = s.returns->controller().state().heldRefund;
        QVERIFY(held);
        QVERIFY(held->unreadable);
        QCOMPARE(held->terminalTransactionId, garbled.terminalTransactionId);
        QVERIFY(s.find(QStringLiteral("return_held_refund"))->isVisible());
        const QString advice = ReturnsPage::heldRefundAdvice(s.returns->controller().state());
        QVERIFY2(advice.contains(QStringLiteral("card terminal's own journal")), qPrintable(advice));
        QVERIFY(!s.find(QStringLiteral("return_release_refund"))->isEnabled());
        QVERIFY(s.dashboard->state().returnRecoveryPending);
        QVERIFY(!s.signOut()->isEnabled());
    }

    // A journal that cannot be read at all is never taken for an empty one: the section holds money to
    // check, and sign-out is refused.
    void aJournalThatCannotBeReadHoldsTheSection()
    {
        ReturnsFixture f;
        await(f.evidence.database().query("DROP TABLE card_operation_entries"));
        Section s(f, {DashboardSection::returns});
        QTRY_VERIFY(s.dashboard->state().returnRecoveryPending);
        QVERIFY(!s.signOut()->isEnabled());
        s.dashboard->select(DashboardSection::returns);
        const auto held = s.returns->controller().state().heldRefund;
        QVERIFY(held && held->unreadable);
        const QString advice = ReturnsPage::heldRefundAdvice(s.returns->controller().state());
        QVERIFY2(advice.contains(QStringLiteral("card terminal's own journal")), qPrintable(advice));
        QVERIFY(!s.find(QStringLiteral("return_release_refund"))->isEnabled());
    }

    // A refund whose answer the card terminal cannot give stays held for a supervisor, who checks the
    // terminal's own journal and says which it was: approved, it is money the release rules settle
    // (released as paid out); declined, it moved no money and its command, which never reached the
    // ERP, ends with nothing held.
    void aSupervisorSaysWhatTheTerminalsJournalShows_data()
    {
        QTest::addColumn<bool>("approved");
        QTest::newRow("approved") << true;
        QTest::newRow("declined") << false;
    }

    void aSupervisorSaysWhatTheTerminalsJournalShows()
    {
        QFETCH(bool, approved);
        ReturnsFixture f;
        const QString uuid = QStringLiteral("3f1e2d4c-0000-4000-8000-000000000081");
        const QString id = QStringLiteral("3f1e2d4c00004000800000000081");
        MoneyCommand command;
        command.kind = MoneyCommandKind::normalReturn;
        command.key = uuid;
        command.terminalId = f.registration.id;
        command.shiftNo = QStringLiteral("SHF-7-3-000042");
        command.reference = QStringLiteral("INVJHB012Z-000051");
        command.state = MoneyCommandState::cardOperations;
        await(f.evidence.journal().prepare(command));
        CardOperation refund;
        refund.terminalTransactionId = id;
        refund.commandKey = uuid;
        refund.kind = CardOperationKind::refund;
        refund.amount = dec("57.25");
        await(f.evidence.journal().writeCardOperation(refund));
        await(f.evidence.journal().setCardOperationState(id, CardOperationState::heldForSupervisor, QString()));
        f.evidence.reopen();

        Section s(f, {DashboardSection::returns});
        QTRY_VERIFY(s.dashboard->state().returnRecoveryPending);
        s.dashboard->select(DashboardSection::returns);
        auto held = s.returns->controller().state().heldRefund;
        QVERIFY(held && held->unsettled);
        const QString word = approved ? QStringLiteral("return_held_terminal_approved")
                                      : QStringLiteral("return_held_terminal_declined");
        QVERIFY(s.find(word) && s.find(word)->isVisible());

        // A code that authorises nothing records nothing.
        SupervisorCodeDialog::setNextAnswer(QStringLiteral("0000"));
        s.click(word);
        s.waitIdle();
        QCOMPARE(await(f.evidence.journal().cardOperation(id))->state, CardOperationState::heldForSupervisor);
        QVERIFY(!s.failure().isEmpty());

        // The terminal is asked once more and still cannot say: the supervisor's word stands.
        f.terminalSim.enqueue(CardTerminalSimAnswer::hangUp());
        SupervisorCodeDialog::setNextAnswer(QStringLiteral("4826"));
        s.click(word);
        s.waitIdle();
        QCOMPARE(await(f.evidence.journal().cardOperation(id))->state,
                 approved ? CardOperationState::approved : CardOperationState::declined);
        QCOMPARE(f.terminalSim.requests().size(), 1);
        QCOMPARE(f.terminalSim.requests().first().transactionType, QStringLiteral("QUERY_STATUS"));
        QVERIFY(!s.find(word)->isVisible());
        if (approved) {
            held = s.returns->controller().state().heldRefund;
            QVERIFY(held && !held->unsettled);
            QVERIFY(s.dashboard->state().returnRecoveryPending);
            f.dialogs.releaseCodes = {QStringLiteral("4826")};
            s.click(QStringLiteral("return_release_refund"));
            s.waitIdle();
            QVERIFY(await(f.evidence.journal().cardOperation(id))->paidOut);
        } else {
            QVERIFY(!s.returns->controller().state().heldRefund);
        }
        QCOMPARE(f.evidence.stored(uuid)->state, MoneyCommandState::released);
        QVERIFY(!s.dashboard->state().returnRecoveryPending);
        QVERIFY(s.signOut()->isEnabled());
        QVERIFY(f.terminalSim.ledger().isEmpty());
    }

    void leavingWhileTheWorkflowHoldsItsAnswerIsSafe()
    {
        ReturnsFixture f;
        f.workflow.postGate.closed = true;
        f.dialogs.captureAnswers.push_back(cashRefund("12"));
        Section s(f);
        s.returnFirstLine();
        QTRY_VERIFY(f.workflow.postGate.closed && s.returns->controller().state().busy);
        s.dashboard->select(DashboardSection::reports);
        f.workflow.postGate.open();
        QTRY_COMPARE(f.workflow.posted.size(), 1);
        settle();
        s.dashboard->select(DashboardSection::returns);
        QVERIFY(!s.returns->controller().state().busy);
        QCOMPARE(s.returns->controller().state().notice->returnInvoiceNo, QStringLiteral("INVJHB012Z-000001"));
    }

    void signingOutWhileTheWorkflowHoldsItsAnswerIsSafe_data()
    {
        QTest::addColumn<bool>("card");
        QTest::newRow("cash") << false;
        QTest::newRow("card") << true;
    }

    void signingOutWhileTheWorkflowHoldsItsAnswerIsSafe()
    {
        QFETCH(bool, card);
        ReturnsFixture f;
        f.workflow.postGate.closed = true;
        f.dialogs.captureAnswers.push_back(card ? terminalCardRefund("12") : cashRefund("12"));
        Section s(f);
        s.returnFirstLine();
        QTRY_VERIFY(s.returns->controller().state().busy && f.workflow.posted.isEmpty() &&
                    (!card || !f.held().isEmpty()));
        settle();
        // A return in flight holds the dashboard, whatever its tender: the journal has it open.
        QVERIFY(!s.signOut()->isEnabled());
        QPointer<ReturnsPage> page = s.returns;
        s.dashboard.reset(); // what signing out does to the dashboard
        QVERIFY(!page);
        f.workflow.postGate.open();
        QTRY_COMPARE(f.workflow.posted.size(), 1);
        settle();
        // The recorded return does not reach the gone page, but the journal sees it recorded: no
        // refund is left for the next session to call unrecorded.
        QVERIFY(f.held().isEmpty());
        QCOMPARE(f.evidence.stored(f.workflow.posted[0].transactionUuid)->state, MoneyCommandState::done);
    }

    // The terminal pays out while the dashboard goes: the approval still reaches the store, so that
    // the next session holds the section for it.
    void anApprovalThatArrivesAfterSignOutIsStillKept()
    {
        ReturnsFixture f;
        f.dialogs.captureAnswers.push_back(terminalCardRefund("12"));
        Section s(f);
        QPointer<ReturnsPage> page;
        connect(&f.terminalSim, &CardTerminalSim::requestReceived, this, [&] {
            page = s.returns;
            s.dashboard.reset();
        });
        s.returnFirstLine();
        QTRY_COMPARE(f.held().size(), 1);
        settle();
        QVERIFY(!page);
        QVERIFY(f.workflow.posted.isEmpty());
        QCOMPARE(f.held()[0].kind, PendingCardCommandKind::normalReturn);
        QCOMPARE(f.held()[0].amount, dec("12"));
        QVERIFY(!f.held()[0].terminalTransactionId.isEmpty());

        Section next(f, {DashboardSection::returns});
        QTRY_VERIFY(next.dashboard->state().returnRecoveryPending);
    }
};

QTEST_MAIN(TestReturnsSection)
#include "tst_returns_section.moc"
