#pragma once

// The handle through which screens and gateways reach the ERP: it holds the one shared,
// authenticated HTTP client (see ErpHttpClient). The start-up gate owns the client and closes it;
// everything else borrows it through this handle.

#include "core/api/http_client.h"

#include <memory>

namespace valtora {

class ErpApiClient {
public:
    explicit ErpApiClient(std::shared_ptr<HttpClient> client);

    HttpClient& client() const noexcept { return *client_; }
    const std::shared_ptr<HttpClient>& sharedClient() const noexcept { return client_; }

private:
    std::shared_ptr<HttpClient> client_;
};

} // namespace valtora
