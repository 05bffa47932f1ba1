/*
 * Wires three online report clients to their dashboard pages. The clients share one HTTP client
 * and are made lazily: opening a page runs its factory, which asks the matching accessor, and that
 * makes the client on the first call and hands back the kept one later. The factories capture the
 * holder itself, so it must neither move nor go while the dashboard can still open a page.
 */
#include "app/operations_report_services.h"

#include "features/operations/data/http_online_customer_sales_report.h"
#include "features/operations/data/http_online_sales_reports.h"
#include "features/operations/data/http_online_stock_lookup.h"
#include "features/operations/view/customer_sales_report_page.h"
#include "features/operations/view/sales_reports_page.h"
#include "features/operations/view/stock_lookup_page.h"

namespace valtora {

OperationsReportServicesHolder::OperationsReportServicesHolder(const OperationalResources& resources)
    : resources_(resources)
{
}

// Defined here, where the client types are complete; the header only declares them, and unique_ptr
// cannot delete an incomplete type.
OperationsReportServicesHolder::~OperationsReportServicesHolder() = default;

HttpOnlineSalesReports& OperationsReportServicesHolder::salesReports()
{
    // A null pointer means not made yet. No lock guards the check, so first calls must not run on
    // two threads at once.
    if (!salesReports_)
        salesReports_ = std::make_unique<HttpOnlineSalesReports>(resources_.erpApiClient->sharedClient());
    return *salesReports_;
}

HttpOnlineCustomerSalesReport& OperationsReportServicesHolder::customerSalesReport()
{
    if (!customerSalesReport_) {
        customerSalesReport_ = std::make_unique<HttpOnlineCustomerSalesReport>(resources_.erpApiClient->sharedClient());
    }
    return *customerSalesReport_;
}

HttpOnlineStockLookup& OperationsReportServicesHolder::stockLookup()
{
    if (!stockLookup_) stockLookup_ = std::make_unique<HttpOnlineStockLookup>(resources_.erpApiClient->sharedClient());
    return *stockLookup_;
}

void OperationsReportServicesHolder::addPages(std::map<DashboardSection, DashboardPageFactory>& pages)
{
    // This page needs the signed-in session, so its factory may run only after sign-in; the two
    // below ignore the context.
    pages[DashboardSection::reports] = [this](const DashboardPageContext& context) -> QWidget* {
        return new SalesReportsPage(context.accessState.signedIn().value(), makeSalesReportsQueries(salesReports()));
    };
    pages[DashboardSection::customerSales] = [this](const DashboardPageContext&) -> QWidget* {
        return new CustomerSalesReportPage(makeCustomerSalesQuery(customerSalesReport()));
    };
    pages[DashboardSection::stockLookup] = [this](const DashboardPageContext&) -> QWidget* {
        return new StockLookupPage(makeStockQuery(stockLookup()));
    };
}

} // namespace valtora
