#include "core/api/network_http_client.h"

#include "core/support/logging.h"

#include <QCoro/QCoroNetworkReply>
#include <QCoreApplication>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslError>
#include <QThread>
#include <QTimer>

#include <mutex>
#include <stdexcept>
#include <vector>

namespace valtora {

namespace {

// Every manager still alive, so that the application ends them before it goes. Each manager runs
// a network thread with timers of its own. A manager released after the event loop has stopped
// (the application closing, a test's last object) waits for a deferred deletion that never comes:
// its thread outlives the application, and the next timer it fires finds no application and
// crashes the program on its way out.
class LiveManagers {
public:
    static QNetworkAccessManager* make()
    {
        auto* manager = new QNetworkAccessManager;
        LiveManagers& live = instance();
        const std::lock_guard lock(live.mutex_);
        if (!live.routineAdded_) {
            qAddPostRoutine(&LiveManagers::endAll);
            live.routineAdded_ = true;
        }
        std::erase_if(live.managers_, [](const QPointer<QNetworkAccessManager>& m) { return m.isNull(); });
        live.managers_.emplace_back(manager);
        return manager;
    }

private:
    static LiveManagers& instance()
    {
        static LiveManagers live;
        return live;
    }

    // Called while the application is being destroyed, outside any reply's signal: each manager of
    // this thread is deleted now, which stops its network thread.
    static void endAll()
    {
        std::vector<QPointer<QNetworkAccessManager>> managers;
        {
            LiveManagers& live = instance();
            const std::lock_guard lock(live.mutex_);
            managers.swap(live.managers_);
            live.routineAdded_ = false;
        }
        for (const QPointer<QNetworkAccessManager>& manager : managers) {
            if (manager && manager->thread() == QThread::currentThread()) delete manager.data();
        }
    }

    std::mutex mutex_;
    std::vector<QPointer<QNetworkAccessManager>> managers_;
    bool routineAdded_ = false;
};

// The manager of one client. It may be released from inside one of its replies' signals; deleting
// it there would pull the reply out from under Qt, so it goes with the next turn of the event loop,
// unless the application ended it first.
class ManagerHandle {
public:
    ManagerHandle() : manager_(LiveManagers::make()) {}
    ManagerHandle(const ManagerHandle&) = delete;
    ManagerHandle& operator=(const ManagerHandle&) = delete;
    ~ManagerHandle()
    {
        if (manager_) manager_->deleteLater();
    }

