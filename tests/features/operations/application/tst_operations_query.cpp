// The back-office state holder over scripted ports: what one question comes to, the failure each
// thrown error stands for, a second question while one is out, a refused question, and an answer
// that arrives after the holder is gone.

#include "features/operations/application/report_queries.h"
#include "features/operations/reports/report_fakes.h"

#include <QSignalSpy>
#include <QtTest>

#include <functional>
#include <memory>
#include <stdexcept>

using namespace valtora;
using namespace valtora::test;

namespace {

// The values are the same on every call, so a state filled by the port can be compared whole with
// the result of a second call.
CustomerSalesReport oneLine()
{
    CustomerSalesRow row;
    row.invoiceNo = QStringLiteral("INVJHB1Z000201");
    row.quantity = 2;
    row.totalAt = 200;
    return CustomerSalesReport{{row}};
}

QList<StockLookupRow> oneStockRow()
{
    StockLookupRow row;
    row.branchId = 7;
    row.branchName = QStringLiteral("Sandton City");
    row.onHand = 4;
    return {row};
}

using Throw = std::function<void()>;

} // namespace

// The data tables keep these types in QTest columns, which work through Qt's meta-type system. The
// macro specialises a Qt template, so it has to stand at global scope, after the unnamed namespace
// that defines Throw.
Q_DECLARE_METATYPE(Throw)
Q_DECLARE_METATYPE(CustomerReportFailure)
Q_DECLARE_METATYPE(StockFailure)
Q_DECLARE_METATYPE(LastAnswer)

class TestOperationsQuery : public QObject {
    Q_OBJECT

private slots:
    void anAnswerReplacesTheStateWhole()
    {
        FakeCustomerSalesReport port;
        // The held gate keeps the answer back, so the state between question and answer can be
        // examined.
        port.gate.held = true;
        port.answer = [](const QString&) { return oneLine(); };
        auto query = makeCustomerSalesQuery(port);
        // The spy has to exist before the question, or the signal for the start of loading would
        // be missed.
        QSignalSpy changes(query.get(), &OperationsQuerySignal::stateChanged);

        query->ask(QStringLiteral("D000001"));
        // This is checked without turning the event loop: ask() has reached the port by the time
        // it returns.
        QCOMPARE(port.requests, QStringList{QStringLiteral("D000001")});
        // The expected state starts from the defaults and is compared whole, so a field that
        // changes unasked fails the test too.
        CustomerSalesQuery::State asked;
        asked.request = QStringLiteral("D000001");
        asked.loading = true;
        QCOMPARE(query->state(), asked);
        QCOMPARE(changes.size(), 1);

        port.gate.release();
        // The answer may need the event loop to reach the holder, so the test polls instead of
        // checking once.
        QTRY_VERIFY(!query->state().loading);
        // Only loading and result may differ from the asked state; the request stays beside its
        // answer.
        CustomerSalesQuery::State answered = asked;
        answered.loading = false;
        answered.result = oneLine();
        QCOMPARE(query->state(), answered);
        // One signal belongs to the question and one to the answer. Clearing loading and storing
        // the result therefore reach listeners as a single change, never as a half-updated state.
        QCOMPARE(changes.size(), 2);
    }

    // Only the port's unavailable becomes offline. The other port failures, and an exception type
    // the port does not define, become notLoaded.
    void aThrownErrorBecomesTheCustomerReportsFailure_data()
    {
        QTest::addColumn<Throw>("error");
        QTest::addColumn<CustomerReportFailure>("failure");
        QTest::newRow("ERP down") << Throw([] {
            throw CustomerSalesReportException(CustomerSalesReportFailure::unavailable);
        }) << CustomerReportFailure::offline;
        QTest::newRow("refused") << Throw([] {
            throw CustomerSalesReportException(CustomerSalesReportFailure::rejected);
        }) << CustomerReportFailure::notLoaded;
        QTest::newRow("unreadable") << Throw([] {
            throw CustomerSalesReportException(CustomerSalesReportFailure::invalidResponse);
        }) << CustomerReportFailure::notLoaded;
        QTest::newRow("anything else") << Throw([] { throw std::runtime_error("socket"); })
                                       << CustomerReportFailure::notLoaded;
    }

    // A failure replaces the last answer: the screen shows no rows beside its notice.
    void aThrownErrorBecomesTheCustomerReportsFailure()
    {
        QFETCH(Throw, error);
        QFETCH(CustomerReportFailure, failure);
        FakeCustomerSalesReport port;
        port.answer = [](const QString&) { return oneLine(); };
        auto query = makeCustomerSalesQuery(port);
        query->ask(QStringLiteral("C1"));
        // A successful answer has to be in place first, otherwise the later check for a missing
        // result would prove nothing.
        QTRY_VERIFY(query->state().result.has_value());

        // The port's behaviour is swapped between the two questions. The error is captured by
        // value, and the return after it only satisfies the declared return type, since each row's
        // error throws.
        port.answer = [error](const QString&) -> CustomerSalesReport {
            error();
            return {};
        };
        query->ask(QStringLiteral("C2"));
        QTRY_VERIFY(!query->state().loading);
        QCOMPARE(query->state().failure, std::optional(failure));
        QVERIFY(!query->state().result.has_value());
        // The request is C2 and not C1: the failure belongs to the question that met it.
        QCOMPARE(query->state().request, std::optional(QStringLiteral("C2")));
    }

