/*
 * Three fakes implement the report and stock ports with the same steps: a load notes its call,
 * awaits the fake's own ReportGate, then runs the scripted function and returns what it gives.
 * Because the note comes before the wait, a test can count a request that is still held. The
 * script is looked up only after the gate opens, so one replaced during the wait decides the
 * answer. An exception from it reaches whoever awaits the task.
 */
#pragma once

// Scripted stand-ins for the report and stock lookup ports, for the screens' tests and captures:
// each answer comes from a function (which may throw), and while `held` is set every call waits
// until release() is called.

#include "features/operations/domain/sales_reports.h"
#include "features/operations/domain/stock_lookup.h"

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QObject>

#include <functional>

namespace valtora::test {

class ReportGate : public QObject {
    Q_OBJECT

public:
    // Setting this to false by hand wakes nobody, since waiters resume on the signal; open the
    // gate with release().
    bool held = false;
    void release()
    {
        // Cleared before the signal, so a call made by resumed code passes straight through
        // instead of waiting for another release.
        held = false;
        emit released();
    }
    QCoro::Task<> pass()
    {
        // With the gate open nothing suspends here, and the load runs on to its script.
        if (held) co_await qCoro(this, &ReportGate::released);
    }

signals:
    void released();
};

class FakeSalesReports final : public OnlineSalesReports {
public:
    ReportGate gate;
    std::function<SalesReportFilters()> filters = [] { return SalesReportFilters{}; };
    std::function<SalesReportResult(const SalesReportRequest&)> sales = [](const SalesReportRequest&) {
        return SalesReportResult{};
    };
    std::function<SalespersonReportResult(const SalesReportRequest&)> salesperson = [](const SalesReportRequest&) {
        return SalespersonReportResult{};
    };
    int filterCalls = 0;
    QList<SalesReportRequest> salesRequests;
    QList<SalesReportRequest> salespersonRequests;

    QCoro::Task<SalesReportFilters> loadSalesReportFilters() override
    {
        ++filterCalls;
        co_await gate.pass();
        co_return filters();
    }
    QCoro::Task<SalesReportResult> loadSalesReport(SalesReportRequest request) override
    {
        // The by-value parameter lives in the coroutine frame, so it can still be read after the
        // wait.
        salesRequests.append(request);
        co_await gate.pass();
        co_return sales(request);
    }
    QCoro::Task<SalespersonReportResult> loadSalespersonReport(SalesReportRequest request) override
    {
        salespersonRequests.append(request);
        co_await gate.pass();
        co_return salesperson(request);
    }
};

class FakeCustomerSalesReport final : public OnlineCustomerSalesReport {
public:
    ReportGate gate;
    std::function<CustomerSalesReport(const QString&)> answer = [](const QString&) { return CustomerSalesReport{}; };
    QStringList requests;

    QCoro::Task<CustomerSalesReport> loadCustomerSales(QString customerNo) override
    {
        requests.append(customerNo);
        co_await gate.pass();
        co_return answer(customerNo);
    }
};

class FakeStockLookup final : public OnlineStockLookup {
public:
    ReportGate gate;
    std::function<QList<StockLookupRow>(StockLookupMode, const QString&)> answer = [](StockLookupMode, const QString&) {
        return QList<StockLookupRow>{};
    };
    QList<std::pair<StockLookupMode, QString>> requests;

    QCoro::Task<QList<StockLookupRow>> search(StockLookupMode mode, QString value) override
    {
        requests.append({mode, value});
        co_await gate.pass();
        co_return answer(mode, value);
    }
};

} // namespace valtora::test