    QNetworkAccessManager* operator->() const { return manager_.data(); }

private:
    QPointer<QNetworkAccessManager> manager_;
};

bool isHttpStatusError(QNetworkReply::NetworkError error)
{
    // Qt reports 4xx and 5xx answers as content (2xx) and server (4xx) error codes; the answer is
    // complete and is handed on as a bad response.
    const int code = static_cast<int>(error);
    // A 400 answer is reported as ProtocolInvalidOperationError; it is an answer all the same.
    return error == QNetworkReply::NoError || error == QNetworkReply::ProtocolInvalidOperationError ||
           (code >= 201 && code <= 299) || (code >= 401 && code <= 499);
}

HttpFailureKind transportFailureKind(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::OperationCanceledError:
        return HttpFailureKind::cancelled;
    case QNetworkReply::SslHandshakeFailedError:
        return HttpFailureKind::badCertificate;
    case QNetworkReply::TimeoutError:
        return HttpFailureKind::connectionTimeout;
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
    case QNetworkReply::UnknownProxyError:
        return HttpFailureKind::connectionError;
    default:
        return HttpFailureKind::unknown;
    }
}

bool isIdempotent(const QByteArray& method)
{
    const QByteArray upper = method.toUpper();
    return upper == "GET" || upper == "HEAD" || upper == "OPTIONS" || upper == "PUT" || upper == "DELETE";
}

QUrl resolveUrl(const QUrl& base, const HttpRequest& request)
{
    if (!QUrl(request.path).scheme().isEmpty()) {
        throw std::invalid_argument("HTTP request paths must be relative to the client's base URL.");
    }
    QString basePath = base.path();
    while (basePath.endsWith(QLatin1Char('/')))
        basePath.chop(1);
    QString path = request.path;
    if (!path.startsWith(QLatin1Char('/'))) path.prepend(QLatin1Char('/'));
    QUrl url = base;
    // The path comes percent-encoded where a segment needs it: an encoded "/" stays inside its segment.
    url.setPath(basePath + path, QUrl::TolerantMode);
    url.setQuery(request.query);
    return url;
}

HttpHeaders headersOf(const QNetworkReply& reply)
{
    HttpHeaders headers;
    for (const auto& [name, value] : reply.rawHeaderPairs())
        headers.set(name, value);
    return headers;
}

// Tracks where a reply stands and which time-out applies there. The connection phase ends when
// TLS is up (or, on a reused connection, when writing starts); the send phase when the request is
// written; in the receive phase every part of the answer restarts the clock.
//
// It also stops Qt's own resend: when a connection drops without an answer, Qt reconnects and
// writes the request again. For a request that is not idempotent and was already written, that
// could post a sale twice, so the reply is aborted at the reconnect and fails as a connection error.
class ReplyWatch {
public:
    ReplyWatch(QNetworkReply* reply, const HttpTimeouts& timeouts, bool idempotent)
        : reply_(reply), timeouts_(timeouts), idempotent_(idempotent)
    {
        timer_.setSingleShot(true);
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            timedOut_ = phase_ == Phase::connecting ? HttpFailureKind::connectionTimeout
                        : phase_ == Phase::sending  ? HttpFailureKind::sendTimeout
                                                    : HttpFailureKind::receiveTimeout;
            if (reply_) reply_->abort();
        });
        QObject::connect(reply, &QNetworkReply::encrypted, &timer_, [this] {
            // Qt's resend opens a new connection; a second handshake after the request was
            // written is that resend, caught before the request goes out again.
            if (stopResend()) return;
            enter(Phase::sending);
        });
        QObject::connect(reply, &QNetworkReply::uploadProgress, &timer_, [this](qint64 sent, qint64) {
            if (sent <= 0) return;
            written_ = true;
            if (phase_ != Phase::receiving) enter(Phase::sending, true);
        });
        QObject::connect(reply, &QNetworkReply::requestSent, &timer_, [this] {
            written_ = true;
            enter(Phase::receiving);
        });
        QObject::connect(reply, &QNetworkReply::socketStartedConnecting, &timer_, [this] { stopResend(); });
        QObject::connect(reply, &QNetworkReply::metaDataChanged, &timer_, [this] { enter(Phase::receiving, true); });
        QObject::connect(reply, &QNetworkReply::downloadProgress, &timer_,
                         [this](qint64, qint64) { enter(Phase::receiving, true); });
        QObject::connect(reply, &QNetworkReply::sslErrors, &timer_, [this](const QList<QSslError>& errors) {
            // Never ignored: the handshake fails and the reply ends with an SSL error.
            certificateRefused_ = true;
            for (const auto& error : errors) {
                qCWarning(logging::api) << "TLS certificate refused:" << error.errorString();
            }
        });
        timer_.start(timeouts_.connect);
    }

    std::optional<HttpFailureKind> timedOut() const noexcept { return timedOut_; }
    bool resendStopped() const noexcept { return resendStopped_; }
    bool certificateRefused() const noexcept { return certificateRefused_; }
    void stop() { timer_.stop(); }

private:
    enum class Phase { connecting, sending, receiving };

    bool stopResend()
    {
        if (!written_ || idempotent_) return false;
        if (!resendStopped_) {
            resendStopped_ = true;
            qCWarning(logging::api) << "connection lost after the request was sent; it is not sent again";
            if (reply_) reply_->abort();
        }
        return true;
    }

    void enter(Phase phase, bool restart = false)
    {
        if (timedOut_ || resendStopped_) return;
        if (phase == phase_ && !restart) return;
        if (static_cast<int>(phase) < static_cast<int>(phase_)) return;
        phase_ = phase;
        timer_.start(phase == Phase::sending ? timeouts_.send : timeouts_.receive);
    }

    QPointer<QNetworkReply> reply_;
    HttpTimeouts timeouts_;
    QTimer timer_;
    Phase phase_ = Phase::connecting;
    std::optional<HttpFailureKind> timedOut_;
    bool certificateRefused_ = false;
    bool idempotent_;
    bool written_ = false;
    bool resendStopped_ = false;
};

} // namespace

QList<QSslCertificate> loadTrustedCaFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("The trusted CA file could not be read.");
    const auto certificates = QSslCertificate::fromData(file.readAll(), QSsl::Pem);
    if (certificates.isEmpty()) throw std::runtime_error("The trusted CA file could not be read.");
    return certificates;
}

struct NetworkHttpClient::Core {
    explicit Core(HttpClientOptions opts) : options(std::move(opts))
    {
        manager->setAutoDeleteReplies(false);
        manager->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
        ssl = QSslConfiguration::defaultConfiguration();
        // Added before any request goes out: a handshake refused once would keep failing for the
        // manager's later connections to the same host.
        if (!options.trustedCaCertificates.isEmpty()) ssl.addCaCertificates(options.trustedCaCertificates);
    }

