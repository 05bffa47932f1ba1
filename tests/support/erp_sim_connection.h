#pragma once

// erp-sim on loopback TLS, on a port the system picks, and the real shared ERP client of one
// device whose session never changes: erp-sim issues the access token once, and the client sends
// it with the tenant's headers and trusts erp-sim's CA. What the tests script and read back on the
// wire goes through the helpers below; each area's state through `erp` itself.

#include "core/api/http_client.h"

#include "erp-sim/erp_simulator.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <memory>

namespace valtora::test {

class ErpSimConnection {
public:
    // `baseUrl` replaces erp-sim's address for the client (a server that never answers, for one).
    explicit ErpSimConnection(HttpTimeouts timeouts = {}, const QUrl& baseUrl = {});

    erpsim::ErpSimulator erp;
    std::shared_ptr<HttpClient> client;

    // The access token the client sends; never expected in a log.
    const QString& accessToken() const { return accessToken_; }

    // A canned answer for the next request to the path.
    void answerNext(erpsim::Method method, const QString& path, const QByteArray& body, int status = 200);
    // The next request to the path finds its connection closed without an answer.
    void dropNext(erpsim::Method method, const QString& path);

    // Requests that reached erp-sim: to the path, and in all.
    int count(erpsim::Method method, const QString& path);
    int requests();
    // The last request to the path as erp-sim saw it, its body parsed with the key order kept, and
    // its query decoded; each throws when no request reached the path.
    erpsim::ErpSimJournalEntry last(erpsim::Method method, const QString& path);
    nlohmann::ordered_json lastBody(erpsim::Method method, const QString& path);
    QString lastQuery(erpsim::Method method, const QString& path);

private:
    QString accessToken_;
};

// The real shared ERP client of one more device on an erp-sim that already runs (an engine
// fixture's, say): erp-sim issues the device's access token under `refreshToken` once, and the
// client sends it with the tenant's headers and trusts erp-sim's CA.
std::shared_ptr<HttpClient> deviceSessionClient(erpsim::ErpSimulator& erp, const QString& refreshToken,
                                                HttpTimeouts timeouts = {});

} // namespace valtora::test
