// erp-sim as one ERP, over real sockets: a sale the terminal uploads through its synchronisation
// engine is returned online through the return gateways, and the next invoice history download
// brings the return and its effect on the original invoice into the terminal's database (the
// balance a debtor still owes, the lines a refund used).

#include "../../features/sync/engine/engine_fixture.h"

#include "core/api/erp_http_client.h"
#include "erp-sim/shift/shift_state.h"
#include "erp-sim/store/erp_sim_invoices.h"
#include "erp-sim/store/erp_sim_store.h"
#include "erp-sim/transactions/returns_state.h"
#include "features/transactions/data/http_online_debtor_return_gateway.h"
#include "features/transactions/data/http_online_return_gateway.h"
#include "support/await.h"
#include "support/decimal.h"
#include "support/fixed_session_client.h"

#include <QLoggingCategory>
#include <QMutexLocker>
#include <QtTest>

#include <memory>

using namespace valtora;
using namespace valtora::erpsim;
using namespace valtora::test;

namespace {

constexpr std::int64_t debtorId = 301;
const std::string saleNo = "INV0302-000017";
const QString returnNo = QStringLiteral("INV0302-000018");

// A return gateway on its own device session against the engine's erp-sim.
template <typename Gateway> std::unique_ptr<Gateway> returnGateway(ErpSimulator& erp)
{
    const QString refresh = QStringLiteral("rt-one-store");
    const ErpSimTenant tenant{QStringLiteral("tenant_db"), QStringLiteral("db.tenant"), 5432};
    erp.state().addDevice(refresh, tenant);
    const auto issued = erp.state().issueAccessToken(refresh);
    erp.returns().addSupervisor(QStringLiteral("4826"), ErpSimSupervisor{7, QStringLiteral("Pieter Botha"), {5}});
    return std::make_unique<Gateway>(
        fixedSessionApiClient(erp.baseUrl(), issued->token,
                              TenantDatabaseProfile{tenant.databaseName, tenant.databaseHost, tenant.databasePort}, {},
                              {erp.caCertificate()}));
}

// The debtor (owing 115.00 on the ERP and on the terminal) and the sale charged to the account:
// two of a line at 57.50 each, nothing tendered, uploaded by the engine.
void uploadDebtorSale(EngineFixture& f)
{
    f.wire.sync().putRow(QStringLiteral("customer"), QStringLiteral("cust-301"),
                         QJsonObject{{QStringLiteral("id"), qint64{debtorId}},
                                     {QStringLiteral("guid_customer"), QStringLiteral("cust-301")},
                                     {QStringLiteral("customer_no"), QStringLiteral("D000301")},
                                     {QStringLiteral("first_name"), QStringLiteral("Thabo")},
                                     {QStringLiteral("surname"), QStringLiteral("Nkosi")},
                                     {QStringLiteral("type"), QStringLiteral("DEBTOR")},
                                     {QStringLiteral("balance"), 115}});
    f.db.customer(debtorId, "cust-301", {{"balance", 115}});
    f.db.invoice(saleNo, "d1-h", {{"type", "DRS"}, {"status", "UNPAID"}, {"customer_id", debtorId}, {"balance", 115}});
    f.db.invoiceLine(saleNo, saleNo + "-1", "d1-l1", {{"quantity", 2}, {"price", 57.5}});
    await(f.sync().synchronize(f.identity, std::set<std::string>{}));
}

ReturnCommand returnOf(const ReturnInvoice& invoice, const char* quantity)
{
    ReturnCommand command;
    command.originalInvoiceId = invoice.invoiceId;
    command.selectedLineIds = {invoice.lines.front().lineId};
    command.disposition = quantity ? ReturnDisposition::debtorReturn : ReturnDisposition::refund;
    command.terminal = TerminalRegistration{.id = SyncStoreFixture::terminalId,
                                            .branchId = SyncStoreFixture::branchId,
                                            .terminalNo = SyncStoreFixture::terminalNo};
    command.shift.shiftNo = QStringLiteral("S0302-0001");
    command.authorisationCode = QStringLiteral("4826");
    command.transactionUuid = QStringLiteral("5d0c9a4e-8b1f-4c3a-9e27-6f1d2b3c4a5e");
    command.returnInvoiceNo = returnNo;
    if (quantity) command.returnQuantity = dec(quantity);
    return command;
}

double amount(const sqlite::Value& value)
{
    return value.toDouble().value_or(-1);
}

} // namespace