    QNetworkRequest networkRequest(const HttpRequest& request) const
    {
        QNetworkRequest result(resolveUrl(options.baseUrl, request));
        result.setSslConfiguration(ssl);
        // Same origin only: a redirect elsewhere would carry the bearer token with it.
        result.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
        result.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
        result.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
        result.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        result.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
        for (const auto& [name, value] : request.headers.entries())
            result.setRawHeader(name, value);
        if ((request.body || !request.jsonText.isNull()) && !request.headers.contains("Content-Type")) {
            result.setRawHeader("Content-Type", "application/json");
        }
        if (!request.headers.contains("Accept")) result.setRawHeader("Accept", "application/json");
        return result;
    }

    QNetworkReply* start(const HttpRequest& request)
    {
        const QNetworkRequest networkRequest = this->networkRequest(request);
        const QByteArray body = !request.jsonText.isNull() ? request.jsonText
                                : request.body             ? QByteArray::fromStdString(request.body->dump())
                                                           : QByteArray();
        const QByteArray method = request.method.toUpper();
        if (method == "GET" && body.isEmpty()) return manager->get(networkRequest);
        if (method == "POST") return manager->post(networkRequest, body);
        if (method == "PUT") return manager->put(networkRequest, body);
        if (method == "DELETE" && body.isEmpty()) return manager->deleteResource(networkRequest);
        return manager->sendCustomRequest(networkRequest, method, body);
    }

    HttpClientOptions options;
    QSslConfiguration ssl;
    ManagerHandle manager;
    std::vector<QPointer<QNetworkReply>> inFlight;
    bool closed = false;
};

namespace {

QCoro::Task<HttpResponse> perform(std::shared_ptr<NetworkHttpClient::Core> core, HttpRequest request)
{
    if (core->closed) throw HttpFailure(HttpFailureKind::cancelled, std::move(request));
    QNetworkReply* reply = core->start(request);
    const QPointer<QNetworkReply> guard(reply);
    core->inFlight.push_back(guard);

    HttpTimeouts timeouts = core->options.timeouts;
    if (request.receiveTimeout) timeouts.receive = *request.receiveTimeout;
    ReplyWatch watch(reply, timeouts, isIdempotent(request.method));
    if (request.written) {
        // The whole body has been taken by the network thread: the caller's thread is no longer
        // needed for it. Qt repeats the last progress when the reply ends, and reports (0, 0) for
        // a request that never went out.
        QObject::connect(reply, &QNetworkReply::uploadProgress, reply,
                         [written = request.written, called = false](qint64 sent, qint64 total) mutable {
                             if (sent <= 0 || sent != total || called) return;
                             called = true;
                             written();
                         });
    }
    co_await reply;
    watch.stop();
    std::erase_if(core->inFlight, [reply](const QPointer<QNetworkReply>& r) { return r.isNull() || r == reply; });
    if (!guard) throw HttpFailure(HttpFailureKind::cancelled, std::move(request));
    reply->deleteLater();

    if (const auto kind = watch.timedOut()) throw HttpFailure(*kind, std::move(request));
    if (watch.resendStopped()) throw HttpFailure(HttpFailureKind::connectionError, std::move(request));

    const QNetworkReply::NetworkError error = reply->error();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && isHttpStatusError(error)) {
        HttpResponse response;
        response.statusCode = status.toInt();
        response.headers = headersOf(*reply);
        response.rawBody = reply->readAll();
        response.data = HttpResponse::decodeBody(response.rawBody, reply->rawHeader("Content-Type"));
        if (response.statusCode >= 200 && response.statusCode <= 299) co_return response;
        throw HttpFailure(HttpFailureKind::badResponse, std::move(request), std::move(response));
    }
    if (watch.certificateRefused()) throw HttpFailure(HttpFailureKind::badCertificate, std::move(request));
    throw HttpFailure(transportFailureKind(error), std::move(request));
}

} // namespace

NetworkHttpClient::NetworkHttpClient(HttpClientOptions options) : core_(std::make_shared<Core>(std::move(options))) {}

NetworkHttpClient::~NetworkHttpClient()
{
    close();
}

QCoro::Task<HttpResponse> NetworkHttpClient::send(HttpRequest request)
{
    return perform(core_, std::move(request));
}

void NetworkHttpClient::close()
{
    core_->closed = true;
    // Aborting finishes the reply at once and resumes its request, which edits the list.
    const auto replies = core_->inFlight;
    for (const auto& reply : replies) {
        if (reply) reply->abort();
    }
}

const QUrl& NetworkHttpClient::baseUrl() const noexcept
{
    return core_->options.baseUrl;
}

} // namespace valtora
