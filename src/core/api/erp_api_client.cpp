/*
 * Takes shared ownership of the HTTP client and refuses a null one, so client() can dereference it
 * without a check.
 */
#include "core/api/erp_api_client.h"

#include <stdexcept>

namespace valtora {

ErpApiClient::ErpApiClient(std::shared_ptr<HttpClient> client) : client_(std::move(client))
{
    if (!client_) throw std::invalid_argument("The ERP API client needs an HTTP client.");
}

} // namespace valtora
