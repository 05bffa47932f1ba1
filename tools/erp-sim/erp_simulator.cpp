/*
 * Takes each parsed HTTPS request from Qt's HTTP server and answers, delays or drops it itself.
 * dispatch is the way in: it matches the route, takes a scripted fault if one is queued, opens a
 * journal entry and then runs the handler, the fault, or both. Every path ends in answer or drop,
 * at once or after a timer, and both call finish, which closes the entry and emits
 * requestFinished. The journal's sequence number ties these steps together, so it travels with the
 * request. Routing, timers and socket writes run in the simulator's own thread.
 */
#include "erp_simulator.h"

#include "erp_sim_areas.h"
#include "server/server_endpoints.h"

#include <QAbstractHttpServer>
#include <QHostAddress>
#include <QHttpServerRequest>
#include <QSslConfiguration>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <exception>

namespace valtora::erpsim {

namespace {

const QByteArray authorizationHeader = "Authorization";

// Reads "bearer  abc " as "abc": the scheme is compared without regard to case and blanks around
// the token are cut off. "Bearer" with nothing after it, or another scheme, gives nullopt, which
// the guard treats as no token.
std::optional<QString> bearerToken(const HeaderList& headers)
{
    const QByteArray value = headerValue(headers, authorizationHeader).trimmed();
    const qsizetype space = value.indexOf(' ');
    if (space < 0 || value.left(space).compare("Bearer", Qt::CaseInsensitive) != 0) return std::nullopt;
    const QByteArray token = value.mid(space + 1).trimmed();
    if (token.isEmpty()) return std::nullopt;
    return QString::fromUtf8(token);
}

bool tenantHeadersMatch(const HeaderList& headers, const ErpSimTenant& tenant)
{
    // Name and host must be present as well as equal, so leaving one out is no match even for a
    // tenant whose field is empty. The port is compared as decimal text: "03306" does not match
    // 3306.
    return hasHeader(headers, "X-Tenant-Database-Name") && hasHeader(headers, "X-Tenant-Database-Host") &&
           QString::fromUtf8(headerValue(headers, "X-Tenant-Database-Name")) == tenant.databaseName &&
           QString::fromUtf8(headerValue(headers, "X-Tenant-Database-Host")) == tenant.databaseHost &&
           headerValue(headers, "X-Tenant-Database-Port") == QByteArray::number(tenant.databasePort);
}

} // namespace

// QtHttpServer 6.4 parses the requests and runs TLS (sslSetup); everything after parsing is ours.
// QHttpServer's own router answers synchronously through a responder tied to the connection's
// request object, which cannot hold an answer back or abort the connection after the work is
// done, so the simulator takes each parsed request straight from the abstract server.
class ErpSimulator::FrontEnd final : public QAbstractHttpServer {
public:
    explicit FrontEnd(ErpSimulator* owner) : QAbstractHttpServer(owner), owner_(owner) {}

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override
    {
        // Copied because the answer may be made after this call returns, when Qt's request object
        // can no longer be relied on.
        ErpSimRequest copy;
        copy.method = request.method();
        // As sent: an encoded "/" inside a segment stays inside it (the router decodes parameters).
        copy.path = request.url().path(QUrl::FullyEncoded);
        copy.query = request.query();
        copy.headers = request.headers();
        copy.body = request.body();
        owner_->dispatch(std::move(copy), socket);
        // True claims the request even when no route matches; the 404 is then written by handle,
        // which is why missingHandler stays empty.
        return true;
    }

