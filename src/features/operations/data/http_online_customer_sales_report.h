#pragma once

#include "core/api/http_client.h"
#include "features/operations/domain/sales_reports.h"

#include <memory>

namespace valtora {

// The customer sales report over the shared ERP client: POST "/api/pos/reports/customer-sales"
// with the trimmed customer number. Only the JSON boolean true counts as "success".
class HttpOnlineCustomerSalesReport final : public OnlineCustomerSalesReport {
public:
    explicit HttpOnlineCustomerSalesReport(std::shared_ptr<HttpClient> client);

    QCoro::Task<CustomerSalesReport> loadCustomerSales(QString customerNo) override;

private:
    std::shared_ptr<HttpClient> client_;
};

} // namespace valtora
