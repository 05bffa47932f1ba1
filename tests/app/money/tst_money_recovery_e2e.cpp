// Money commands left open when the till stopped, through the real wiring: a signed-in till
// against erp-sim (the demo data, TLS) and card-terminal-sim writes into its money journal what a
// money page leaves when the ERP's answer was lost (a return by cash, by card on the terminal or as
// a credit note; a debtor return; a payment on account by cash or by card; a lay-by instalment
// or refund), then stops and starts again over the same files and keys. The dashboard comes back
// holding the section of the command (Shift management leads there, sign-out is refused with the
// section named) and the section's page comes back with the command itself. Every service is
// required: the test fails, never skips, without one.

#include "app/gate/provisioned_terminal.h"
#include "support/await.h"
#include "support/decimal.h"
#include "support/signed_in_till.h"

#include "app/app_wiring.h"
#include "app/shared_till_ports.h"
#include "app/sqlite_pos_app.h"
#include "features/dashboard/view/dashboard_page.h"
#include "features/transactions/application/debtor_payment_command_record.h"
#include "features/transactions/application/debtor_payments_controller.h"
#include "features/transactions/application/debtor_returns_controller.h"
#include "features/transactions/application/layby_payments_controller.h"
#include "features/transactions/application/money_tender_record.h"
#include "features/transactions/application/return_command_record.h"
#include "features/transactions/application/returns_controller.h"
#include "features/transactions/view/debtor_payments_page.h"
#include "features/transactions/view/debtor_returns_page.h"
#include "features/transactions/view/layby_payments_page.h"
#include "features/transactions/view/returns_page.h"
#include "money/domain/money_journal.h"
#include "ui/widgets/company_top_bar.h"
#include "ui/widgets/status_notice.h"

#include "card_terminal_sim.h"
#include "erp-sim/erp_simulator.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>

using namespace valtora;
using namespace valtora::test;

