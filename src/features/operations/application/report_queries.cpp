/*
 * Builds the query holders of three screens and maps what their ports throw to the failures those
 * screens word. Each factory joins a port call and a failure mapping in an OperationsQuery, which
 * runs the call when asked and the mapping when the call throws. The lambdas keep the port by
 * reference, so it must exist for as long as a holder can ask.
 */
#include "features/operations/application/report_queries.h"

#include "features/operations/domain/operations_exceptions.h"

namespace valtora {

ReportsFailure reportsFailureOf(const std::exception_ptr& error, ReportsFailure otherwise)
{
    try {
        std::rethrow_exception(error);
    } catch (const InvalidReportDateRangeException&) {
        return ReportsFailure::dateRange;
    } catch (const SalesReportsException& failure) {
        // The same refusal reads differently by caller: the filters query ends in
        // filtersUnavailable, the report query in reportUnavailable.
        return failure.failure() == SalesReportsFailure::unavailable ? ReportsFailure::offline : otherwise;
    } catch (...) {
        return otherwise;
    }
}

namespace {

// The two calls answer with different types; each converts to its own alternative of
// SalesReportAnswer, which tells the reader which report came back.
QCoro::Task<SalesReportAnswer> loadReport(OnlineSalesReports& reports, SalesReportAsk ask)
{
    if (ask.type == SalesReportType::sales) co_return co_await reports.loadSalesReport(std::move(ask.request));
    co_return co_await reports.loadSalespersonReport(std::move(ask.request));
}

} // namespace

SalesReportsQueries makeSalesReportsQueries(OnlineSalesReports& reports)
{
    // The limit of one question at a time holds per query, so the filters and a report can be
    // loading together.
    SalesReportsQueries queries;
    queries.filters = std::make_unique<SalesReportFiltersQuery>(
        [&reports](std::monostate) { return reports.loadSalesReportFilters(); },
        [](const std::exception_ptr& error) { return reportsFailureOf(error, ReportsFailure::filtersUnavailable); });
    queries.report = std::make_unique<SalesReportQuery>(
        [&reports](SalesReportAsk ask) { return loadReport(reports, std::move(ask)); },
        [](const std::exception_ptr& error) { return reportsFailureOf(error, ReportsFailure::reportUnavailable); });
    return queries;
}

// This mapping does not yield noNumber; a blank number reaches the state through the holder's
// refuse().
CustomerReportFailure customerReportFailureOf(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const CustomerSalesReportException& failure) {
        return failure.failure() == CustomerSalesReportFailure::unavailable ? CustomerReportFailure::offline
                                                                            : CustomerReportFailure::notLoaded;
    } catch (...) {
        return CustomerReportFailure::notLoaded;
    }
}

std::unique_ptr<CustomerSalesQuery> makeCustomerSalesQuery(OnlineCustomerSalesReport& report)
{
    return std::make_unique<CustomerSalesQuery>(
        [&report](QString customerNo) { return report.loadCustomerSales(std::move(customerNo)); },
        customerReportFailureOf);
}

// As with the customer report, the blank value's failure, noValue, does not come from here.
StockFailure stockFailureOf(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const StockLookupException& failure) {
        return failure.failure() == StockLookupFailure::unavailable ? StockFailure::offline : StockFailure::notLoaded;
    } catch (...) {
        return StockFailure::notLoaded;
    }
}

std::unique_ptr<StockQuery> makeStockQuery(OnlineStockLookup& lookup)
{
    return std::make_unique<StockQuery>(
        [&lookup](StockRequest request) { return lookup.search(request.mode, std::move(request.value)); },
        stockFailureOf);
}

} // namespace valtora