    // The stock failures follow the same split as the customer report: unavailable is offline, the
    // rest is notLoaded.
    void aThrownErrorBecomesTheStockFailure_data()
    {
        QTest::addColumn<Throw>("error");
        QTest::addColumn<StockFailure>("failure");
        QTest::newRow("ERP down") << Throw([] { throw StockLookupException(StockLookupFailure::unavailable); })
                                  << StockFailure::offline;
        QTest::newRow("refused") << Throw([] { throw StockLookupException(StockLookupFailure::rejected); })
                                 << StockFailure::notLoaded;
        QTest::newRow("anything else") << Throw([] { throw std::runtime_error("socket"); }) << StockFailure::notLoaded;
    }

    void aThrownErrorBecomesTheStockFailure()
    {
        QFETCH(Throw, error);
        QFETCH(StockFailure, failure);
        FakeStockLookup port;
        port.answer = [error](StockLookupMode, const QString&) -> QList<StockLookupRow> {
            error();
            return {};
        };
        auto query = makeStockQuery(port);
        query->ask(StockRequest{StockLookupMode::ean, QStringLiteral("6009014800563")});
        // The holder takes one StockRequest, but the port receives mode and value as two
        // arguments; both have to arrive unchanged.
        QCOMPARE(port.requests.first(), std::pair(StockLookupMode::ean, QStringLiteral("6009014800563")));
        QTRY_VERIFY(!query->state().loading);
        QCOMPARE(query->state().failure, std::optional(failure));
    }

    // One question at a time: while one is out, another, a refusal, a drop and a clear change nothing, and
    // the answer is the first question's.
    void nothingElseWhileAQuestionIsOut()
    {
        FakeStockLookup port;
        port.gate.held = true;
        port.answer = [](StockLookupMode, const QString&) { return oneStockRow(); };
        auto query = makeStockQuery(port);
        query->ask(StockRequest{StockLookupMode::supplierReference, QStringLiteral("SR-1")});
        // The snapshot is taken while the question is out, and the spy is created after ask(), so
        // the signal of the question itself is not counted below.
        const StockQuery::State asked = query->state();
        QSignalSpy changes(query.get(), &OperationsQuerySignal::stateChanged);

        // The second question differs in both mode and value, so if it replaced the first, the
        // state comparison below would show it.
        query->ask(StockRequest{StockLookupMode::ean, QStringLiteral("600")});
        query->refuse(StockFailure::noValue, LastAnswer::dropped);
        query->dropResult();
        query->clear();
        QCOMPARE(port.requests.size(), 1);
        QCOMPARE(query->state(), asked);
        QCOMPARE(changes.size(), 0);

        port.gate.release();
        QTRY_VERIFY(!query->state().loading);
        // The ignored calls must not cancel the first question either: its answer is still
        // accepted in full.
        QCOMPARE(query->state().result, std::optional(oneStockRow()));
        QCOMPARE(query->state().request->value, QStringLiteral("SR-1"));
    }

    void aRefusedQuestionReachesNoPort_data()
    {
        // The LastAnswer argument decides whether rows from the earlier answer stay beside the
        // refusal.
        QTest::addColumn<LastAnswer>("lastAnswer");
        QTest::addColumn<bool>("rowsKept");
        QTest::newRow("dropped") << LastAnswer::dropped << false;
        QTest::newRow("kept") << LastAnswer::kept << true;
    }

    void aRefusedQuestionReachesNoPort()
    {
        QFETCH(LastAnswer, lastAnswer);
        QFETCH(bool, rowsKept);
        FakeStockLookup port;
        port.answer = [](StockLookupMode, const QString&) { return oneStockRow(); };
        auto query = makeStockQuery(port);
        query->ask(StockRequest{StockLookupMode::supplierReference, QStringLiteral("SR-1")});
        QTRY_VERIFY(query->state().result.has_value());

        query->refuse(StockFailure::noValue, lastAnswer);
        // The count stays at one, from the earlier successful question: the refusal is settled in
        // the holder alone.
        QCOMPARE(port.requests.size(), 1);
        QCOMPARE(query->state().failure, std::optional(StockFailure::noValue));
        QCOMPARE(query->state().result.has_value(), rowsKept);
        QVERIFY(!query->state().loading);

        // The next question clears the refusal and the last answer.
        port.gate.held = true;
        // With the gate held, the new question stays open, so the next two checks see what asking
        // cleared and not what a new answer brought.
        query->ask(StockRequest{StockLookupMode::supplierReference, QStringLiteral("SR-2")});
        QVERIFY(!query->state().failure.has_value());
        QVERIFY(!query->state().result.has_value());
        port.gate.release();
        QTRY_VERIFY(query->state().result.has_value());
    }

    // The screen closed while its question was out: the port's late answer runs to its end and finds
    // nothing to change.
    void anAnswerAfterTheHolderIsGoneChangesNothing()
    {
        FakeCustomerSalesReport port;
        port.gate.held = true;
        // The port's function writes to this local by reference, so the test can tell that the
        // answer was produced even though no holder is left to show it.
        bool answered = false;
        port.answer = [&answered](const QString&) {
            answered = true;
            return oneLine();
        };
        auto query = makeCustomerSalesQuery(port);
        query->ask(QStringLiteral("C1"));
        // The holder has to go before the gate opens; in the other order the answer could arrive
        // while it still exists.
        query.reset();
        port.gate.release();
        QTRY_VERIFY(answered);
        // Work that the answer left in the event queue runs here, so a late call into the
        // destroyed holder would happen inside this test and not after it.
        QCoreApplication::processEvents();
        QCOMPARE(port.requests.size(), 1);
    }
};

QTEST_MAIN(TestOperationsQuery)
#include "tst_operations_query.moc"
