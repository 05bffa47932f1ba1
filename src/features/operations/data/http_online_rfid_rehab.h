#pragma once

#include "core/api/erp_api_client.h"
#include "core/api/http_types.h"
#include "features/operations/domain/online_rfid_rehab.h"

#include <nlohmann/json.hpp>

namespace valtora {

// The ERP's rehabilitation of a tag over the shared ERP client (tenant headers, bearer token and
// one resend after a token refresh come from the client). Only the JSON boolean true counts as
// success, and the answer is checked strictly: the tag must come back usable and be the one asked.
class HttpOnlineRfidRehab final : public OnlineRfidRehab {
public:
    static inline const QString rehabPath = QStringLiteral("/api/rfid-rehab/rehab");

    explicit HttpOnlineRfidRehab(ErpApiClient client) : client_(std::move(client)) {}

    QCoro::Task<RfidMutationResult> rehab(QString authCode, QString tagId) override;

    // The result an answer body stands for when it came with a success status, or the failure it
    // raises; `requestedTagId` is the normalised tag id.
    static RfidMutationResult readAnswer(const nlohmann::ordered_json& body, int statusCode,
                                         const QString& requestedTagId);
    // The refusal of an answer whose "success" is not true, or of an HTTP failure with a response.
    [[noreturn]] static void reject(const nlohmann::ordered_json& body, int statusCode);

private:
    ErpApiClient client_;
};

} // namespace valtora