namespace {

constexpr int erpTimeoutMs = 30000;

// What a money page leaves in the journal, and the section that holds it.
enum class Left {
    cashReturn,
    cardReturn,
    creditNoteReturn,
    debtorReturn,
    cashPayment,
    cardPayment,
    laybyInstalment,
    laybyRefund,
    saleCard, // the sale screen's card payment, approved, its sale not yet posted
};

const QString commandKey = QStringLiteral("8c1f6a2e-5b7d-4e21-9c3a-0d4e5f6a7b80");
const QString operationId = QStringLiteral("8c1f6a2e5b7d4e219c3a0d4e5f6a");

LocalPayType payType(qint64 id, const char* code, const char* description)
{
    LocalPayType type;
    type.id = id;
    type.code = QString::fromLatin1(code);
    type.description = QString::fromLatin1(description);
    type.isCash = type.code == QLatin1String("CA");
    return type;
}

ReturnInvoice originalInvoice()
{
    ReturnInvoice invoice;
    invoice.invoiceId = 4101;
    invoice.originalInvoiceNo = QStringLiteral("INVRSB1Z000077");
    invoice.invoiceType = QStringLiteral("INV");
    invoice.customerName = QStringLiteral("Walk-in");
    invoice.employeeId = 5;
    invoice.branchId = 1;
    ReturnInvoiceLine line;
    line.lineId = 1;
    line.originalInvoiceDetNo = QStringLiteral("1");
    line.productId = 11;
    line.description = QStringLiteral("Espresso cups");
    line.quantity = dec("1");
    line.unitPrice = dec("57.5");
    line.lineTotalBt = dec("50");
    line.vatAmount = dec("7.5");
    line.lineTotalAt = dec("57.5");
    line.cost = dec("20");
    invoice.lines = {line};
    return invoice;
}

// Writes what the page of `left` keeps when the ERP's answer to its command was lost.
void leave(MoneyJournal& journal, Left left, const LocalAccessState& access)
{
    MoneyCommand command;
    command.key = commandKey;
    command.terminalId = access.terminal->id;
    command.shiftNo = access.shift->shiftNo;
    command.state = MoneyCommandState::prepared;
    if (left == Left::saleCard) {
        command.kind = MoneyCommandKind::sale;
        await(journal.prepare(command));
        CardOperation purchase;
        purchase.terminalTransactionId = operationId;
        purchase.commandKey = commandKey;
        purchase.amount = dec("57.5");
        await(journal.writeCardOperation(purchase));
        await(journal.setCardOperationState(operationId, CardOperationState::approved, QString()));
        return;
    }
    const bool card = left == Left::cardReturn || left == Left::cardPayment;
    if (left == Left::laybyInstalment || left == Left::laybyRefund) {
        // A lay-by the ERP cannot find: its read-back fails and the operation stays unsettled.
        QJsonObject payload{{QStringLiteral("invoiceHeaderId"), QStringLiteral("987654")},
                            {QStringLiteral("laybyNo"), QStringLiteral("LBRSB1Z000099")}};
        if (left == Left::laybyInstalment) {
            LocalSalePayment tender;
            tender.payType = payType(1, "CA", "Cash");
            tender.amount = dec("123.45");
            payload[QStringLiteral("action")] = QStringLiteral("instalment");
            payload[QStringLiteral("amount")] = QStringLiteral("123.45");
            payload[QStringLiteral("tenders")] = QJsonArray{tenderRecord(tender)};
            payload[QStringLiteral("historyBefore")] = QJsonArray{};
        } else {
            payload[QStringLiteral("action")] = QStringLiteral("refund");
        }
        command.kind =
            left == Left::laybyInstalment ? MoneyCommandKind::laybyInstalment : MoneyCommandKind::laybyRefund;
        command.reference = QStringLiteral("LBRSB1Z000099");
        command.payloadJson = QString::fromUtf8(QJsonDocument(payload).toJson(QJsonDocument::Compact));
    } else if (left == Left::cashPayment || left == Left::cardPayment) {
        DebtorPaymentCommand payment;
        payment.customerId = 301;
        payment.allocations = {DebtorAllocation{9001, dec("115"), QStringLiteral("INVRSB1Z000070"), 1}};
        LocalSalePayment tender;
        tender.payType = card ? payType(2, "CC", "Card") : payType(1, "CA", "Cash");
        tender.amount = dec("115");
        if (card) {
            tender.cardCaptureMode = CardCaptureMode::terminal;
            tender.cardEvidence =
                CardPaymentEvidence{.transactionId = operationId, .isoResponseCode = QStringLiteral("00")};
            tender.reference = operationId;
        }
        payment.payments = {tender};
        payment.paymentDate = QDateTime(QDate(2026, 12, 17), QTime(9, 0));
        payment.currencyId = 1;
        payment.rate = dec("1");
        command.kind = MoneyCommandKind::debtorPayment;
        command.reference = QStringLiteral("Nkosi Traders");
        command.payloadJson = debtorPaymentPayload(payment);
    } else {
        ReturnCommand returned;
        returned.originalInvoiceId = 4101;
        returned.selectedLineIds = {1};
        if (left == Left::debtorReturn) {
            returned.disposition = ReturnDisposition::debtorReturn;
            returned.returnQuantity = dec("1");
        } else if (left == Left::creditNoteReturn) {
            returned.disposition = ReturnDisposition::creditNote;
            returned.customerDetails = ReturnCustomerDetails{QStringLiteral("Lerato"), QStringLiteral("Mokoena"),
                                                             QStringLiteral("0825550101")};
            returned.creditNoteNumber = QStringLiteral("c7d2e9f0-1a2b-4c3d-8e9f-0a1b2c3d4e5f");
        } else {
            LocalSalePayment tender;
            tender.payType = card ? payType(2, "CC", "Card") : payType(1, "CA", "Cash");
            tender.amount = dec("57.5");
            if (card) tender.cardCaptureMode = CardCaptureMode::terminal;
            returned.refundPayment = tender;
        }
        returned.returnInvoiceNo = QStringLiteral("INVRSB1Z-000009");
        command.kind = left == Left::debtorReturn ? MoneyCommandKind::debtorReturn : MoneyCommandKind::normalReturn;
        command.reference = QStringLiteral("INVRSB1Z000077");
        command.payloadJson = returnCommandPayload(returned, originalInvoice());
    }
    await(journal.prepare(command));
    if (card) {
        await(journal.setState(commandKey, MoneyCommandState::cardOperations));
        CardOperation operation;
        operation.terminalTransactionId = operationId;
        operation.commandKey = commandKey;
        operation.kind = left == Left::cardReturn ? CardOperationKind::refund : CardOperationKind::purchase;
        operation.amount = left == Left::cardReturn ? dec("57.5") : dec("115");
        operation.terminalId = command.terminalId;
        operation.shiftNo = command.shiftNo;
        await(journal.writeCardOperation(operation));
        await(journal.setCardOperationState(operationId, CardOperationState::approved, QString()));
    }
    await(journal.setState(commandKey, MoneyCommandState::sent));
    await(journal.setState(commandKey, MoneyCommandState::outcomeUnknown));
}

} // namespace

