#pragma once

// The state holders of the sales reports, customer sales report and stock lookup screens, each
// one question to the ERP at a time, with the failures the screens word.

#include "features/operations/application/operations_query.h"
#include "features/operations/domain/sales_reports.h"
#include "features/operations/domain/stock_lookup.h"

#include <QList>
#include <QString>

#include <exception>
#include <memory>
#include <variant>

namespace valtora {

// Why the sales report filters or a sales report could not be shown.
enum class ReportsFailure { offline, filtersUnavailable, reportUnavailable, dateRange };

// The failure a caught exception of the sales reports stands for; `otherwise` is what a refusal or
// an unreadable answer means for the request that failed.
ReportsFailure reportsFailureOf(const std::exception_ptr& error, ReportsFailure otherwise);

// The categories and groups a sales report can be narrowed to; asked with nothing.
using SalesReportFiltersQuery = OperationsQuery<std::monostate, SalesReportFilters, ReportsFailure>;

enum class SalesReportType { sales, salesperson };

// One sales report: by category and group, or by salesperson.
struct SalesReportAsk {
    SalesReportType type = SalesReportType::sales;
    SalesReportRequest request;

    friend bool operator==(const SalesReportAsk&, const SalesReportAsk&) = default;
};

using SalesReportAnswer = std::variant<SalesReportResult, SalespersonReportResult>;
using SalesReportQuery = OperationsQuery<SalesReportAsk, SalesReportAnswer, ReportsFailure>;

// The sales reports screen's two holders, over one port.
struct SalesReportsQueries {
    std::unique_ptr<SalesReportFiltersQuery> filters;
    std::unique_ptr<SalesReportQuery> report;
};

// Holders that ask `reports`, which outlives them.
SalesReportsQueries makeSalesReportsQueries(OnlineSalesReports& reports);

// Why the customer sales report could not be shown.
enum class CustomerReportFailure {
    offline,
    notLoaded, // refused, unreadable or anything else
    noNumber,  // a blank customer number, refused before it was sent
};

// The failure a caught exception of the customer sales report stands for.
CustomerReportFailure customerReportFailureOf(const std::exception_ptr& error);

// The exact customer account number asked for, its report and what failed.
using CustomerSalesQuery = OperationsQuery<QString, CustomerSalesReport, CustomerReportFailure>;

// A holder that asks `report`, which outlives it.
std::unique_ptr<CustomerSalesQuery> makeCustomerSalesQuery(OnlineCustomerSalesReport& report);

// Why the stock could not be shown.
enum class StockFailure {
    offline,
    notLoaded, // refused, unreadable or anything else
    noValue,   // a blank search value, refused before it was sent
};

// The failure a caught exception of the stock lookup stands for.
StockFailure stockFailureOf(const std::exception_ptr& error);

// One stock lookup: the exact value and how to read it.
struct StockRequest {
    StockLookupMode mode = StockLookupMode::supplierReference;
    QString value;

    friend bool operator==(const StockRequest&, const StockRequest&) = default;
};

using StockQuery = OperationsQuery<StockRequest, QList<StockLookupRow>, StockFailure>;

// A holder that asks `lookup`, which outlives it.
std::unique_ptr<StockQuery> makeStockQuery(OnlineStockLookup& lookup);

} // namespace valtora
