/*
 * Checks that a call made for a key while an earlier one still runs shares that run's result or
 * failure instead of starting the work again. A gate signal keeps the work suspended, which fixes
 * the order: start the calls, check them while they wait, schedule the signal, then await the
 * ends. A last call with the same key shows that an ended run is not reused.
 */
#include "core/support/shared_calls.h"

#include "support/await.h"

#include <QCoro/QCoroSignal>
#include <QTimer>
#include <QtTest>

#include <stdexcept>

using namespace valtora;

namespace {

// Opened by the test: the work of a run waits for it, so that a second call comes while it runs.
class Gate : public QObject {
    Q_OBJECT

signals:
    void opened();
};

} // namespace

class TestSharedCalls : public QObject {
    Q_OBJECT

private slots:
    void aCallWhileOneRunsSharesItsEnd_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::newRow("result") << false;
        QTest::newRow("failure") << true;
    }

    void aCallWhileOneRunsSharesItsEnd()
    {
        QFETCH(bool, fails);
        SharedCalls<QString> calls;
        Gate gate;
        int runs = 0;
        const auto work = [&]() -> QCoro::Task<QString> {
            // Numbered before the suspension, so the number tells which run gave a result: uuid-1
            // gets 1, uuid-2 gets 2 and the later retry 3.
            const int run = ++runs;
            co_await qCoro(&gate, &Gate::opened);
            if (fails) throw std::runtime_error("refused");
            co_return QStringLiteral("run %1").arg(run);
        };
        // Turns a failure into its text, so that both rows can compare strings.
        const auto answer = [&](QCoro::Task<QString> task) -> QCoro::Task<QString> {
            try {
                co_return co_await std::move(task);
            } catch (const std::runtime_error& error) {
                co_return QString::fromLatin1(error.what());
            }
        };

        auto first = answer(calls.run(QStringLiteral("uuid-1"), work));
        auto second = answer(calls.run(QStringLiteral("uuid-1"), work));
        // Another key is a call of its own.
        auto other = answer(calls.run(QStringLiteral("uuid-2"), work));
        // Three calls, two runs: the second uuid-1 call joined the first.
        QCOMPARE(runs, 2);
        QVERIFY(calls.running(QStringLiteral("uuid-1")));
        // Fires once the event loop runs; the one signal resumes both waiting runs.
        QTimer::singleShot(0, &gate, &Gate::opened);
        const QString expected = fails ? QStringLiteral("refused") : QStringLiteral("run 1");
        QCOMPARE(test::await(std::move(first)), expected);
        QCOMPARE(test::await(std::move(second)), expected);
        QCOMPARE(test::await(std::move(other)), fails ? expected : QStringLiteral("run 2"));
        QVERIFY(!calls.running(QStringLiteral("uuid-1")));

        // Once ended, the key runs again: the work itself decides what a retry does.
        auto again = answer(calls.run(QStringLiteral("uuid-1"), work));
        QTimer::singleShot(0, &gate, &Gate::opened);
        QCOMPARE(test::await(std::move(again)), fails ? expected : QStringLiteral("run 3"));
        QCOMPARE(runs, 3);
    }
};

QTEST_GUILESS_MAIN(TestSharedCalls)
#include "tst_shared_calls.moc"
