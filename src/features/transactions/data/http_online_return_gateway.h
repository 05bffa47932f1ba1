#pragma once

#include "features/transactions/data/http_return_core.h"

#include <QString>

#include <memory>

namespace valtora {

// The ERP side of a normal return over the shared ERP client: finds an "INV" invoice for
// returning, checks a supervisor code for POS function 5, posts the return as a refund ("RFD") or
// a credit note ("CNT") under the number the terminal reserved, and downloads the posted return to
// check it. It keeps no state. Failures: OnlineReturnUnavailableException (no answer),
// OnlineReturnRejectedException (a refusal or a failed data check) and, once the post has started,
// OnlineReturnOutcomeUnknownException.
class HttpOnlineReturnGateway final : public HttpReturnCore {
public:
    explicit HttpOnlineReturnGateway(std::shared_ptr<HttpClient> client);

    // The reference a refund tender is posted with.
    static QString paymentReference(const LocalSalePayment& payment);
};

} // namespace valtora
