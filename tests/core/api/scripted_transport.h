#pragma once

// Test doubles for the shared ERP client's transport and hooks: a transport whose answers a test
// scripts per request and that answers on a later event-loop turn (as the network would), and a
// gate a coroutine can wait on until the test opens it.

#include "core/api/erp_http_client.h"

#include <coroutine>
#include <functional>
#include <optional>
#include <vector>

namespace valtora::test {

// An answer of the scripted transport: a status and body, or a transport failure of a kind.
struct ScriptedAnswer {
    int status = 200;
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    std::optional<HttpFailureKind> failure;

    static ScriptedAnswer ok(nlohmann::ordered_json body = nlohmann::ordered_json::object());
    static ScriptedAnswer withStatus(int status, nlohmann::ordered_json body = nullptr);
    static ScriptedAnswer fail(HttpFailureKind kind);
};

class ScriptedTransport final : public HttpClient {
public:
    std::function<ScriptedAnswer(const HttpRequest&)> script = [](const HttpRequest&) { return ScriptedAnswer::ok(); };
    std::vector<HttpRequest> requests;
    int answered = 0;
    bool closed = false;

    QCoro::Task<HttpResponse> send(HttpRequest request) override;
    void close() override { closed = true; }
};

class Gate {
public:
    bool isOpen() const noexcept { return open_; }
    void open();

    struct Awaiter {
        Gate* gate;
        bool await_ready() const noexcept { return gate->open_; }
        void await_suspend(std::coroutine_handle<> h) { gate->waiters_.push_back(h); }
        void await_resume() const noexcept {}
    };
    Awaiter operator co_await() noexcept { return Awaiter{this}; }

private:
    bool open_ = false;
    std::vector<std::coroutine_handle<>> waiters_;
};

// The hooks' side of the device session, with counters.
struct FakeSession {
    std::optional<QString> token;
    std::optional<TenantDatabaseProfile> tenant;
    AccessTokenRefreshResult refreshResult = AccessTokenRefreshResult::refreshed;
    bool refreshThrows = false;
    QString refreshedToken = QStringLiteral("token-after-refresh");
    Gate* refreshGate = nullptr; // when set, the refresh waits for it
    int tokenReads = 0;
    int tenantReads = 0;
    int refreshCalls = 0;
    int invalidations = 0;
};

std::unique_ptr<ErpHttpClient> clientOver(std::unique_ptr<HttpClient> transport, FakeSession& session);

// The header's value as text, or a null QString when absent.
QString header(const HttpRequest& request, const char* name);

} // namespace valtora::test
