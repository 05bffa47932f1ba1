/*
 * Joins the transfer repository to the simulated ERP and gives tests a way to fill the simulator's
 * catalogue. The rows go into erp-sim only, not into the local database, so a test that needs a
 * local copy must insert it itself.
 */
#include "ibt_wire.h"

#include "erp-sim/sync/sync_state.h"

#include <QJsonObject>

namespace valtora::test {

IbtWire::IbtWire(HttpTimeouts timeouts, const QUrl& baseUrl) : ErpSimConnection(timeouts, baseUrl)
{
    // The store is passed twice, and the callback keeps a pointer to this object. The repository
    // is the last member declared, so it is destroyed before the store, clock and database it
    // works with.
    repository = std::make_unique<HttpOnlineIbtRepository>(
        ErpApiClient(client), store, store,
        [this](const TerminalRegistration& terminal) { return store.loadSlipPrinter(terminal); });
    // The simulated device has to sit in the terminal's own branch, or the repository refuses with
    // destinationNotAllowed.
    ibt().setDeviceBranch(TerminalDatabase::branchId);
}

// The cost is sent as text and the price as a number, so both forms get read.
void IbtWire::putProduct(qint64 id, const QString& ean, const QString& intEan, bool inventory)
{
    erp.sync().putRow(QStringLiteral("product"), QStringLiteral("product-%1").arg(id),
                      QJsonObject{{QStringLiteral("id"), id},
                                  {QStringLiteral("ean"), ean},
                                  {QStringLiteral("int_ean"), intEan},
                                  {QStringLiteral("description"), QStringLiteral("Product %1").arg(id)},
                                  {QStringLiteral("last_cost"), QStringLiteral("52.00")},
                                  {QStringLiteral("price"), 100},
                                  {QStringLiteral("vat_perc"), 15},
                                  {QStringLiteral("vat_id"), 1},
                                  {QStringLiteral("decqty"), 0},
                                  {QStringLiteral("inventory"), inventory ? 1 : 0}});
}

void IbtWire::putTag(qint64 id, const QString& tagId, qint64 productId, qint64 branchId)
{
    erp.sync().putRow(QStringLiteral("rfid_tag"), QStringLiteral("tag-%1").arg(id),
                      QJsonObject{{QStringLiteral("id"), id},
                                  {QStringLiteral("tag_id"), tagId},
                                  {QStringLiteral("product_id"), productId},
                                  {QStringLiteral("branch_id"), branchId},
                                  {QStringLiteral("enabled"), 1},
                                  {QStringLiteral("disabled"), 0}});
}

} // namespace valtora::test
