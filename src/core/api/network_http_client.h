#pragma once

// The HTTP client over QNetworkAccessManager: JSON bodies, the three time-outs, extra trusted
// certificate authorities, failures reported by kind. It adds no headers of its own beyond the
// content type and Accept; the plain client of the session endpoint is this class as it is.

#include "core/api/http_client.h"

#include <memory>

namespace valtora {

class NetworkHttpClient final : public HttpClient {
public:
    explicit NetworkHttpClient(HttpClientOptions options);
    ~NetworkHttpClient() override;

    NetworkHttpClient(const NetworkHttpClient&) = delete;
    NetworkHttpClient& operator=(const NetworkHttpClient&) = delete;

    QCoro::Task<HttpResponse> send(HttpRequest request) override;
    void close() override;

    const QUrl& baseUrl() const noexcept;

    struct Core;

private:
    // Shared with the requests in flight, so that closing or destroying the client while they
    // wait leaves them something to finish against.
    std::shared_ptr<Core> core_;
};

} // namespace valtora
