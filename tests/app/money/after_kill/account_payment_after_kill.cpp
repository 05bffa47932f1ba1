// A payment on account by card on the terminal: the debtor found, an invoice ticked, the card
// charged in the tender dialog, then Post with the ERP unreachable. After the kill the page shows
// the held command with its code field and "Retry payment submission", which posts it once.

#include "till_after_kill.h"

#include "app/gate/provisioned_terminal.h"
#include "features/dashboard/view/dashboard_page.h"
#include "features/transactions/application/debtor_payments_controller.h"
#include "features/transactions/view/debtor_payments_page.h"
#include "ui/widgets/data_table.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace valtora::test::afterkill {

namespace {

void hold(Till& till)
{
    auto* page = openSectionPage<DebtorPaymentsPage>(till, DashboardSection::debtorPayments);
    QVERIFY(page);
    const DebtorPaymentsPageState& state = page->controller().state();
    QTRY_VERIFY_WITH_TIMEOUT(state.online() && !state.busy, erpTimeoutMs);

    QVERIFY(typeInto(*page, QStringLiteral("debtor_search_field"), QStringLiteral("Nkosi")));
    QTest::keyClick(page->findChild<QLineEdit*>(QStringLiteral("debtor_search_field")), Qt::Key_Return);
    // The one debtor found is chosen from the keyboard, as the results list takes the focus.
    QTRY_VERIFY_WITH_TIMEOUT(state.results.size() == 1 && !state.busy, erpTimeoutMs);
    auto* results = page->findChild<DataTable*>(QStringLiteral("debtor_results"));
    QVERIFY(results);
    QTRY_COMPARE(QApplication::focusWidget(), results->table());
    QTest::keyClick(results->table(), Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(state.selected && !state.busy, erpTimeoutMs);
    QCheckBox* tick = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (QCheckBox* check : page->findChildren<QCheckBox*>())
                if (check->objectName().startsWith(QLatin1String("debtor_invoice_")) && check->isVisible() &&
                    check->isEnabled())
                    tick = check;
            return tick != nullptr;
        }(),
        erpTimeoutMs);
    QTest::mouseClick(tick, Qt::LeftButton, {}, QPoint(8, tick->height() / 2));
    QTRY_VERIFY(!state.selection.isEmpty());
    QVERIFY(typeInto(*page, QStringLiteral("debtor_code_field"), QStringLiteral("4826")));
    const QString due = QString::fromStdString(state.selectedTotal().toString());
    QVERIFY(clickWhenEnabled(*page, QStringLiteral("debtor_capture")));
    QVERIFY2(payByCardOnTerminal(due), "the card was not charged in the tender dialog");
    QTRY_VERIFY_WITH_TIMEOUT(state.pendingCommand && !state.busy, erpTimeoutMs);

    say(QStringLiteral("ready-to-send"));
    awaitParent();
    if (QTest::currentTestFailed()) return;
    QVERIFY(clickWhenEnabled(*page, QStringLiteral("debtor_post")));
    // The ERP cannot be reached: the command stays with the page, held by the journal.
    QTRY_VERIFY_WITH_TIMEOUT(!state.busy && state.pendingCommand && state.failure, erpTimeoutMs);
    QVERIFY(!state.outcome);
}

void finish(Till& till)
{
    auto* page = openSectionPage<DebtorPaymentsPage>(till, DashboardSection::debtorPayments);
    QVERIFY(page);
    const DebtorPaymentsPageState& state = page->controller().state();
    QTRY_VERIFY_WITH_TIMEOUT(state.pendingCommand && state.pendingRecovered && !state.busy, erpTimeoutMs);
    auto* post = page->findChild<QPushButton*>(QStringLiteral("debtor_post"));
    QVERIFY(post);
    QTRY_COMPARE_WITH_TIMEOUT(post->text(), QStringLiteral("Retry payment submission"), erpTimeoutMs);
    QVERIFY(typeInto(*page, QStringLiteral("debtor_code_field"), QStringLiteral("4826")));
    QVERIFY(clickWhenEnabled(*page, QStringLiteral("debtor_post")));
    // Posted once, the A4 receipt is printed through the system's print dialog.
    QVERIFY2(printFromDialog(), "no print dialog for the receipt");
    (void)QTest::qWaitFor([&] { return !state.busy && state.outcome; }, erpTimeoutMs);
    const QString word = state.failure  ? DebtorPaymentsPage::messageText(*state.failure)
                         : state.notice ? DebtorPaymentsPage::messageText(*state.notice)
                                        : QStringLiteral("no word on the page");
    QWidget* modal = QApplication::activeModalWidget();
    QVERIFY2(!state.busy && state.outcome,
             qPrintable(word + QStringLiteral(" busy %1 outcome %2 pending %3 modal %4")
                                   .arg(state.busy)
                                   .arg(state.outcome.has_value())
                                   .arg(state.pendingCommand.has_value())
                                   .arg(modal ? QString::fromLatin1(modal->metaObject()->className()) + u' ' +
                                                    modal->windowTitle()
                                              : QStringLiteral("none"))));
    QVERIFY(state.outcome->receipt.paymentNumber);
}

// The ERP refused the payment: after the kill the page offers the release of its card charge, never
// a second post, and the release with a supervisor's code gives the charge back once.
void finishRefused(Till& till)
{
    auto* page = openSectionPage<DebtorPaymentsPage>(till, DashboardSection::debtorPayments);
    QVERIFY(page);
    const DebtorPaymentsPageState& state = page->controller().state();
    // Its card charge is held money to release, with nothing to post.
    QTRY_VERIFY_WITH_TIMEOUT(!state.busy && state.heldEvidence.size() == 1 && state.mayRelease(), erpTimeoutMs);
    QVERIFY(!state.mayPost());
    QVERIFY(clickWhenEnabled(*page, QStringLiteral("debtor_release")));
    QWidget* dialog = awaitWindow(QStringLiteral("debtor_release_dialog"));
    QVERIFY(dialog);
    QVERIFY(typeInto(*dialog, QStringLiteral("supervisor_code_input"), QStringLiteral("4826")));
    QVERIFY(clickWhenEnabled(*dialog, QStringLiteral("supervisor_code_confirm")));
    QTRY_VERIFY_WITH_TIMEOUT(!state.busy && !state.pendingCommand && state.heldEvidence.isEmpty(), erpTimeoutMs);
    QVERIFY(!state.outcome);
}

} // namespace

PageScript accountPaymentRefusedScript()
{
    return {QStringLiteral("account payment refused"), DashboardSection::debtorPayments, hold, finishRefused};
}

PageScript accountPaymentScript()
{
    return {QStringLiteral("account payment"), DashboardSection::debtorPayments, hold, finish};
}

} // namespace valtora::test::afterkill
