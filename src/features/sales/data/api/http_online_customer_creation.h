#pragma once

#include "core/api/erp_api_client.h"
#include "features/sales/domain/local_customer_draft.h"
#include "features/sales/domain/online_customer_creation.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <nlohmann/json.hpp>

namespace valtora {

// Creates a customer in the ERP: POST "/api/native-pos/customers" through the shared ERP client.
// The request id is the customer's identity to be: the ERP answers it back as the new customer's
// guid, and sending the same id again cannot create a second customer.
class HttpOnlineCustomerCreation {
public:
    explicit HttpOnlineCustomerCreation(ErpApiClient client) : client_(std::move(client)) {}

    // InvalidCheckoutException for a malformed request id or draft (nothing is sent);
    // OnlineCustomerCreationException unavailable (no answer), rejected (an error status, or
    // success false) or invalidResponse (an answer that does not confirm this request).
    QCoro::Task<CreatedCustomerIdentity> create(LocalCustomerDraft draft, QString requestId);

    // The request body, keys in the ERP's order, every text trimmed.
    static nlohmann::ordered_json requestBody(const LocalCustomerDraft& draft, const QString& requestId);
    // Reads the ERP's answer to the request id; throws as create does.
    static CreatedCustomerIdentity readAnswer(const nlohmann::ordered_json& body, const QString& requestId);

private:
    ErpApiClient client_;
};

} // namespace valtora
