#include "ibt_wire.h"

#include "core/api/erp_http_client.h"
#include "support/fixed_session_client.h"

#include "erp-sim/sync/sync_state.h"

#include <stdexcept>

namespace valtora::test {

namespace {

const QString refreshToken = QStringLiteral("rt-ibt-device-secret");

} // namespace

IbtWire::IbtWire(HttpTimeouts timeouts, const QUrl& baseUrl)
{
    if (!erp.listen(0)) throw std::runtime_error("erp-sim did not listen");
    erp.state().addDevice(
        refreshToken, erpsim::ErpSimTenant{QStringLiteral("tenant_db"), QStringLiteral("db.tenant.internal"), 5432});
    const auto issued = erp.state().issueAccessToken(refreshToken);
    if (!issued) throw std::runtime_error("erp-sim issued no access token");
    client_ = fixedSessionApiClient(
        baseUrl.isEmpty() ? erp.baseUrl() : baseUrl, issued->token,
        TenantDatabaseProfile{QStringLiteral("tenant_db"), QStringLiteral("db.tenant.internal"), 5432}, timeouts,
        {erp.caCertificate()});
    repository = std::make_unique<HttpOnlineIbtRepository>(
        ErpApiClient(client_), store, store,
        [this](const TerminalRegistration& terminal) { return store.loadSlipPrinter(terminal); });
    ibt().setDeviceBranch(AccessDatabase::branchId);
}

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

void IbtWire::answerNext(erpsim::Method method, const QString& path, const QByteArray& body, int status)
{
    erp.faults().push(method, path,
                      erpsim::ErpSimFault::respond(erpsim::ErpSimResponse{status, "application/json", body}));
}

int IbtWire::count(erpsim::Method method, const QString& path)
{
    return erp.journal().count(method, path);
}

int IbtWire::requests()
{
    return erp.journal().entries().size();
}

nlohmann::ordered_json IbtWire::lastBody(erpsim::Method method, const QString& path)
{
    const auto entries = erp.journal().entries(method, path);
    if (entries.isEmpty()) throw std::runtime_error("no request reached " + path.toStdString());
    return nlohmann::ordered_json::parse(entries.last().body.toStdString());
}

QString IbtWire::lastQuery(erpsim::Method method, const QString& path)
{
    const auto entries = erp.journal().entries(method, path);
    if (entries.isEmpty()) throw std::runtime_error("no request reached " + path.toStdString());
    return QUrlQuery(entries.last().query).toString(QUrl::FullyDecoded);
}

} // namespace valtora::test
