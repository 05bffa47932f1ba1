/*
 * Checks that a coroutine handed to runGuardedAction never lets its failure escape: it becomes one
 * critical log line and, while the screen lives and a callback was given, one generic text for the
 * user. Each test starts an action that fails or returns a value, usually parked on a Latch so
 * that the outcome arrives only after runGuardedAction has returned. Opening the latch resumes the
 * action, and the test then compares what the callback received with what was logged. Logging is
 * observed through a Qt message handler that init() installs and cleanup() removes around each
 * test.
 */
#include "core/support/logging.h"
#include "ui/tasks/guarded_action.h"

#include <QCoreApplication>
#include <QCoro/QCoroSignal>
#include <QPointer>
#include <QTest>

#include <memory>
#include <stdexcept>

using namespace valtora;

namespace {

struct LogLine {
    QtMsgType type;
    QString category;
    QString text;
};

// A Qt message handler is a plain function with no user pointer, so the running test's list is
// reached through this global; null means messages are dropped.
QList<LogLine>* capturedLog = nullptr;

// Messages are stored without being passed on to the previous handler. Those of every category and
// level land here, so an unrelated Qt warning would also break the tests that count lines.
void capture(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (capturedLog) capturedLog->append({type, QString::fromUtf8(context.category), text});
}

// Not a std::exception: the guard must hold these too.
struct OddFailure {};

} // namespace

// Opened by the test: an action awaiting it fails only once the screen has gone on.
class Latch : public QObject {
    Q_OBJECT

public:
    // Opens the latch and lets the awaiting action resume (the signal's awaiter resumes it from the
    // event loop).
    void open()
    {
        emit opened();
        QCoreApplication::sendPostedEvents();
    }

signals:
    void opened();
};

namespace {

// A null latch makes the coroutine throw before its first suspension. QCoro tasks start eagerly,
// so the failure is already stored in the task when the caller receives it. Kind 0 throws a
// std::exception, any other kind an OddFailure.
QCoro::Task<> failing(Latch* latch, int kind)
{
    if (latch) co_await qCoro(latch, &Latch::opened);
    if (kind == 0) throw std::runtime_error("The product table is locked.");
    throw OddFailure{};
}

QCoro::Task<int> answering(Latch* latch)
{
    co_await qCoro(latch, &Latch::opened);
    co_return 7;
}

QCoro::Task<int> failingWithValue(Latch* latch)
{
    co_await qCoro(latch, &Latch::opened);
    throw std::logic_error("No terminal is registered.");
}

} // namespace

class TestGuardedAction : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        log_.clear();
        capturedLog = &log_;
        previous_ = qInstallMessageHandler(capture);
    }

    void cleanup()
    {
        // The handler goes back first, so nothing can reach capture() once the list is detached.
        qInstallMessageHandler(previous_);
        capturedLog = nullptr;
    }

    void aFailureIsLoggedAndShownInsteadOfEscaping_data()
    {
        QTest::addColumn<bool>("later");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("logged");
        QTest::newRow("at once") << false << 0 << "std::runtime_error: The product table is locked.";
        QTest::newRow("after an await") << true << 0 << "std::runtime_error: The product table is locked.";
        QTest::newRow("not a std::exception") << true << 1 << "unknown: Unknown error.";
    }

    void aFailureIsLoggedAndShownInsteadOfEscaping()
    {
        QFETCH(bool, later);
        QFETCH(int, kind);
        QFETCH(QString, logged);
        QObject screen;
        screen.setObjectName(QStringLiteral("print_barcodes_page"));
        Latch latch;
        QStringList shown;

        runGuardedAction(&screen, failing(later ? &latch : nullptr, kind), logging::localSales,
                         [&shown](const QString& text) { shown << text; });
        if (later) {
            // The action is still suspended on the latch, so a text here would have come before
            // any failure.
            QVERIFY(shown.isEmpty());
            latch.open();
        }

        // Comparing the whole list also catches a text shown twice.
        QCOMPARE(shown, QStringList{unexpectedActionFailureText()});
        QCOMPARE(log_.size(), 1);
        QCOMPARE(log_[0].type, QtCriticalMsg);
        QCOMPARE(log_[0].category, QStringLiteral("valtora_pos.local_sales"));
        QVERIFY2(log_[0].text.contains(QStringLiteral("print_barcodes_page")), qPrintable(log_[0].text));
        // The line must end with the exception's type and message; for kind 1, which has neither
        // to offer, that is "unknown: Unknown error."
        QVERIFY2(log_[0].text.endsWith(logged), qPrintable(log_[0].text));
    }

    // The screen closed while its action ran: the failure is still logged, and nothing is drawn on
    // the screen that is gone.
    void aFailureAfterTheScreenWentIsOnlyLogged()
    {
        // Held by pointer so it can be destroyed while the action is suspended; the latch is
        // separate and outlives it.
        auto screen = std::make_unique<QObject>();
        Latch latch;
        int shown = 0;
        runGuardedAction(screen.get(), failing(&latch, 0), logging::localAccess, [&shown](const QString&) { ++shown; });
        screen.reset();
        latch.open();

        QCOMPARE(shown, 0);
        QCOMPARE(log_.size(), 1);
        QCOMPARE(log_[0].category, QStringLiteral("valtora_pos.local_access"));
    }

    void anActionThatSucceedsSaysNothing()
    {
        QObject screen;
        Latch latch;
        int shown = 0;
        runGuardedAction(&screen, answering(&latch), logging::app, [&shown](const QString&) { ++shown; });
        latch.open();

        QCOMPARE(shown, 0);
        QVERIFY(log_.isEmpty());
    }

    void anActionWithAValueIsGuardedToo()
    {
        QObject screen;
        Latch latch;
        QStringList shown;
        runGuardedAction(&screen, failingWithValue(&latch), logging::app,
                         [&shown](const QString& text) { shown << text; });
        latch.open();

        QCOMPARE(shown, QStringList{unexpectedActionFailureText()});
        QCOMPARE(log_.size(), 1);
        QVERIFY(log_[0].text.endsWith(QStringLiteral("std::logic_error: No terminal is registered.")));
    }

    // Without a way to show it, the failure is logged and held all the same.
    void aFailureWithNothingToShowItIsLogged()
    {
        QObject screen;
        runGuardedAction(&screen, failing(nullptr, 0), logging::app);
        QCOMPARE(log_.size(), 1);
    }

private:
    QList<LogLine> log_;
    QtMessageHandler previous_ = nullptr;
};

QTEST_MAIN(TestGuardedAction)
#include "tst_guarded_action.moc"
