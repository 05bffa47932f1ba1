#pragma once

#include "core/api/http_client.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <chrono>
#include <optional>

namespace valtora {

// The ERP's supervisor check, which the online actions ask instead of the operational database:
// one POST of "authCode", the code and the POS function number joined by ",". The ERP answers in
// the shape of the area that asks, so each caller reads the answer by its own rules and turns a
// refusal into its own failure.
class ErpSupervisorAuthoriser {
public:
    static const QString path;

    explicit ErpSupervisorAuthoriser(HttpClient& client) : client_(client) {}

    // Asks whether `code` authorises `posFunction`. The code goes as the caller checked it (trimmed,
    // and without a ","); a transport failure or an answer outside 2xx passes on as HttpFailure.
    QCoro::Task<HttpResponse> ask(QString code, int posFunction,
                                  std::optional<std::chrono::milliseconds> receiveTimeout = std::nullopt) const;

private:
    HttpClient& client_;
};

} // namespace valtora
