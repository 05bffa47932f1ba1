#include "till/data/erp_supervisor_authoriser.h"

#include <nlohmann/json.hpp>

namespace valtora {

const QString ErpSupervisorAuthoriser::path = QStringLiteral("/api/sales/validate-authorizer");

QCoro::Task<HttpResponse> ErpSupervisorAuthoriser::ask(QString code, int posFunction,
                                                       std::optional<std::chrono::milliseconds> receiveTimeout) const
{
    HttpRequest request = HttpRequest::post(
        path,
        nlohmann::ordered_json{{"authCode", (code + QLatin1Char(',') + QString::number(posFunction)).toStdString()}});
    request.receiveTimeout = receiveTimeout;
    co_return co_await client_.send(std::move(request));
}

} // namespace valtora