class TestErpSimOneStore : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("valtora_pos.api.warning=false")); }

    // Returning one of the two leaves 57.50 owing, on the ERP and, after the invoice history and
    // the debtor's snapshot, on the terminal.
    void anUploadedDebtorSaleReturnedOnlineShowsInTheInvoiceHistory()
    {
        EngineFixture f;
        uploadDebtorSale(f);
        QCOMPARE(q(f.db.status("invoice_header", "d1-h")), QStringLiteral("SYNCED"));

        // The ERP booked the upload where every area reads it.
        {
            QMutexLocker lock(&f.wire.erp.store().mutex);
            const auto booked = findInvoice(f.wire.erp.store().tables, QString::fromStdString(saleNo));
            QVERIFY2(booked, "the uploaded sale is not in the ERP's invoices");
            QCOMPARE(booked->header.payload.value(QStringLiteral("balance")).toDouble(), 115.0);
            QCOMPARE(booked->lines.size(), 1);
        }

        const auto gateway = returnGateway<HttpOnlineDebtorReturnGateway>(f.wire.erp);
        const auto invoice = await(gateway->findReturnInvoice(QString::fromStdString(saleNo)));
        QVERIFY2(invoice, "the return lookup does not find the uploaded sale");
        QCOMPARE(invoice->customerId, debtorId);
        QCOMPARE(invoice->lines.size(), 1);
        const ReturnResult posted = await(gateway->processReturn(returnOf(*invoice, "1"), *invoice));
        QCOMPARE(posted.invoiceNo, returnNo);
        QCOMPARE(posted.totalAt, dec("57.50"));

        await(f.sync().refreshAfterDebtorPayment(f.identity, {saleNo, returnNo.toStdString()}, {debtorId}));

        const auto original =
            f.db.one("SELECT balance, paid, sync_status FROM invoice_header WHERE invoice_no = ?", {saleNo});
        QCOMPARE(amount(original["balance"]), 57.5);
        QCOMPARE(original["paid"].toInt64(), std::optional<std::int64_t>(0));
        QCOMPARE(text(original["sync_status"]), QStringLiteral("SYNCED"));
        const auto header = f.db.one("SELECT type, original_invoice_no, total_at, customer_id, sync_status "
                                     "FROM invoice_header WHERE invoice_no = ?",
                                     {returnNo.toStdString()});
        QCOMPARE(text(header["original_invoice_no"]), QString::fromStdString(saleNo));
        QCOMPARE(amount(header["total_at"]), -57.5);
        QCOMPARE(header["customer_id"].toInt64(), std::optional<std::int64_t>(debtorId));
        QCOMPARE(text(header["sync_status"]), QStringLiteral("SYNCED"));
        const auto line =
            f.db.one("SELECT original_invoice_detail_no, quantity FROM invoice_detail WHERE invoice_no = ?",
                     {returnNo.toStdString()});
        QCOMPARE(text(line["original_invoice_detail_no"]), QString::fromStdString(saleNo + "-1"));
        QCOMPARE(amount(line["quantity"]), -1.0);
        // The debtor owes what the invoice does.
        QCOMPARE(amount(f.db.one("SELECT balance FROM customer WHERE id = ?", {debtorId})["balance"]), 57.5);
    }

    // A second return of the same line takes the rest: the invoice is settled, never below zero.
    void theRestOfTheLineReturnedSettlesTheInvoice()
    {
        EngineFixture f;
        uploadDebtorSale(f);
        const auto gateway = returnGateway<HttpOnlineDebtorReturnGateway>(f.wire.erp);

        auto invoice = await(gateway->findReturnInvoice(QString::fromStdString(saleNo)));
        QVERIFY(invoice);
        await(gateway->processReturn(returnOf(*invoice, "1"), *invoice));
        invoice = await(gateway->findReturnInvoice(QString::fromStdString(saleNo)));
        QVERIFY(invoice);
        ReturnCommand second = returnOf(*invoice, "1");
        second.transactionUuid = QStringLiteral("0b7e2c1d-4f3a-4e5b-8c6d-7e8f9a0b1c2d");
        second.returnInvoiceNo = QStringLiteral("INV0302-000019");
        await(gateway->processReturn(second, *invoice));

        await(f.sync().refreshAfterDebtorPayment(f.identity, {saleNo}));
        const auto original = f.db.one("SELECT balance, paid FROM invoice_header WHERE invoice_no = ?", {saleNo});
        QCOMPARE(amount(original["balance"]), 0.0);
        QCOMPARE(original["paid"].toInt64(), std::optional<std::int64_t>(1));
    }

    // A cash sale returned in full with a cash refund: the ERP marks the line used, so the invoice
    // history brings the line back used and the refund with the return, and the line is no longer
    // offered for a return.
    // The ERP closes a shift from what the terminal uploaded for it: an uploaded cash sale and its
    // cash tender are the close's figures (the close slip read 0.00 when uploaded sales were not
    // booked where the close reads them).
    void theShiftCloseCountsTheSalesUploadedForTheShift()
    {
        EngineFixture f;
        f.db.invoice(saleNo, "c1-h");
        f.db.invoiceLine(saleNo, saleNo + "-1", "c1-l1");
        f.db.invoicePayment(saleNo, saleNo + "-P1", "c1-p1", {{"pay_type", "CA"}});
        await(f.sync().synchronize(f.identity, std::set<std::string>{}));
        QCOMPARE(text(f.db.one("SELECT sync_status FROM invoice_header WHERE invoice_no = ?", {saleNo})["sync_status"]),
                 QStringLiteral("SYNCED"));

        const QJsonObject summary = f.wire.erp.shifts()
                                        .close(QJsonObject{{QStringLiteral("shiftNo"), QStringLiteral("S0302-0001")},
                                                           {QStringLiteral("actualCash"), 115}})
                                        .value(QStringLiteral("summary"))
                                        .toObject();
        QCOMPARE(summary.value(QStringLiteral("sales")).toDouble(), 115.0);
        QCOMPARE(summary.value(QStringLiteral("cash")).toDouble(), 115.0);
        QCOMPARE(summary.value(QStringLiteral("invoiceCount")).toInt(), 1);
        QCOMPARE(summary.value(QStringLiteral("difference")).toDouble(), 0.0);
    }

    void aReturnedLineOfAnUploadedCashSaleIsUsed()
    {
        EngineFixture f;
        f.wire.sync().putRow(QStringLiteral("product"), QStringLiteral("p-501"),
                             QJsonObject{{QStringLiteral("id"), 501},
                                         {QStringLiteral("guid_product"), QStringLiteral("p-501")},
                                         {QStringLiteral("ean"), QStringLiteral("6001234500017")},
                                         {QStringLiteral("description"), QStringLiteral("Canvas Sneaker 42")}});
        f.db.sale(saleNo, "c1");
        await(f.sync().synchronize(f.identity, std::set<std::string>{}));
        QCOMPARE(text(f.db.one("SELECT sync_status FROM invoice_header WHERE invoice_no = ?", {saleNo})["sync_status"]),
                 QStringLiteral("SYNCED"));
        const auto gateway = returnGateway<HttpOnlineReturnGateway>(f.wire.erp);

        const auto invoice = await(gateway->findReturnInvoice(QString::fromStdString(saleNo)));
        QVERIFY2(invoice, "the return lookup does not find the uploaded sale");
        // The terminal uploaded the line by product id: the ERP names the product and its code.
        QCOMPARE(invoice->lines.front().description, QStringLiteral("Canvas Sneaker 42"));
        QCOMPARE(invoice->lines.front().ean, QStringLiteral("6001234500017"));
        ReturnCommand command = returnOf(*invoice, nullptr);
        LocalSalePayment cash;
        cash.payType =
            LocalPayType{.id = 1, .code = QStringLiteral("CA"), .description = QStringLiteral("Cash"), .isCash = true};
        cash.amount = dec("115");
        command.refundPayment = cash;
        await(gateway->processReturn(command, *invoice));

        await(f.sync().refreshAfterDebtorPayment(f.identity, {saleNo, returnNo.toStdString()}));
        const auto used = f.db.one("SELECT credit_note_ref_used FROM invoice_detail WHERE invoice_no = ?", {saleNo});
        QCOMPARE(used["credit_note_ref_used"].toInt64(), std::optional<std::int64_t>(1));
        const auto refund =
            f.db.one("SELECT pay_type, amount FROM invoice_payment WHERE invoice_no = ?", {returnNo.toStdString()});
        QCOMPARE(text(refund["pay_type"]), QStringLiteral("CA"));
        const auto again = await(gateway->findReturnInvoice(QString::fromStdString(saleNo)));
        QVERIFY(again);
        QVERIFY2(again->lines.isEmpty(), "a returned line is offered for a return again");
    }
};

QTEST_GUILESS_MAIN(TestErpSimOneStore)
#include "tst_erp_sim_one_store.moc"
