#pragma once

#include "core/api/erp_api_client.h"
#include "features/transactions/domain/debtor_payment_gateway.h"

#include <nlohmann/json.hpp>

namespace valtora {

// The ERP's debtor payment API through the shared ERP client, which adds the base URL, the tenant
// headers, the device's authorisation and the time-outs.
//
// Reads are lenient about how numbers and texts are written. The post is strict: the command is
// checked before anything is sent, the receipt must describe exactly the payment that was sent, and
// any doubt once the request has left is an unknown outcome, never a refusal, so that the payment
// is never sent twice. The post carries the command's transaction UUID in the "Idempotency-Key"
// header, so the ERP too can tell a payment it already holds.
class HttpDebtorPaymentGateway final : public DebtorPaymentGateway {
public:
    static const QString defaultCurrencyPath;
    static const QString customerSearchPath;
    static const QString payPath;
    static const QString invoiceByNumberPath;

    explicit HttpDebtorPaymentGateway(ErpApiClient client) : client_(std::move(client)) {}

    QCoro::Task<DebtorPaymentCurrency> loadDefaultCurrency() override;
    QCoro::Task<QList<LocalCustomer>> searchDebtors(QString query) override;
    QCoro::Task<QList<DebtorInvoiceSummary>> loadDebtorInvoices(qint64 customerId) override;
    QCoro::Task<QList<DebtorPaymentHistoryItem>> loadPaymentHistory(qint64 customerId) override;
    QCoro::Task<DebtorPaymentReceipt> loadReceipt(qint64 customerId, QString paymentNumber) override;
    QCoro::Task<void> authorise(QString supervisorCode) override;
    QCoro::Task<DebtorPaymentReceipt> postPayment(DebtorPaymentCommand command) override;
    QCoro::Task<DebtorInvoiceBalance> readInvoiceBalance(QString invoiceNo) override;

    // The command's checks before sending; InvalidDebtorPaymentException when one fails.
    static void checkCommand(const DebtorPaymentCommand& command);
    // The payment body, keys in the ERP's order.
    static nlohmann::ordered_json paymentBody(const DebtorPaymentCommand& command);
    // The checks of a posted receipt against the payment sent; DebtorPaymentFormatError when one fails.
    static void checkPostedReceipt(const DebtorPaymentReceipt& receipt, const DebtorPaymentCommand& command);

private:
    ErpApiClient client_;
};

} // namespace valtora
