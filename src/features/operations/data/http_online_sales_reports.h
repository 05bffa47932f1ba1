#pragma once

#include "core/api/http_client.h"
#include "features/operations/domain/sales_reports.h"

#include <memory>

namespace valtora {

// The sales reports over the shared ERP client: GET "/api/reports/icategories" and
// "/api/reports/igroups" (in flight together) for the filters, POST "/api/pos/reports/sales" and
// "/api/pos/reports/sales/salespersons" for the reports. No cache, no retries, nothing written.
// Only the JSON boolean true counts as "success".
class HttpOnlineSalesReports final : public OnlineSalesReports {
public:
    explicit HttpOnlineSalesReports(std::shared_ptr<HttpClient> client);

    QCoro::Task<SalesReportFilters> loadSalesReportFilters() override;
    QCoro::Task<SalesReportResult> loadSalesReport(SalesReportRequest request) override;
    QCoro::Task<SalespersonReportResult> loadSalespersonReport(SalesReportRequest request) override;

private:
    std::shared_ptr<HttpClient> client_;
};

} // namespace valtora
