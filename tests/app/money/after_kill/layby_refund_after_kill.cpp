// A lay-by refund by card on the terminal: Khumalo's lay-by found and selected, "Refund lay-by" with
// the supervisor's code, the card pay type, and the card refunded on the terminal. The page sends
// the refund the moment the terminal approves it: the ERP goes away right then, so the refund never
// reaches it. After the kill the page reads the lay-by back ("Check with the ERP") and "Retry refund
// submission", with the code asked again, refunds it once.

#include "layby_after_kill.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QThread>
#include <QtTest>

#include <memory>

namespace valtora::test::afterkill {

namespace {

// Waits for the parent as awaitParent does, but without running the event loop: the page stays
// exactly where it is meanwhile. False when the parent never answered.
bool awaitParentHoldingThePage()
{
    const QString done =
        QDir(qEnvironmentVariable("VALTORA_AFTER_KILL_FOLDER")).filePath(QStringLiteral("parent-done"));
    const QDeadlineTimer deadline(120000);
    while (!QFile::exists(done)) {
        if (deadline.hasExpired()) return false;
        QThread::msleep(20);
    }
    QFile::remove(done);
    return true;
}

// The supervisor's code in the page's code dialog.
bool authorise(const QString& code)
{
    QWidget* dialog = awaitWindow(QStringLiteral("layby_code_dialog"));
    return dialog && typeInto(*dialog, QStringLiteral("layby_code_input"), code) &&
           clickWhenEnabled(*dialog, QStringLiteral("layby_code_confirm"));
}

void hold(Till& till)
{
    auto* page = openSectionPage<LaybyPaymentsPage>(till, DashboardSection::laybyPayments);
    QVERIFY(page);
    const LaybyPaymentsPageState& state = page->controller().state();
    selectKhumalo(*page);
    if (QTest::currentTestFailed()) return;

    // The page sends the refund as soon as the terminal approved it, with no control in between:
    // the ERP goes away the moment the page holds the approved refund, before it goes on to send.
    struct Pause {
        bool told = false;
        bool answered = false;
    };
    const auto pause = std::make_shared<Pause>();
    QObject::connect(
        &page->controller(), &LaybyPaymentsController::stateChanged, page,
        [pause](const LaybyPaymentsPageState& now) {
            if (pause->told || !now.pendingRefundCommand || !now.pendingRefundCommand->cardRefund) return;
            pause->told = true;
            say(QStringLiteral("ready-to-send"));
            pause->answered = awaitParentHoldingThePage();
        },
        Qt::DirectConnection);

    QVERIFY(clickWhenEnabled(*page, QStringLiteral("layby_refund")));
    QVERIFY2(authorise(QStringLiteral("4826")), "no supervisor code dialog for the refund");
    QWidget* types = awaitWindow(QStringLiteral("layby_refund_type_dialog"));
    QVERIFY(types);
    QPushButton* card = nullptr;
    for (QPushButton* button : types->findChildren<QPushButton*>())
        if (button->objectName().startsWith(QLatin1String("layby_refund_type_")) &&
            button->text().contains(QLatin1String("card"), Qt::CaseInsensitive))
            card = button;
    QVERIFY2(card, "no card pay type among the refund's pay types");
    QTest::mouseClick(card, Qt::LeftButton);
    // The refund tender dialog offers the whole refundable amount on the card terminal.
    QWidget* capture = awaitWindow(QStringLiteral("payment_capture_dialog"));
    QVERIFY(capture);
    QVERIFY(clickWhenEnabled(*capture, QStringLiteral("payment_confirm")));

    QVERIFY2(QTest::qWaitFor([&] { return pause->told; }, erpTimeoutMs), qPrintable(laybyPageWord(state)));
    QVERIFY2(pause->answered, "the parent never answered");
    // The ERP cannot be reached: the approved card refund stays with the page, held by the journal.
    QVERIFY2(QTest::qWaitFor([&] { return !state.busy && state.failure; }, erpTimeoutMs),
             qPrintable(laybyPageWord(state)));
    QVERIFY2(state.pendingRefundCommand || !state.unsettled.isEmpty(), qPrintable(laybyPageWord(state)));
    QVERIFY(state.selected && state.selected->isActive());
}

void finish(Till& till)
{
    auto* page = openSectionPage<LaybyPaymentsPage>(till, DashboardSection::laybyPayments);
    QVERIFY(page);
    const LaybyPaymentsPageState& state = page->controller().state();
    // The refund may have reached the ERP: the page reads the lay-by back before anything is sent.
    QVERIFY2(QTest::qWaitFor([&] { return !state.busy && state.unsettled.size() == 1; }, erpTimeoutMs),
             qPrintable(laybyPageWord(state)));
    QVERIFY(state.unsettled.first().cardRefund);
    auto* check = page->findChild<QPushButton*>(QStringLiteral("layby_check_erp"));
    QVERIFY(check);
    QCOMPARE(check->text(), QStringLiteral("Check with the ERP"));
    QTRY_COMPARE_WITH_TIMEOUT(state.onlineState, ExternalSyncState::online, erpTimeoutMs);
    QVERIFY(clickWhenEnabled(*page, QStringLiteral("layby_check_erp")));
    // Not with the ERP: the approved card refund waits to be sent again, never refunded twice.
    QVERIFY2(QTest::qWaitFor([&] { return !state.busy && state.unsettled.isEmpty() && state.pendingRefundCommand; },
                             erpTimeoutMs),
             qPrintable(laybyPageWord(state)));
    auto* retry = page->findChild<QPushButton*>(QStringLiteral("layby_retry"));
    QVERIFY(retry);
    QTRY_COMPARE(retry->text(), QStringLiteral("Retry refund submission"));
    QVERIFY(clickWhenEnabled(*page, QStringLiteral("layby_retry")));
    QVERIFY2(authorise(QStringLiteral("4826")), "no supervisor code dialog for the refund sent again");
    (void)QTest::qWaitFor([&] { return !state.busy && !state.pendingRefundCommand && state.notice; }, erpTimeoutMs);
    QVERIFY2(!state.busy && !state.pendingRefundCommand && !state.failure && state.notice,
             qPrintable(laybyPageWord(state)));
    QCOMPARE(state.notice->kind, LaybyPageMessage::Kind::refunded);
    QCOMPARE(state.notice->detail, QStringLiteral("R 550.00"));
    QTRY_VERIFY_WITH_TIMEOUT(state.selected && !state.selected->isActive(), erpTimeoutMs);
}

} // namespace

PageScript laybyRefundScript()
{
    return {QStringLiteral("lay-by refund"), DashboardSection::laybyPayments, hold, finish};
}

} // namespace valtora::test::afterkill
