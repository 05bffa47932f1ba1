#pragma once

#include "core/api/http_client.h"
#include "features/transactions/domain/return_types.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace valtora {

// The ERP side of a return against a debtor invoice ("DRS"): the twin of HttpOnlineReturnGateway
// on the same endpoints and reading rules. It keeps the invoice lines as the ERP signs them,
// returns a part of each selected line (the command's returnQuantity, or the whole line) with
// amounts in proportion, sends no payment, and requires the posted return to carry neither a
// payment nor a credit note. A post whose outcome cannot be read ends in
// DebtorReturnOutcomeUnknownException; a 408 or 499 answer is a refusal here.
class HttpOnlineDebtorReturnGateway {
public:
    explicit HttpOnlineDebtorReturnGateway(std::shared_ptr<HttpClient> client);

    QCoro::Task<std::optional<ReturnInvoice>> findReturnInvoice(QString invoiceNo);
    QCoro::Task<void> authoriseReturn(QString supervisorCode);
    QCoro::Task<ReturnResult> processReturn(ReturnCommand command, ReturnInvoice invoice);
    QCoro::Task<ReturnResult> loadPostedReturn(ReturnCommand command, ReturnResult result);

    struct Authoriser {
        qint64 employeeId = 0;
        QString name;
    };
    QCoro::Task<Authoriser> authorise(QString supervisorCode);

private:
    std::shared_ptr<HttpClient> client_;
};

} // namespace valtora
