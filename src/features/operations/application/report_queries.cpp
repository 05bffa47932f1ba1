#include "features/operations/application/report_queries.h"

namespace valtora {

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
