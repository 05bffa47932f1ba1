#pragma once

// The online reprint source over the real shared ERP client against erp-sim on loopback TLS, with
// supervisor 4826 holding the reprint rights (7 and 8) and 7000 holding none of them.

#include "core/api/erp_api_client.h"
#include "features/reprints/data/http_reprints_gateway.h"
#include "support/doubles/fixed_clock.h"
#include "support/erp_sim_connection.h"

#include <QJsonObject>

#include <memory>

namespace valtora::test {

class ReprintsWire : public ErpSimConnection {
public:
    // `now` is the clock of the reprint window (local time).
    explicit ReprintsWire(const QDateTime& now);

    FixedClock clock;
    std::unique_ptr<ErpApiClient> api;
    std::unique_ptr<HttpReprintsGateway> gateway;

    using ErpSimConnection::answerNext;
    // A canned JSON answer for the next request to the path.
    void answerNext(erpsim::Method method, const QString& path, const QJsonObject& body, int status = 200);
};

} // namespace valtora::test
