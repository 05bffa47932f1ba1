#pragma once

#include "features/transactions/data/http_return_core.h"

#include <memory>

namespace valtora {

// The ERP side of a return against a debtor invoice ("DRS"): the twin of HttpOnlineReturnGateway
// on the same endpoints and reading rules. It keeps the invoice lines as the ERP signs them,
// returns a part of each selected line (the command's returnQuantity, or the whole line) with
// amounts in proportion, sends no payment, and requires the posted return to carry neither a
// payment nor a credit note. A post whose outcome cannot be read ends in
// DebtorReturnOutcomeUnknownException; a 408 or 499 answer is a refusal here.
class HttpOnlineDebtorReturnGateway final : public HttpReturnCore {
public:
    explicit HttpOnlineDebtorReturnGateway(std::shared_ptr<HttpClient> client);
};

} // namespace valtora
