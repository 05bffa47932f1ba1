#pragma once

#include "core/api/http_client.h"
#include "features/operations/domain/stock_lookup.h"

#include <memory>

namespace valtora {

// The stock lookup over the shared ERP client: POST "/api/inventory-lookup/search" with
// "supplierRef" and "barcode", one of them null. The ERP marks success with "retval" 1 and sends
// the rows in "retst".
class HttpOnlineStockLookup final : public OnlineStockLookup {
public:
    explicit HttpOnlineStockLookup(std::shared_ptr<HttpClient> client);

    QCoro::Task<QList<StockLookupRow>> search(StockLookupMode mode, QString value) override;

private:
    std::shared_ptr<HttpClient> client_;
};

} // namespace valtora
