// A payment on account posted through the debtor payment gateway reaches the terminal the way
// every ERP change does: the synchronisation engine's next invoice history download of the paid
// invoice brings its payment rows, under the receipt's payment number, and the settled balance.

#include "../sync/engine/engine_fixture.h"

#include "core/api/erp_http_client.h"
#include "erp-sim/payments/erp_sim_debtor_payments.h"
#include "erp-sim/transactions/returns_state.h"
#include "features/transactions/data/http_debtor_payment_gateway.h"
#include "support/await.h"
#include "support/decimal.h"
#include "support/erp_sim_connection.h"

#include <QLoggingCategory>
#include <QtTest>

#include <memory>

using namespace valtora;
using namespace valtora::erpsim;
using namespace valtora::test;

namespace {

// The ERP's customer row, the cached debtor, the sale and the payment command all use this id.
// They have to agree, or the payment would be for another debtor than the one who owes the sale.
constexpr std::int64_t debtorId = 301;
const std::string saleNo = "INV0302-000017";

// The gateway on a device session of its own against the engine's erp-sim.
std::unique_ptr<HttpDebtorPaymentGateway> paymentGateway(ErpSimulator& erp)
{
    const std::shared_ptr<HttpClient> client = deviceSessionClient(erp, QStringLiteral("rt-debtor-payments"));
    // The test's command carries the same 4826 as its authorisation code, so the two have to be
    // changed together.
    erp.returns().addSupervisor(QStringLiteral("4826"), ErpSimSupervisor{7, QStringLiteral("Pieter Botha"), {39}});
    return std::make_unique<HttpDebtorPaymentGateway>(ErpApiClient(client));
}

// A value that gives no number becomes -1. None of the expected amounts (100, 15 and 0) equals it,
// so a missing balance cannot pass for a settled one.
double amount(const sqlite::Value& value)
{
    return value.toDouble().value_or(-1);
}

} // namespace

class TestDebtorPaymentHistory : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("valtora_pos.api.warning=false")); }

    // The payment goes through the gateway alone and is not recorded on the terminal. The rows
    // checked at the end can therefore only have come from the refresh.
    void aPostedPaymentShowsInTheNextInvoiceHistory()
    {
        EngineFixture f;
        // A debtor owing 115.00 on a sale charged to the account, uploaded by the engine.
        f.wire.sync().putRow(QStringLiteral("customer"), QStringLiteral("cust-301"),
                             QJsonObject{{QStringLiteral("id"), qint64{debtorId}},
                                         {QStringLiteral("guid_customer"), QStringLiteral("cust-301")},
                                         {QStringLiteral("customer_no"), QStringLiteral("D000301")},
                                         {QStringLiteral("first_name"), QStringLiteral("Thabo")},
                                         {QStringLiteral("surname"), QStringLiteral("Nkosi")},
                                         {QStringLiteral("type"), QStringLiteral("DEBTOR")},
                                         {QStringLiteral("balance"), 115}});
        f.db.customer(debtorId, "cust-301", {{"balance", 115}});
        f.db.invoice(saleNo, "d1-h",
                     {{"type", "DRS"}, {"status", "UNPAID"}, {"customer_id", debtorId}, {"balance", 115}});
        // The line adds up to the sale's balance: 2 x 57.50 = 115.00.
        f.db.invoiceLine(saleNo, saleNo + "-1", "d1-l1", {{"quantity", 2}, {"price", 57.5}});
        // This has to come before the gateway is asked for unpaid invoices, because the ERP learns
        // of the sale only through this upload.
        await(f.sync().synchronize(f.identity, std::set<std::string>{}));
        f.wire.erp.debtorPayments().setTerminalNo(int(SyncStoreFixture::terminalNo));

        const auto gateway = paymentGateway(f.wire.erp);
        const QList<DebtorInvoiceSummary> unpaid = await(gateway->loadDebtorInvoices(debtorId));
        QCOMPARE(unpaid.size(), 1);
        QCOMPARE(unpaid.front().invoiceNo, QString::fromStdString(saleNo));
        QCOMPARE(unpaid.front().balance, dec("115"));

        DebtorPaymentCommand command;
        command.customerId = debtorId;
        // The header id comes from the ERP's own list, not from the cached sale. The whole balance
        // is allocated.
        command.allocations = {DebtorAllocation{unpaid.front().invoiceHeaderId, unpaid.front().balance,
                                                unpaid.front().invoiceNo, unpaid.front().branchId}};
        // The two tenders together cover the allocation exactly: 100 + 15 = 115. They should come
        // back as two payment rows.
        for (const auto& [id, code, paid] : {std::tuple{1, "CASH", "100"}, std::tuple{2, "CC", "15"}}) {
            LocalSalePayment tender;
            tender.payType = LocalPayType{.id = id, .code = QString::fromLatin1(code)};
            tender.amount = dec(paid);
            command.payments.append(tender);
        }
        command.terminal = TerminalRegistration{.id = SyncStoreFixture::terminalId,
                                                .branchId = SyncStoreFixture::branchId,
                                                .terminalNo = SyncStoreFixture::terminalNo};
        command.shift.shiftNo = QStringLiteral("S0302-0001");
        command.transactionUuid = QStringLiteral("6f1d2b3c-4a5e-4c3a-9e27-5d0c9a4e8b1f");
        command.authorisationCode = QStringLiteral("4826");
        command.paymentDate = QDateTime::currentDateTime();
        command.currencyId = 1;
        command.rate = dec("1");
        const DebtorPaymentReceipt receipt = await(gateway->postPayment(command));
        // The number is optional in a receipt. It is checked here because the row comparison below
        // dereferences it.
        QVERIFY(receipt.paymentNumber);

        // The refresh is limited to the paid sale and its debtor, the two records whose balances
        // the payment changes.
        await(f.sync().refreshAfterDebtorPayment(f.identity, {saleNo}, {debtorId}));

        // Sorting by amount puts the 100 in cash first and the 15 by card last, which the checks
        // on front and back rely on.
        const auto payments = f.db.query("SELECT invoice_payment_no, pay_type, amount FROM invoice_payment WHERE "
                                         "invoice_no = ? ORDER BY amount DESC",
                                         {saleNo});
        // A failed QCOMPARE leaves the test function, so front and back below are not reached with
        // an empty result.
        QCOMPARE(payments.size(), std::size_t(2));
        for (const auto& row : payments)
            QCOMPARE(text(row.at(0)), *receipt.paymentNumber);
        QCOMPARE(text(payments.front().at(1)), QStringLiteral("CASH"));
        QCOMPARE(amount(payments.front().at(2)), 100.0);
        QCOMPARE(amount(payments.back().at(2)), 15.0);
        // The sale is settled in full, 115 - 100 - 15 = 0, and is also flagged as paid.
        const auto header = f.db.one("SELECT balance, paid FROM invoice_header WHERE invoice_no = ?", {saleNo});
        QCOMPARE(amount(header["balance"]), 0.0);
        QCOMPARE(header["paid"].toInt64(), std::optional<std::int64_t>(1));
        QCOMPARE(amount(f.db.one("SELECT balance FROM customer WHERE id = ?", {debtorId})["balance"]), 0.0);
    }
};

// The test runs on a QCoreApplication, so it needs no display. The moc file is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestDebtorPaymentHistory)
#include "tst_debtor_payment_history.moc"
