#pragma once

// The ERP side of payments on account: the reads the debtor payments page needs, the supervisor
// check and the post. Every answer is checked before it is handed back.

#include "core/support/decimal.h"
#include "features/reprints/domain/debtor_payment_receipt.h"
#include "features/sales/domain/local_customer.h"
#include "features/transactions/domain/debtor_payment_command.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace valtora {

// The currency payments on account are taken in: the ERP's default.
struct DebtorPaymentCurrency {
    qint64 id = 0;
    QString code;
    Decimal exchangeRate;

    friend bool operator==(const DebtorPaymentCurrency&, const DebtorPaymentCurrency&) = default;
};

// One unpaid invoice of a debtor.
struct DebtorInvoiceSummary {
    qint64 invoiceHeaderId = 0;
    QString invoiceNo;
    QDateTime invoiceDate;
    Decimal balance;
    std::optional<qint64> branchId;

    friend bool operator==(const DebtorInvoiceSummary&, const DebtorInvoiceSummary&) = default;
};

// One earlier payment on a debtor's account.
struct DebtorPaymentHistoryItem {
    QString paymentNumber;
    QDateTime postedAt;
    Decimal totalPaid;
    QString payMethods;

    friend bool operator==(const DebtorPaymentHistoryItem&, const DebtorPaymentHistoryItem&) = default;
};

// One invoice's balance as the ERP holds it now.
struct DebtorInvoiceBalance {
    QString invoiceNo; // as the ERP spells it
    qint64 branchId = 0;
    qint64 customerId = 0;
    Decimal balance;
    bool paid = false;

    friend bool operator==(const DebtorInvoiceBalance&, const DebtorInvoiceBalance&) = default;
};

class DebtorPaymentGateway {
public:
    virtual ~DebtorPaymentGateway() = default;

    virtual QCoro::Task<DebtorPaymentCurrency> loadDefaultCurrency() = 0;
    // Debtors whose particulars hold the text; an empty text finds nobody without asking.
    virtual QCoro::Task<QList<LocalCustomer>> searchDebtors(QString query) = 0;
    virtual QCoro::Task<QList<DebtorInvoiceSummary>> loadDebtorInvoices(qint64 customerId) = 0;
    virtual QCoro::Task<QList<DebtorPaymentHistoryItem>> loadPaymentHistory(qint64 customerId) = 0;
    virtual QCoro::Task<DebtorPaymentReceipt> loadReceipt(qint64 customerId, QString paymentNumber) = 0;
    // Succeeds when the code authorises a debtor payment; throws otherwise.
    virtual QCoro::Task<void> authorise(QString supervisorCode) = 0;
    // Sends the payment once and answers the ERP's receipt of exactly that payment.
    virtual QCoro::Task<DebtorPaymentReceipt> postPayment(DebtorPaymentCommand command) = 0;
    virtual QCoro::Task<DebtorInvoiceBalance> readInvoiceBalance(QString invoiceNo) = 0;
};

} // namespace valtora