Q_DECLARE_METATYPE(Left)
Q_DECLARE_METATYPE(valtora::DashboardSection)

class TestMoneyRecoveryE2e : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { startMoneyEndToEndServices(terminalSim_); }

    void cleanupTestCase() { stopMoneyEndToEndServices(terminalSim_); }

    void anOpenCommandHoldsItsSectionAfterARestart_data()
    {
        QTest::addColumn<Left>("left");
        QTest::addColumn<DashboardSection>("section");
        QTest::newRow("cash return") << Left::cashReturn << DashboardSection::returns;
        QTest::newRow("card return") << Left::cardReturn << DashboardSection::returns;
        QTest::newRow("credit note return") << Left::creditNoteReturn << DashboardSection::returns;
        QTest::newRow("debtor return") << Left::debtorReturn << DashboardSection::debtorReturns;
        QTest::newRow("cash payment on account") << Left::cashPayment << DashboardSection::debtorPayments;
        QTest::newRow("card payment on account") << Left::cardPayment << DashboardSection::debtorPayments;
        QTest::newRow("lay-by instalment") << Left::laybyInstalment << DashboardSection::laybyPayments;
        QTest::newRow("lay-by refund") << Left::laybyRefund << DashboardSection::laybyPayments;
        QTest::newRow("sale's card payment") << Left::saleCard << DashboardSection::pointOfSale;
    }

    void anOpenCommandHoldsItsSectionAfterARestart()
    {
        QFETCH(Left, left);
        QFETCH(DashboardSection, section);
        SignedInTill till;
        if (!till.listen(terminalSim_->port())) return;
        if (!till.open()) return;
        leave(till.wiring->tillPorts().moneyJournal(), left, till.dashboard->accessState());
        if (!till.restart()) return;
        DashboardPage& dashboard = *till.dashboard;

        // Held from the start by the journal, before the section is opened: sign-out refused, Shift
        // management leads to the section.
        QTRY_COMPARE_WITH_TIMEOUT(dashboard.state().heldSection(), std::optional<DashboardSection>(section),
                                  erpTimeoutMs);
        auto* signOut = dashboard.topBar()->findChild<QPushButton*>(QStringLiteral("app_top_bar_sign_out"));
        QVERIFY(signOut);
        QVERIFY(!signOut->isEnabled());
        // The refusal names the section that holds the till, in the tooltip and on the page.
        const QString finishIn = QStringLiteral(" in %1.").arg(dashboardSectionLabel(section));
        QVERIFY2(signOut->toolTip().startsWith(QStringLiteral("Sign-out is held: finish ")) &&
                     signOut->toolTip().endsWith(finishIn),
                 qPrintable(signOut->toolTip()));
        auto* held = dashboard.findChild<StatusNotice*>(QStringLiteral("dashboard_sign_out_held"));
        QVERIFY(held && held->isVisibleTo(&dashboard));
        QCOMPARE(held->message(), signOut->toolTip());
        dashboard.select(DashboardSection::shiftManagement);
        QCOMPARE(dashboard.state().selectedSection, section);

        // The page holds the command itself, to be handed in again under its own key.
        if (section == DashboardSection::returns) {
            auto* page = shownPage<ReturnsPage>(*till.app);
            QVERIFY(page);
            const ReturnsPageState& state = page->controller().state();
            QTRY_VERIFY_WITH_TIMEOUT(state.pendingCommand && state.pendingRecovered, erpTimeoutMs);
            QCOMPARE(state.pendingCommand->transactionUuid, commandKey);
            QCOMPARE(state.pendingCommand->returnInvoiceNo, std::optional<QString>(QStringLiteral("INVRSB1Z-000009")));
            // Told as work to finish, never as a failure.
            auto* notice = page->findChild<StatusNotice*>(QStringLiteral("return_failure"));
            QTRY_VERIFY_WITH_TIMEOUT(notice && notice->isVisible(), erpTimeoutMs);
            QCOMPARE(notice->kind(), StatusNoticeKind::warning);
        } else if (section == DashboardSection::laybyPayments) {
            auto* page = shownPage<LaybyPaymentsPage>(*till.app);
            QVERIFY(page);
            QTRY_VERIFY_WITH_TIMEOUT(!page->controller().state().busy, erpTimeoutMs);
            const LaybyPaymentsPageState& state = page->controller().state();
            QCOMPARE(state.unsettled.size(), 1);
            QCOMPARE(state.unsettled.first().commandKey, commandKey);
            // The read-back is offered on the page, to be asked again.
            auto* check = page->findChild<QPushButton*>(QStringLiteral("layby_check_erp"));
            QVERIFY(check && check->isVisible() && check->isEnabled());
        } else if (section == DashboardSection::debtorReturns) {
            auto* page = shownPage<DebtorReturnsPage>(*till.app);
            QVERIFY(page);
            const DebtorReturnsPageState& state = page->controller().state();
            QTRY_VERIFY_WITH_TIMEOUT(state.pendingCommand && state.pendingRecovered, erpTimeoutMs);
            QCOMPARE(state.pendingCommand->transactionUuid, commandKey);
        } else if (section == DashboardSection::debtorPayments) {
            auto* page = shownPage<DebtorPaymentsPage>(*till.app);
            QVERIFY(page);
            const DebtorPaymentsPageState& state = page->controller().state();
            QTRY_VERIFY_WITH_TIMEOUT(state.pendingCommand && state.pendingRecovered, erpTimeoutMs);
            QCOMPARE(state.pendingCommand->transactionUuid, commandKey);
            // The page offers its own controls: the code field and the button its text names.
            QTRY_VERIFY_WITH_TIMEOUT(!state.busy, erpTimeoutMs);
            auto* post = page->findChild<QPushButton*>(QStringLiteral("debtor_post"));
            auto* code = page->findChild<QLineEdit*>(QStringLiteral("debtor_code_field"));
            QVERIFY(post && post->isVisible() && post->isEnabled());
            QCOMPARE(post->text(), QStringLiteral("Retry payment submission"));
            QVERIFY(code && code->isVisible() && code->isEnabled());
            // Money still held is told as a warning, never as good news.
            auto* notice = page->findChild<StatusNotice*>(QStringLiteral("debtor_notice"));
            QVERIFY(notice && notice->isVisible());
            QCOMPARE(notice->kind(), StatusNoticeKind::warning);
        }
        QVERIFY(test::await(till.wiring->tillPorts().moneyJournal().open(till.dashboard->accessState().terminal->id))
                    .holdsMoney());
    }

private:
    std::unique_ptr<CardTerminalSim> terminalSim_;
};

QTEST_MAIN(TestMoneyRecoveryE2e)
#include "tst_money_recovery_e2e.moc"