    void missingHandler(const QHttpServerRequest&, QTcpSocket*) override {}

private:
    ErpSimulator* owner_;
};

ErpSimulator::ErpSimulator(QObject* parent)
    : QObject(parent), credentials_(makeThrowAwayCredentials()), frontEnd_(new FrontEnd(this))
{
    // TLS has to be set up before listen, since the server applies it to the connections it
    // accepts.
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(credentials_.serverCertificate);
    tls.setPrivateKey(credentials_.serverKey);
    tls.setProtocol(QSsl::SecureProtocols);
    frontEnd_->sslSetup(tls);

    addSessionEndpoints(*this);
    addTestEndpoints(*this);
    // Built last, because the areas add their endpoints through route() and read the clock of
    // state_. areas_ is still null while ErpSimAreas is being constructed, so its constructor must
    // not call store(), sync() or the other accessors below.
    areas_ = std::make_unique<ErpSimAreas>(*this, [this] { return state_.nowUtc(); });
}

// Defined here because the header only declares ErpSimAreas, and unique_ptr needs the full type to
// delete it. Members go in reverse order, so the router and its handlers are destroyed before the
// areas.
ErpSimulator::~ErpSimulator() = default;

ErpSimStore& ErpSimulator::store()
{
    return areas_->store();
}

ErpSimSync& ErpSimulator::sync()
{
    return areas_->sync();
}

ErpSimIbt& ErpSimulator::ibt()
{
    return areas_->ibt();
}

ErpSimSales& ErpSimulator::sales()
{
    return areas_->sales();
}

ErpSimShifts& ErpSimulator::shifts()
{
    return areas_->shifts();
}

ErpSimReturns& ErpSimulator::returns()
{
    return areas_->returns();
}

ErpSimReprints& ErpSimulator::reprints()
{
    return areas_->reprints();
}

ErpSimReports& ErpSimulator::reports()
{
    return areas_->reports();
}

ErpSimRfidRehab& ErpSimulator::rfidRehab()
{
    return areas_->rfidRehab();
}

ErpSimLaybys& ErpSimulator::laybys()
{
    return areas_->laybys();
}

ErpSimDebtorPayments& ErpSimulator::debtorPayments()
{
    return areas_->debtorPayments();
}

bool ErpSimulator::listen(quint16 port)
{
    if (isListening()) return false;
    // The server returns 0 when it cannot have the port, and port_ 0 also means "not listening",
    // so a failed call can be tried again.
    port_ = frontEnd_->listen(QHostAddress(QHostAddress::LocalHost), port);
    return isListening();
}

QUrl ErpSimulator::baseUrl() const
{
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(QStringLiteral("127.0.0.1"));
    url.setPort(port_);
    return url;
}

void ErpSimulator::route(Method method, const QString& pattern, Access access, Handler handler)
{
    // dispatch reads the router in this thread without a lock, so a route added from another
    // thread would race with it.
    Q_ASSERT(QThread::currentThread() == thread());
    router_.add(method, pattern, access, std::move(handler));
}

void ErpSimulator::dispatch(ErpSimRequest request, QTcpSocket* socket)
{
    const ErpSimRouter::Match match = router_.match(request.method, request.path);
    // An unmatched path passes an empty pattern, so a fault can also be scripted on a path nobody
    // serves.
    std::optional<ErpSimFault> fault =
        faults_.take(request.method, request.path, match.route != nullptr ? match.route->pattern : QString());
    // Recorded before any work, so requests that are dropped or still delayed are in the journal
    // too. The fault is taken first because the entry names its kind.
    const int sequence = recordArrival(request, fault);
    const QPointer<QTcpSocket> connection(socket);

    if (!fault) {
        answer(sequence, connection, handle(std::move(request)));
        return;
    }
    switch (fault->kind) {
    case ErpSimFault::Kind::respond:
        // Neither the guard nor the handler runs: even a request without a token gets the scripted
        // response.
        answer(sequence, connection, fault->response);
        return;
    case ErpSimFault::Kind::delay:
        // Guard and handler run when the delay ends, so the token is judged as it stands then.
        // Using this as the timer's context cancels the call if the simulator is destroyed first.
        QTimer::singleShot(fault->delay, this, [this, sequence, connection, request = std::move(request)]() {
            answer(sequence, connection, handle(request));
        });
        return;
    case ErpSimFault::Kind::closeWithoutAnswer:
        drop(sequence, connection, 0);
        return;
    case ErpSimFault::Kind::commitThenDrop:
        // The handler runs in full before the connection is cut: its changes stay while the client
        // sees only a failure, and the journal keeps the status the client never got.
        drop(sequence, connection, handle(std::move(request)).status);
        return;
    case ErpSimFault::Kind::duplicateSuccess: {
        // The handler is skipped but the guard is not, so a bad token still gets its 401 in place
        // of the scripted success. Anonymous and unmatched paths have no guard to pass.
        const bool guarded = match.route != nullptr && match.route->access == Access::deviceSession;
        const std::optional<ErpSimResponse> refusal = guarded ? refuseUnauthorised(request) : std::nullopt;
        answer(sequence, connection, refusal.value_or(fault->response));
        return;
    }
    case ErpSimFault::Kind::commitThenRespond:
        // The handler's own response is discarded, even a refusal; only its effects remain.
        handle(std::move(request));
        answer(sequence, connection, fault->response);
        return;
    case ErpSimFault::Kind::delayThenRespond:
        QTimer::singleShot(fault->delay, this,
                           [this, sequence, connection, response = fault->response]() { answer(sequence, connection, response); });
        return;
    }
}

ErpSimResponse ErpSimulator::handle(ErpSimRequest request) const
{
    // Matched again rather than handed over from dispatch, so a delayed request keeps no route
    // pointer while it waits.
    const ErpSimRouter::Match match = router_.match(request.method, request.path);
    if (match.route == nullptr) {
        return match.pathKnown ? ErpSimResponse::error(405, QString(), QStringLiteral("Method not allowed."))
                               : ErpSimResponse::error(404, QString(), QStringLiteral("No such endpoint."));
    }
    request.pathParameters = match.parameters;
    if (match.route->access == Access::deviceSession) {
        if (auto refusal = refuseUnauthorised(request)) return *refusal;
    }
    try {
        return match.route->handler(request);
    } catch (const std::exception& error) {
        // A broken handler must not take the test's event loop down with it.
        return ErpSimResponse::error(500, QString(), QString::fromUtf8(error.what()));
    }
}

// The common guard of device-session endpoints; fills in the caller when it lets the request pass.
std::optional<ErpSimResponse> ErpSimulator::refuseUnauthorised(ErpSimRequest& request) const
{
    const std::optional<QString> token = bearerToken(request.headers);
    if (!token)
        return ErpSimResponse::error(401, QStringLiteral("AUTH_INVALID"),
                                     QStringLiteral("The request carries no access token."));
    const AccessTokenCheck check = state_.checkAccessToken(*token);
    switch (check.result) {
    case AccessTokenCheck::Result::unknown:
        return ErpSimResponse::error(401, QStringLiteral("AUTH_INVALID"),
                                     QStringLiteral("The access token is not valid."));
    case AccessTokenCheck::Result::expired:
        return ErpSimResponse::error(401, QStringLiteral("AUTH_EXPIRED"),
                                     QStringLiteral("The access token has expired."));
    case AccessTokenCheck::Result::valid:
        break;
    }
    // Reached only with a valid token, so an expired one is reported as AUTH_EXPIRED whatever its
    // tenant headers say.
    if (!tenantHeadersMatch(request.headers, check.tenant))
        return ErpSimResponse::error(401, QStringLiteral("AUTH_INVALID"),
                                     QStringLiteral("The tenant headers do not match the device."));
    request.caller = ErpSimCaller{check.tokenId, check.tenant};
    return std::nullopt;
}

int ErpSimulator::recordArrival(const ErpSimRequest& request, const std::optional<ErpSimFault>& fault)
{
    ErpSimJournalEntry entry;
    entry.method = request.method;
    entry.path = request.path;
    entry.query = request.query.toString(QUrl::FullyEncoded);
    for (const auto& header : request.headers) {
        // The token itself stays out of the journal; only its presence and its id are kept.
        if (header.first.compare(authorizationHeader, Qt::CaseInsensitive) == 0) {
            entry.authorizationPresent = true;
        } else {
            entry.headers.append(header);
        }
    }
    // The result of the check is not looked at here, so this does not say whether the guard lets
    // the request pass.
    if (const auto token = bearerToken(request.headers)) entry.accessTokenId = state_.checkAccessToken(*token).tokenId;
    entry.body = request.body;
    if (fault) entry.fault = fault->kind;
    return journal_.record(std::move(entry));
}

// Written by hand rather than through a QHttpServerResponder: a delayed answer then needs nothing
// but the socket, which the QPointer tells us is still there.
void ErpSimulator::answer(int sequence, const QPointer<QTcpSocket>& socket, const ErpSimResponse& response)
{
    // The client may have left during a delay. The entry then counts as dropped but keeps the
    // status that would have been sent.
    if (socket.isNull() || socket->state() != QAbstractSocket::ConnectedState) {
        finish(sequence, ErpSimJournalEntry::Outcome::dropped, response.status);
        return;
    }
    socket->write(response.encode());
    finish(sequence, ErpSimJournalEntry::Outcome::answered, response.status);
}

void ErpSimulator::drop(int sequence, const QPointer<QTcpSocket>& socket, int status)
{
    // abort closes at once without flushing, so the client sees a broken connection, not an empty
    // answer.
    if (!socket.isNull()) socket->abort();
    finish(sequence, ErpSimJournalEntry::Outcome::dropped, status);
}

void ErpSimulator::finish(int sequence, ErpSimJournalEntry::Outcome outcome, int status)
{
    // The journal is updated before the signal, so a slot that reads it finds the finished entry.
    journal_.finish(sequence, outcome, status);
    if (const auto entry = journal_.entry(sequence)) emit requestFinished(*entry);
}

} // namespace valtora::erpsim
