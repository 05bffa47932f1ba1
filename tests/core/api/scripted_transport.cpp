/*
 * Answers the ERP client's requests from a test's script and stands in for its session hooks. A
 * request is recorded, waits one turn of the event loop, and then becomes a response or a thrown
 * HttpFailure. The hooks share one FakeSession, so a token set by a refresh is what the next token
 * read returns.
 */
#include "scripted_transport.h"

#include <QCoro/QCoroTimer>

#include <stdexcept>

namespace valtora::test {

ScriptedAnswer ScriptedAnswer::ok(nlohmann::ordered_json body)
{
    return {200, std::move(body), std::nullopt};
}
ScriptedAnswer ScriptedAnswer::withStatus(int status, nlohmann::ordered_json body)
{
    return {status, std::move(body), std::nullopt};
}
ScriptedAnswer ScriptedAnswer::fail(HttpFailureKind kind)
{
    return {0, nullptr, kind};
}

namespace {

QCoro::Task<HttpResponse> answerLater(ScriptedTransport* transport, HttpRequest request)
{
    transport->requests.push_back(request);
    // The script runs only after this wait, so a test can still change it once the request is
    // recorded.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    const ScriptedAnswer answer = transport->script(request);
    ++transport->answered;
    if (answer.failure) throw HttpFailure(*answer.failure, std::move(request));
    HttpResponse response;
    response.statusCode = answer.status;
    response.data = answer.body;
    // A null body leaves the raw bytes empty, where dump() would give the text "null".
    response.rawBody = answer.body.is_null() ? QByteArray() : QByteArray::fromStdString(answer.body.dump());
    // A status such as 404 is thrown with its response attached, unlike a scripted failure, which
    // carries none.
    if (answer.status < 200 || answer.status > 299) {
        throw HttpFailure(HttpFailureKind::badResponse, std::move(request), std::move(response));
    }
    co_return response;
}

QCoro::Task<std::optional<QString>> readToken(FakeSession* session)
{
    ++session->tokenReads;
    co_return std::optional<QString>(session->token); // a copy: QCoro moves from a returned lvalue
}

QCoro::Task<std::optional<TenantDatabaseProfile>> readTenant(FakeSession* session)
{
    ++session->tenantReads;
    co_return std::optional<TenantDatabaseProfile>(session->tenant);
}

QCoro::Task<AccessTokenRefreshResult> refresh(FakeSession* session)
{
    ++session->refreshCalls;
    // The call is counted before the wait, and the outcome fields are read after it, so a test can
    // set them meanwhile.
    if (session->refreshGate) co_await *session->refreshGate;
    if (session->refreshThrows) throw std::runtime_error("refresh endpoint exploded");
    if (session->refreshResult == AccessTokenRefreshResult::refreshed) session->token = session->refreshedToken;
    co_return session->refreshResult;
}

} // namespace

QCoro::Task<HttpResponse> ScriptedTransport::send(HttpRequest request)
{
    return answerLater(this, std::move(request));
}

void Gate::open()
{
    open_ = true;
    // Waiters resume inside open() and may wait again, so the loop runs over a list they cannot
    // change.
    const auto waiters = std::move(waiters_);
    waiters_.clear();
    for (auto waiter : waiters)
        waiter.resume();
}

std::unique_ptr<ErpHttpClient> clientOver(std::unique_ptr<HttpClient> transport, FakeSession& session)
{
    // The hooks keep this pointer, so the session must outlive the client.
    FakeSession* s = &session;
    return std::make_unique<ErpHttpClient>(
        std::move(transport), [s] { return readToken(s); }, [s] { return refresh(s); },
        [s] {
            ++s->invalidations;
            s->token.reset();
        },
        [s] { return readTenant(s); });
}

QString header(const HttpRequest& request, const char* name)
{
    const auto value = request.headers.value(name);
    return value ? QString::fromUtf8(*value) : QString();
}

} // namespace valtora::test
