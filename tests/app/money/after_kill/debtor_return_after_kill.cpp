// A debtor return: Nkosi's invoice looked up, one line ticked, one quantity, the supervisor's code
// and "Process return", whose answer the ERP loses after booking it. After the kill the page takes
// the return up and sends it again under its own key with the code typed again; the ERP answers
// with the return it booked.

#include "till_after_kill.h"

#include "app/app_wiring.h"
#include "app/gate/provisioned_terminal.h"
#include "features/dashboard/view/dashboard_page.h"
#include "features/sync/application/sync_controller.h"
#include "features/transactions/application/debtor_returns_controller.h"
#include "features/transactions/view/debtor_returns_page.h"

#include <QApplication>
#include <QCheckBox>
#include <QPrintDialog>
#include <QPushButton>
#include <QtTest>

namespace valtora::test::afterkill {

namespace {

const QString invoiceNo = QStringLiteral("INVJHB1Z000102");

// What the page says, for a failed check.
QString wordsOf(const DebtorReturnsPageState& state)
{
    QStringList words;
    if (state.failure) words << DebtorReturnsPage::failureText(*state.failure);
    if (state.pending) words << DebtorReturnsPage::pendingText(*state.pending);
    if (state.notice) words << DebtorReturnsPage::noticeText(*state.notice);
    words << QStringLiteral("busy %1 pending command %2 recovered %3")
                 .arg(state.busy)
                 .arg(state.pendingCommand.has_value())
                 .arg(state.pendingRecovered);
    return words.join(QStringLiteral(" | "));
}

void hold(Till& till)
{
    auto* page = openSectionPage<DebtorReturnsPage>(till, DashboardSection::debtorReturns);
    QVERIFY(page);
    const DebtorReturnsPageState& state = page->controller().state();
    QTRY_VERIFY_WITH_TIMEOUT(state.configuration && !state.busy, erpTimeoutMs);

    QVERIFY(typeInto(*page, QStringLiteral("debtor_return_invoice_search"), invoiceNo));
    QVERIFY(clickWhenEnabled(*page, QStringLiteral("debtor_return_search")));
    QTRY_VERIFY_WITH_TIMEOUT(!state.busy && (state.invoice || state.failure), erpTimeoutMs);
    QVERIFY2(state.invoice, qPrintable(wordsOf(state)));
    const qint64 lineId = state.invoice->lines.value(0).lineId;
    auto* tick = qobject_cast<QCheckBox*>(awaitShown(*page, QStringLiteral("debtor_return_line_%1").arg(lineId)));
    QVERIFY(tick);
    QTest::mouseClick(tick, Qt::LeftButton, {}, QPoint(8, tick->height() / 2));
    QTRY_COMPARE(state.selection, std::set<qint64>{lineId});
    QVERIFY(typeInto(*page, QStringLiteral("debtor_return_quantity"), QStringLiteral("1")));
    QVERIFY(typeInto(*page, QStringLiteral("debtor_return_authorisation"), QStringLiteral("4826")));

    say(QStringLiteral("ready-to-send"));
    awaitParent();
    if (QTest::currentTestFailed()) return;
    QVERIFY(clickWhenEnabled(*page, QStringLiteral("debtor_return_process")));
    QTRY_VERIFY_WITH_TIMEOUT(!state.busy && (state.pendingCommand || state.failure || state.notice), erpTimeoutMs);
    QVERIFY2(state.pendingCommand, qPrintable(wordsOf(state)));
}

void finish(Till& till)
{
    auto* page = openSectionPage<DebtorReturnsPage>(till, DashboardSection::debtorReturns);
    QVERIFY(page);
    const DebtorReturnsPageState& state = page->controller().state();
    QTRY_VERIFY_WITH_TIMEOUT(state.pendingCommand && state.pendingRecovered && !state.busy, erpTimeoutMs);
    QCOMPARE(state.pendingInvoice->originalInvoiceNo, invoiceNo);
    auto* process = page->findChild<QPushButton*>(QStringLiteral("debtor_return_process"));
    QVERIFY(process && process->isVisible());
    // The cashier goes on once the strip says the ERP is reachable and the page no longer says
    // otherwise.
    const SyncController& sync = till.wiring->syncController();
    QTRY_VERIFY_WITH_TIMEOUT(sync.state().status == SyncConnectionStatus::online && !state.failure, erpTimeoutMs);
    QVERIFY(typeInto(*page, QStringLiteral("debtor_return_authorisation"), QStringLiteral("4826")));
    QVERIFY(clickWhenEnabled(*page, QStringLiteral("debtor_return_process")));
    (void)QTest::qWaitFor(
        [&] {
            if (qobject_cast<QPrintDialog*>(QApplication::activeModalWidget())) (void)printFromDialog();
            return !state.busy && (state.notice || state.failure);
        },
        erpTimeoutMs);
    QVERIFY2(!state.busy && state.notice && !state.failure, qPrintable(wordsOf(state)));
    QCOMPARE(state.notice->kind, DebtorReturnsNotice::Kind::completed);
    QVERIFY(!state.pendingCommand);
}

} // namespace

PageScript debtorReturnScript()
{
    return {QStringLiteral("debtor return"), DashboardSection::debtorReturns, hold, finish};
}

} // namespace valtora::test::afterkill
