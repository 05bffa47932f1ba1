#pragma once

// The reports' and stock lookup's share of the wiring: the ERP's sales report, customer sales report
// and stock lookup clients on the shared ERP client, each made on first use and kept as long as the
// wiring, and the pages of the dashboard's reports, customer sales and stock lookup sections.

#include "app/operational_resources.h"
#include "features/dashboard/view/dashboard_services.h"

#include <map>
#include <memory>

namespace valtora {

class HttpOnlineCustomerSalesReport;
class HttpOnlineSalesReports;
class HttpOnlineStockLookup;

class OperationsReportServicesHolder {
public:
    // Borrows the resources, which outlive the holder.
    explicit OperationsReportServicesHolder(const OperationalResources& resources);
    ~OperationsReportServicesHolder();

    // Adds the pages of the reports, customer sales and stock lookup sections.
    void addPages(std::map<DashboardSection, DashboardPageFactory>& pages);

    HttpOnlineSalesReports& salesReports();
    HttpOnlineCustomerSalesReport& customerSalesReport();
    HttpOnlineStockLookup& stockLookup();

private:
    const OperationalResources& resources_;
    std::unique_ptr<HttpOnlineSalesReports> salesReports_;
    std::unique_ptr<HttpOnlineCustomerSalesReport> customerSalesReport_;
    std::unique_ptr<HttpOnlineStockLookup> stockLookup_;
};

} // namespace valtora
