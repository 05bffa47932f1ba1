#pragma once

// The transfer client over the real shared ERP client against erp-sim on loopback TLS
// (ErpSimConnection), with the transfer copies on a real operational database (the TerminalDatabase
// terminal: branch 10).

#include "ibt_fixtures.h"

#include "features/ibt/data/http_online_ibt_repository.h"
#include "features/ibt/data/sqlite_local_ibt_repository.h"
#include "support/doubles/fixed_clock.h"
#include "support/erp_sim_connection.h"

#include "erp-sim/ibt/ibt_state.h"

#include <QUrl>

#include <memory>

namespace valtora::test {

class IbtWire : public ErpSimConnection {
public:
    // `baseUrl` replaces erp-sim's address (a server that never answers, for one).
    explicit IbtWire(HttpTimeouts timeouts = {}, const QUrl& baseUrl = {});

    TerminalDatabase db;
    FixedClock clock{QDateTime(QDate(2026, 3, 1), QTime(8, 0), Qt::UTC)};
    SqliteLocalIbtRepository store{db.database(), clock};
    std::unique_ptr<HttpOnlineIbtRepository> repository;

    erpsim::ErpSimIbt& ibt() { return erp.ibt(); }
    // The shared ERP client the repository talks through.
    ErpApiClient erpClient() const { return ErpApiClient(client); }
    // A product row of the ERP's catalogue, stocked everywhere unless told otherwise.
    void putProduct(qint64 id, const QString& ean, const QString& intEan = {}, bool inventory = true);
    void putTag(qint64 id, const QString& tagId, qint64 productId, qint64 branchId);
};

} // namespace valtora::test
