/*
 * Checks that queued coroutines run strictly one after another, that a failure does not stop those
 * behind it, and that draining waits for the whole queue. Operations write their starts and ends
 * to a shared journal and pause on a latch, so each test decides when the running one may finish.
 * A test must see the next start in the journal before it releases the latch again.
 */
#include "features/sales/application/local_sales_draft_queue.h"
#include "support/await.h"

#include <QCoro/QCoroSignal>
#include <QSignalSpy>
#include <QtTest>

#include <stdexcept>

using namespace valtora;
using test::await;

namespace {

// Holds each operation at its end until the test lets it go, so the order of starts and ends can
// be read without any timing.
class Latch : public QObject {
    Q_OBJECT
public:
    // Wakes only an operation already waiting; a release made earlier is lost. If two operations
    // overlapped, one release would end both and the journal would show it.
    void release() { emit released(); }
signals:
    void released();
};

struct Journal {
    QStringList events;
};

// The name is taken by value so that it lives in the coroutine frame across the suspension. The
// journal and latch are pointers and must outlive the operation.
QCoro::Task<> heldOperation(Journal* journal, Latch* latch, QString name)
{
    journal->events.append(QStringLiteral("start ") + name);
    co_await qCoro(latch, &Latch::released);
    journal->events.append(QStringLiteral("end ") + name);
}

QCoro::Task<> failingOperation(Journal* journal, QString name)
{
    journal->events.append(QStringLiteral("fail ") + name);
    throw std::runtime_error("database is locked");
    // Never reached, but its presence makes this function a coroutine, so the exception travels
    // through the task instead of being thrown by the call itself.
    co_return;
}

} // namespace

class TestLocalSalesDraftQueue : public QObject {
    Q_OBJECT

private slots:
    void operationsRunOneAtATimeInQueueOrder()
    {
        LocalSalesDraftQueue queue;
        Journal journal;
        Latch latch;
        for (const char* name : {"a", "b", "c"}) {
            queue.enqueue(
                [&journal, &latch, n = QString::fromLatin1(name)] { return heldOperation(&journal, &latch, n); });
        }
        // Compared without waiting: on an idle queue the first operation starts inside enqueue.
        QCOMPARE(journal.events, QStringList{"start a"});
        // A released operation resumes from the event loop; the next one starts only after it ended.
        latch.release();
        QTRY_COMPARE(journal.events, (QStringList{"start a", "end a", "start b"}));
        // Added while b is running and c is waiting, so d has to come after c.
        queue.enqueue([&journal, &latch] { return heldOperation(&journal, &latch, QStringLiteral("d")); });
        latch.release();
        // The five events end with "start c", so c is waiting on the latch before the next
        // release.
        QTRY_COMPARE(journal.events.size(), 5);
        latch.release();
        QTRY_COMPARE(journal.events,
                     (QStringList{"start a", "end a", "start b", "end b", "start c", "end c", "start d"}));
        QVERIFY(!queue.isIdle());
        latch.release();
        QTRY_VERIFY(queue.isIdle());
        QCOMPARE(journal.events.last(), QStringLiteral("end d"));
    }

    void aFailureIsReportedAndTheChainGoesOn()
    {
        LocalSalesDraftQueue queue;
        Journal journal;
        Latch latch;
        QSignalSpy failures(&queue, &LocalSalesDraftQueue::failed);
        queue.enqueue([&journal, &latch] { return heldOperation(&journal, &latch, QStringLiteral("a")); });
        queue.enqueue([&journal] { return failingOperation(&journal, QStringLiteral("b")); });
        queue.enqueue([&journal, &latch] { return heldOperation(&journal, &latch, QStringLiteral("c")); });
        latch.release();
        // b fails without touching the latch, so the single release of a carries the queue on to
        // c.
        QTRY_COMPARE(journal.events, (QStringList{"start a", "end a", "fail b", "start c"}));
        QCOMPARE(failures.count(), 1);
        QCOMPARE(failures.at(0).at(0).toString(), QStringLiteral("database is locked"));
        latch.release();
        QTRY_VERIFY(queue.isIdle());
    }

    void drainWaitsForEverythingQueued()
    {
        LocalSalesDraftQueue queue;
        Journal journal;
        Latch latch;
        await(queue.drain()); // idle: at once
        queue.enqueue([&journal, &latch] { return heldOperation(&journal, &latch, QStringLiteral("a")); });
        queue.enqueue([&journal, &latch] { return heldOperation(&journal, &latch, QStringLiteral("b")); });
        bool drained = false;
        // The lambda captures nothing and takes pointers as parameters, which are copied into the
        // coroutine frame. Captures would be destroyed with the temporary lambda while the
        // coroutine is still suspended.
        auto waiter = [](LocalSalesDraftQueue* q, bool* done) -> QCoro::Task<> {
            co_await q->drain();
            *done = true;
        }(&queue, &drained);
        latch.release();
        QTRY_COMPARE(journal.events.last(), QStringLiteral("start b"));
        QVERIFY(!drained); // b has not ended, so nothing can have drained
        latch.release();
        QTRY_VERIFY(drained);
        QCOMPARE(journal.events.last(), QStringLiteral("end b"));
    }
};

QTEST_GUILESS_MAIN(TestLocalSalesDraftQueue)
#include "tst_local_sales_draft_queue.moc"
