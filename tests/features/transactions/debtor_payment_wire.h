#pragma once

// The debtor payment gateway over the real shared ERP client against erp-sim on loopback TLS, with
// one debtor in the ERP's store: Andile Nkosi (customer 12, D000012) owing 100.00 on two invoices
// (INVRB0000501 with 60.00 left of 100.00, INVRB0000502 with 40.00) and one invoice paid off
// (INVRB0000503), all of branch 3; and supervisor 4826 (Pieter Botha), who may authorise payments
// on account.

#include "features/transactions/data/http_debtor_payment_gateway.h"
#include "support/erp_sim_connection.h"

#include "erp-sim/erp_simulator.h"

#include <QString>

namespace valtora::test {

class DebtorPaymentWire : public ErpSimConnection {
public:
    static constexpr qint64 customerId = 12;
    static const QString transactionUuid;

    explicit DebtorPaymentWire(HttpTimeouts timeouts = {});

    HttpDebtorPaymentGateway gateway;

    // Books an invoice of the debtor in the ERP's store.
    void putInvoice(qint64 id, const QString& number, double total, double balance);
    // What the ERP's store holds now.
    double invoiceBalance(const QString& number);
    double customerBalance();
    // The invoice_payment rows of the invoice, as "<payment no> <pay type> <amount> <reference>".
    QStringList paymentRows(const QString& number);

    // 70.00 in cash and 30.00 by card (reference only in the card's evidence) against both unpaid
    // invoices, at terminal 1 in shift 7, authorised by 4826.
    static DebtorPaymentCommand command();
};

} // namespace valtora::test
