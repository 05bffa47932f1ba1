// A return refunded on the card terminal: the cash sale's invoice looked up, both lines ticked, the
// supervisor's code, "Process return" and a card refund in the tender dialog. The page refunds on
// the terminal and posts the return at once, so the ERP goes away while the tender dialog is open:
// the refund is approved and the post finds no ERP. After the kill the page takes the return up
// with its approved refund; the code typed again and "Process return" record it with that refund,
// never refunding the customer a second time.

#include "till_after_kill.h"

#include "app/gate/provisioned_terminal.h"
#include "features/dashboard/view/dashboard_page.h"
#include "features/transactions/application/returns_controller.h"
#include "features/transactions/view/returns_page.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPrintDialog>
#include <QPushButton>
#include <QtTest>

namespace valtora::test::afterkill {

namespace {

const QString invoiceNo = QStringLiteral("INVJHB1Z000101");

QString failureOf(const ReturnsPageState& state)
{
    return state.failure ? ReturnsPage::failureText(*state.failure) : QStringLiteral("no failure on the page");
}

void hold(Till& till)
{
    auto* page = openSectionPage<ReturnsPage>(till, DashboardSection::returns);
    QVERIFY(page);
    const ReturnsPageState& state = page->controller().state();
    QTRY_VERIFY_WITH_TIMEOUT(state.configuration && !state.payTypes.isEmpty() && !state.busy, erpTimeoutMs);

    QVERIFY(typeInto(*page, QStringLiteral("return_invoice_search"), invoiceNo));
    QVERIFY(clickWhenEnabled(*page, QStringLiteral("return_search")));
    QTRY_VERIFY_WITH_TIMEOUT(!state.busy && (state.invoice || state.failure), erpTimeoutMs);
    QVERIFY2(state.invoice, qPrintable(failureOf(state)));
    QCOMPARE(state.invoice->lines.size(), 2);
    for (const ReturnInvoiceLine& line : state.invoice->lines) {
        auto* tick =
            qobject_cast<QCheckBox*>(awaitShown(*page, QStringLiteral("return_line_check_%1").arg(line.lineId)));
        QVERIFY(tick);
        QTest::mouseClick(tick, Qt::LeftButton, {}, QPoint(8, tick->height() / 2));
    }
    QTRY_VERIFY(state.allLinesSelected());
    QCOMPARE(state.disposition, ReturnDisposition::refund);
    QVERIFY(typeInto(*page, QStringLiteral("return_authorisation"), QStringLiteral("4826")));
    const QString due = QString::fromStdString(state.selectedTotal().toString());
    QVERIFY(clickWhenEnabled(*page, QStringLiteral("return_process")));

    // The code is checked with the ERP, then the refund's tender is asked for: a card, on the terminal.
    QWidget* capture = awaitWindow(QStringLiteral("payment_capture_dialog"));
    QVERIFY2(capture, qPrintable(failureOf(state)));
    QVERIFY(chooseText(*capture, QStringLiteral("payment_method_input"), QStringLiteral("card")));
    auto* mode = qobject_cast<QComboBox*>(awaitShown(*capture, QStringLiteral("card_capture_mode_input")));
    QVERIFY(mode);
    QCOMPARE(mode->currentText(), QStringLiteral("Use card terminal"));
    QVERIFY(typeInto(*capture, QStringLiteral("payment_amount_input"), due));

    // Confirmed, the refund is made on the terminal and the return posted straight after it.
    say(QStringLiteral("ready-to-send"));
    awaitParent();
    if (QTest::currentTestFailed()) return;
    QVERIFY(clickWhenEnabled(*capture, QStringLiteral("payment_confirm")));
    // The terminal approved the refund; the ERP cannot be reached: the page holds the return with it.
    QTRY_VERIFY_WITH_TIMEOUT(!state.busy && state.pendingCommand && state.failure, erpTimeoutMs);
    QVERIFY2(state.heldRefund && !state.heldRefund->unsettled, qPrintable(failureOf(state)));
    QVERIFY(state.pendingCommand->refundPayment && state.pendingCommand->refundPayment->isApprovedTerminalCard());
    QVERIFY(!state.notice);
}

void finish(Till& till)
{
    auto* page = openSectionPage<ReturnsPage>(till, DashboardSection::returns);
    QVERIFY(page);
    const ReturnsPageState& state = page->controller().state();
    QTRY_VERIFY_WITH_TIMEOUT(state.pendingCommand && state.pendingRecovered && !state.busy, erpTimeoutMs);
    QCOMPARE(state.pendingInvoice->originalInvoiceNo, invoiceNo);
    // The approved refund is shown with the return, which is handed in with it, not released.
    QVERIFY(state.heldRefund);
    QVERIFY(awaitShown(*page, QStringLiteral("return_held_refund")));
    auto* release = page->findChild<QPushButton*>(QStringLiteral("return_release_refund"));
    QVERIFY(release && !release->isEnabled());
    auto* process = page->findChild<QPushButton*>(QStringLiteral("return_process"));
    QVERIFY(process && process->isVisible());
    // The page names the button that finishes the return.
    QVERIFY2(failureOf(state).contains(process->text()), qPrintable(failureOf(state)));

    QVERIFY(typeInto(*page, QStringLiteral("return_authorisation"), QStringLiteral("4826")));
    QVERIFY(clickWhenEnabled(*page, QStringLiteral("return_process")));
    // The negative invoice goes to the slip printer; a print dialog, should one open, is accepted.
    (void)QTest::qWaitFor(
        [&] {
            if (qobject_cast<QPrintDialog*>(QApplication::activeModalWidget())) (void)printFromDialog();
            return !state.busy && (state.notice || state.failure);
        },
        erpTimeoutMs);
    QVERIFY2(!state.busy && state.notice && !state.failure, qPrintable(failureOf(state)));
    QVERIFY(!state.notice->returnInvoiceNo.isEmpty());
    QVERIFY(!state.pendingCommand);
    QVERIFY(!state.heldRefund);
}

} // namespace

PageScript returnScript()
{
    return {QStringLiteral("return"), DashboardSection::returns, hold, finish};
}

} // namespace valtora::test::afterkill
