#include "erp_sim_areas.h"

#include "erp_sim_routes.h"
#include "erp_simulator.h"
#include "ibt/ibt_endpoints.h"
#include "sync/sync_endpoints.h"

namespace valtora::erpsim {

ErpSimAreas::ErpSimAreas(ErpSimulator& simulator, std::function<QDateTime()> now)
    : store_(now),
      sync_(store_),
      ibt_(sync_),
      sales_(sync_),
      shifts_(sync_, now),
      returns_(store_, sales_),
      reprints_(shifts_),
      reports_(store_),
      // A rehabilitated tag moves to the branch of the device seen last (none yet: it stays where it is).
      rfidRehab_(sync_, [this] {
          const auto device = sync_.devices().latestDevice();
          return device ? device->identity.branchId : qint64{0};
      }),
      laybys_(store_),
      debtorPayments_(store_, returns_, reprints_, sales_)
{
    addSyncEndpoints(simulator, sync_);
    addIbtEndpoints(simulator, ibt_);
    addSalesEndpoints(simulator, sales_);
    addShiftEndpoints(simulator, shifts_);
    addReturnEndpoints(simulator, returns_);
    addReprintEndpoints(simulator, reprints_);
    addReportEndpoints(simulator, reports_);
    addRfidRehabEndpoints(simulator, rfidRehab_);
    addLaybyEndpoints(simulator, laybys_);
    // The final invoice of a paid-off lay-by is printed through the reprints' invoice jobs.
    reprints_.setOtherInvoiceJobs([this](const QJsonObject& body) -> std::optional<std::pair<int, QJsonObject>> {
        const auto answer = laybys_.finalInvoiceJobs(body);
        if (!answer) return std::nullopt;
        return std::pair{answer->status, answer->body};
    });
    addDebtorPaymentEndpoints(simulator, debtorPayments_, reprints_);
    addSupervisorCheck(simulator);
}

// The ERP has one supervisor check for every POS function. Returns know their supervisors by
// employee (the answer names who authorised), transfers by code alone: a code either side knows for
// the function is accepted; otherwise it is refused with 403.
void ErpSimAreas::addSupervisorCheck(ErpSimulator& simulator)
{
    simulator.route(
        Method::Post, routes::validateAuthorizer, Access::deviceSession, [this](const ErpSimRequest& request) {
            const auto body = request.jsonObject();
            if (!body) return ErpSimResponse::error(400, QString(), QStringLiteral("The body is not a JSON object."));
            ErpSimReturnsAnswer answer = returns_.validateAuthoriser(*body);
            if (answer.status == 200) {
                answer.body.insert(QStringLiteral("status"), QStringLiteral("OK"));
                return ErpSimResponse::json(200, answer.body);
            }
            const QJsonObject transfer = ibt_.validateAuthorizer(*body);
            if (transfer.value(QStringLiteral("success")).toBool()) return ErpSimResponse::json(200, transfer);
            return ErpSimResponse::json(answer.status, answer.body);
        });
}

} // namespace valtora::erpsim
