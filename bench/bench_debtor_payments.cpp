// A payment on account on a long-lived terminal: 800,000 invoice_payment rows (400,000 invoices of
// two tenders each; one invoice in ten a debtor sale of one of 1,000 debtors, paid off by a payment
// on account whose ERP rows keep the receipt in their metadata). Three steps of the payment are
// timed, each against a bare SELECT of one invoice_payment row by its primary key in the same run:
// - the readiness check of the paying debtor (requireDebtorPaymentReady);
// - the record of a new receipt (recordPostedPayment), a new payment number every time;
// - the refresh's check of the ERP's payment rows (verifyPayments) for a receipt of one invoice,
//   also for a receipt without a payment number, whose ERP number is first found through the
//   transaction UUID in the rows' metadata.
// The record's "recorded before?" look-up and the refresh's row check find their rows by payment
// number (and invoice number), which no index of invoice_payment covers, so both read the whole
// table; a bare scan of the table for one payment number is timed beside them to show that. The
// database is left as the terminal keeps it: the shipped indexes, no ANALYZE, SQLite's own page
// cache. All figures are in microseconds, so that the printed ratios compare like with like.

#include "bench_support.h"
#include "support/fixed_session_client.h"

#include "core/api/erp_http_client.h"
#include "core/database/operational/operational_database.h"
#include "core/database/sqlite.h"
#include "features/sync/application/sync_engine.h"
#include "features/sync/application/sync_engine_till_sync.h"
#include "features/sync/data/http_sync_api.h"
#include "features/sync/data/sqlite_sync_storage.h"
#include "features/transactions/data/http_debtor_payment_gateway.h"
#include "features/transactions/data/sqlite_debtor_payment_store.h"
#include "features/transactions/data/sqlite_local_transaction_repository.h"
#include "features/transactions/data/sync_debtor_payment_refresh.h"
#include "money/data/http_credit_note_service.h"
#include "support/doubles/fixed_clock.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

using namespace valtora;

namespace {

constexpr int invoices = 400'000; // two tenders each: 800,000 invoice_payment rows
constexpr int debtors = 1'000;
constexpr std::int64_t branchId = 10;
constexpr std::int64_t terminalRowId = 20;
constexpr int terminalNo = 2;
constexpr qint64 shiftId = 31;
constexpr const char* shiftNo = "SHIFT-JHB-2-0041";
constexpr qint64 payingDebtor = 301;
// The paying debtor's first invoice: one in ten invoices is a debtor sale, of debtor 1 + (i / 10) % 1000.
constexpr int paidInvoice = 10 * (payingDebtor - 1);

std::string invoiceNo(int i)
{
    char number[24];
    std::snprintf(number, sizeof number, "INVJHB2Z%07d", i);
    return number;
}

std::string erpPaymentNo(int i)
{
    char number[24];
    std::snprintf(number, sizeof number, "DPRB%07d", i / 10);
    return number;
}

Decimal dec(const char* text)
{
    return *Decimal::parse(text);
}

TerminalRegistration terminal()
{
    return TerminalRegistration{.id = terminalRowId, .branchId = branchId, .terminalNo = terminalNo, .useDebtor = true};
}

LocalShift openShift()
{
    LocalShift shift;
    shift.id = shiftId;
    shift.shiftNo = QString::fromLatin1(shiftNo);
    shift.branchId = branchId;
    shift.terminalNo = terminalNo;
    return shift;
}

// The paying debtor settles `amount` of the paid invoice in cash.
DebtorPaymentCommand commandFor(const char* amount)
{
    DebtorPaymentCommand command;
    command.customerId = payingDebtor;
    command.allocations = {
        DebtorAllocation{paidInvoice + 1, dec(amount), QString::fromStdString(invoiceNo(paidInvoice)), branchId}};
    command.terminal = terminal();
    command.shift = openShift();
    command.transactionUuid = QStringLiteral("6f1d2b3c-4a5e-4c3a-9e27-5d0c9a4e8b1f");
    command.currencyId = 3;
    command.rate = dec("1");
    return command;
}

DebtorPaymentReceipt receiptFor(const QString& paymentNumber, const char* amount, const QDateTime& postedAt)
{
    DebtorPaymentReceipt receipt;
    receipt.paymentNumber = paymentNumber;
    receipt.postedAt = postedAt;
    receipt.authoriser = QStringLiteral("Pieter Botha");
    receipt.createdBy = QStringLiteral("pos");
    receipt.terminalNo = terminalNo;
    receipt.shiftNo = QString::fromLatin1(shiftNo);
    receipt.companyName = QStringLiteral("Valtora Demo Retail (Pty) Ltd");
    receipt.companyAddress = QStringLiteral("44 Jan Smuts Avenue, Johannesburg, 2193");
    receipt.companyPhone = QStringLiteral("+27 11 555 0100");
    receipt.companyEmail = QStringLiteral("hello@valtora-demo.example");
    receipt.companyCrn = QStringLiteral("2019/123456/07");
    receipt.companyVatNo = QStringLiteral("4010203040");
    receipt.paymentBranchName = QStringLiteral("Rosebank");
    receipt.customerId = payingDebtor;
    receipt.customerNo = QStringLiteral("D000301");
    receipt.customerName = QStringLiteral("Thabo Nkosi");
    receipt.customerAddress = QStringLiteral("12 Oxford Road, Parktown, 2193");
    receipt.currencyCode = QStringLiteral("ZAR");
    receipt.totalPaid = dec(amount);
    receipt.remainingBalance = dec("0");
    DebtorPaymentReceiptLine line;
    line.payTypeId = 1;
    line.payType = QStringLiteral("CA");
    line.amount = dec(amount);
    line.currCodeId = 3;
    line.currencyCode = QStringLiteral("ZAR");
    line.currencyQuantity = dec(amount);
    line.rate = dec("1");
    DebtorPaymentReceiptAllocation allocation;
    allocation.invoiceHeaderId = paidInvoice + 1;
    allocation.invoiceNo = QString::fromStdString(invoiceNo(paidInvoice));
    allocation.invoiceDate = QDateTime(QDate(2026, 3, 2), QTime(10, 15));
    allocation.invoiceTotal = dec("230");
    allocation.balanceBefore = dec(amount);
    allocation.allocatedAmount = dec(amount);
    allocation.remainingBalance = dec("0");
    allocation.currencyQuantity = dec(amount);
    line.allocations = {allocation};
    receipt.payments = {line};
    return receipt;
}

struct Setup {
    QTemporaryDir folder;
    std::unique_ptr<OperationalDatabase> database;
    FixedClock clock{QDateTime(QDate(2026, 12, 16), QTime(9, 0), Qt::UTC)};
    std::unique_ptr<SqliteLocalTransactionRepository> repository;
    std::unique_ptr<SqliteSyncStorage> sync;
    std::unique_ptr<HttpSyncApi> api;
    std::unique_ptr<SyncEngine> engine;
    std::unique_ptr<SyncEngineTillSync> port;
    std::unique_ptr<HttpCreditNoteService> creditNotes;
    std::unique_ptr<HttpDebtorPaymentGateway> gateway;
    std::unique_ptr<SyncDebtorPaymentRefresh> refresh;
    long long checkedRowId = 0;

    Setup()
    {
        const QString path = folder.filePath(QStringLiteral("valtora_pos.sqlite3"));
        if (!QFile::copy(QStringLiteral(VALTORA_SCHEMA_ASSET_FILE), path)) throw std::runtime_error("no schema asset");
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        database = OperationalDatabaseFactory(path).open();
        auto& db = database->connection();
        db.exec("PRAGMA foreign_keys = OFF");
        db.exec(R"sql(
INSERT INTO company (id, company_name) VALUES (1, 'Valtora Retail');
INSERT INTO branch (id, branch_code, branch_name, company_id) VALUES (10, 'JHB', 'Main Street', 1);
INSERT INTO curr_code (id, code, description) VALUES (3, 'ZAR', 'Rand');
INSERT INTO pay_type (id, code, description) VALUES (1, 'CA', 'Cash'), (2, 'CC', 'Credit card');
INSERT INTO branch_terminal (id, branch_id, terminal_no, activated, current_shift, guid_branch_terminal, use_debtor)
VALUES (20, 10, 2, 1, 41, 'bt-20', 1);
INSERT INTO config (id, company_id, refresh_token, device_id, db_name, db_host, db_port, branch_id, terminal_no)
VALUES (1, 1, 'refresh', 'device', 'tenant', 'localhost', 5432, 10, 2);
INSERT INTO shift (id, shift_no, branch_id, terminal_no, st_date)
VALUES (31, 'SHIFT-JHB-2-0041', 10, 2, '2026-12-16T07:00:00');
)sql");
        // The receipt an ERP payment row keeps in its metadata once it took the mirror row over.
        nlohmann::ordered_json metadata = nlohmann::ordered_json::object();
        metadata["debtorReceiptMirror"] = false;
        metadata["debtorPaymentReceipt"] =
            receiptFor(QStringLiteral("DPRB0000000"), "230", QDateTime(QDate(2026, 3, 9), QTime(11, 0), Qt::UTC))
                .toJson();
        metadata["transactionUuid"] = "0b7e4a52-3f0c-4d8e-a1b2-9c8d7e6f5a4b";
        const std::string receiptMetadata = metadata.dump();
        // The checked payment's row carries the transaction UUID the refresh's command names.
        metadata["transactionUuid"] = commandFor("1").transactionUuid.toStdString();
        const std::string checkedMetadata = metadata.dump();

        db.immediateTransaction([&] {
            auto customer = db.prepare("INSERT INTO customer (id, guid_customer, customer_no, balance, sync_status) "
                                       "VALUES (?, ?, ?, 0, 'SYNCED')");
            for (int c = 1; c <= debtors; ++c) {
                char number[16];
                std::snprintf(number, sizeof number, "D%06d", c);
                customer.execute({c, "cust-" + std::to_string(c), std::string(number)});
            }
            auto header = db.prepare(
                "INSERT INTO invoice_header (id, invoice_no, type, customer_id, branch_id, terminal, date, total_at, "
                "balance, paid, guid_invoice_header, sync_status, updated_at, last_synced_at) "
                "VALUES (?, ?, ?, ?, 10, 2, ?, 230, ?, ?, ?, 'SYNCED', ?, ?)");
            auto line = db.prepare(
                "INSERT INTO invoice_detail (invoice_no, invoice_det_no, branch_id, product_id, quantity, total_at, "
                "guid_invoice_detail, sync_status) VALUES (?, ?, 10, ?, 1, 115, ?, 'SYNCED')");
            auto payment = db.prepare(
                "INSERT INTO invoice_payment (invoice_payment_no, referrence, amount, customer_id, invoice_no, "
                "pay_type, pay_type_id, shift_no, branch_id, terminal, date, curr_code_id, curr_qty, rate, "
                "guid_invoice_payment, debtor_payment, jparams, sync_status) "
                "VALUES (?, '', 115, ?, ?, ?, ?, ?, 10, 2, ?, 3, 115, 1, ?, ?, ?, 'SYNCED')");
            for (int i = 0; i < invoices; ++i) {
                const std::string number = invoiceNo(i);
                const bool debtorSale = i % 10 == 0;
                const long long customerId = debtorSale ? 1 + (i / 10) % debtors : 0;
                // Spread over the last three years, a few minutes apart.
                const std::string date = QDateTime(QDate(2024, 1, 2), QTime(8, 0), Qt::UTC)
                                             .addSecs(qint64(i) * 230)
                                             .toString(Qt::ISODateWithMs)
                                             .toStdString();
                // The paying debtor still owes its first invoice; every other invoice is paid off.
                const bool owing = i == paidInvoice;
                header.execute({i + 1, number, debtorSale ? "DRS" : "INV", customerId, date, owing ? 115 : 0,
                                owing ? 0 : 1, "h-" + std::to_string(i), date, date});
                const std::string shift = "SHIFT-JHB-2-" + std::to_string(i / 300);
                payment.execute({number + "-P1", customerId, number, "CA", 1, shift, date,
                                 "p-" + std::to_string(i) + "-1", 0, sqlite::Value()});
                if (owing) continue;
                if (debtorSale) {
                    for (int l = 1; l <= 2; ++l)
                        line.execute({number, number + "-" + std::to_string(l), 500 + l,
                                      "d-" + std::to_string(i) + "-" + std::to_string(l)});
                    payment.execute({erpPaymentNo(i), customerId, number, "CA", 1, shift, date,
                                     "p-" + std::to_string(i) + "-2", 1, receiptMetadata});
                } else {
                    payment.execute({number + "-P2", customerId, number, "CC", 2, shift, date,
                                     "p-" + std::to_string(i) + "-2", 0, sqlite::Value()});
                }
            }
            // The paid invoice's second tender: the ERP's row of the payment on account the refresh checks.
            const std::string number = invoiceNo(paidInvoice);
            for (int l = 1; l <= 2; ++l)
                line.execute({number, number + "-" + std::to_string(l), 500 + l,
                              "d-" + std::to_string(paidInvoice) + "-" + std::to_string(l)});
            payment.execute({erpPaymentNo(paidInvoice), payingDebtor, number, "CA", 1, "SHIFT-JHB-2-0", "2024-01-02",
                             "p-checked", 1, checkedMetadata});
            checkedRowId = db.query("SELECT last_insert_rowid()").front().at(0).integer();
        });
        if (db.query("SELECT COUNT(*) FROM invoice_payment").front().at(0).integer() != 2 * invoices)
            throw std::runtime_error("unexpected payment row count");
        // The record writes as the terminal does, with its references checked.
        db.exec("PRAGMA foreign_keys = ON");

        repository = std::make_unique<SqliteLocalTransactionRepository>(*database, clock);
        // The refresh's ERP side is never called here: only its row check runs.
        sync = std::make_unique<SqliteSyncStorage>(
            db, SyncRuntimeConfig::fromValues(QStringLiteral("https://erp.test/api")));
        std::shared_ptr<HttpClient> client = test::fixedSessionApiClient(
            QUrl(QStringLiteral("https://127.0.0.1:9")), QStringLiteral("unused"),
            TenantDatabaseProfile{QStringLiteral("tenant_db"), QStringLiteral("db.internal"), 5432});
        api = std::make_unique<HttpSyncApi>(SyncRuntimeConfig{}, ErpApiClient(client), [](const QString&) {});
        engine = std::make_unique<SyncEngine>(SyncEngineStores{sync->device(), sync->journal(), sync->uploadQueue(),
                                                               sync->inbound(), sync->customers(),
                                                               sync->terminalSetup(), sync->history()},
                                              *api, *api);
        creditNotes = std::make_unique<HttpCreditNoteService>(ErpApiClient(client));
        gateway = std::make_unique<HttpDebtorPaymentGateway>(ErpApiClient(client));
        port = std::make_unique<SyncEngineTillSync>(*engine, sync->device());
        refresh = repository->createDebtorPaymentRefresh(*port, *creditNotes, *gateway);

        const auto pages = db.query("SELECT page_count * page_size FROM pragma_page_count(), pragma_page_size()");
        std::fprintf(stderr, "database: %lld bytes\n", static_cast<long long>(pages.front().at(0).integer()));
        // Where the time goes: the plans SQLite chose for the look-ups by payment number.
        for (const char* sql :
             {"EXPLAIN QUERY PLAN SELECT customer_id FROM invoice_payment WHERE invoice_payment_no = ?1 AND "
              "debtor_payment = 1 AND ?2 IS NOT NULL",
              "EXPLAIN QUERY PLAN SELECT amount, sync_status, jparams FROM invoice_payment WHERE invoice_no = ?1 AND "
              "invoice_payment_no = ?2 AND deleted_at IS NULL",
              "EXPLAIN QUERY PLAN SELECT 1 FROM invoice_payment WHERE customer_id = ?1 AND sync_status <> 'SYNCED' "
              "AND ?2 IS NOT NULL LIMIT 1"}) {
            for (const auto& step : db.query(sql, {std::string("x"), std::string("y")}))
                std::fprintf(stderr, "plan: %s\n", step["detail"].toText().value_or("").c_str());
        }
    }
};

Setup& setup()
{
    static Setup instance;
    return instance;
}

void BM_RequireDebtorPaymentReady(benchmark::State& state)
{
    Setup& s = setup();
    for (auto _ : state)
        s.repository->requireDebtorPaymentReady(terminal(), openShift(), payingDebtor);
}

void BM_RecordPostedPayment(benchmark::State& state)
{
    Setup& s = setup();
    SqliteDebtorPaymentStore store(s.database->connection());
    const DebtorPaymentCommand command = commandFor("1");
    int recorded = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const DebtorPaymentReceipt receipt =
            receiptFor(QStringLiteral("DPBENCH%1").arg(++recorded), "1", QDateTime::currentDateTimeUtc());
        state.ResumeTiming();
        QCoro::waitFor(store.recordPostedPayment(command, receipt));
    }
}

void BM_VerifyPaymentRows(benchmark::State& state)
{
    Setup& s = setup();
    const DebtorPaymentCommand command = commandFor("230");
    const DebtorPaymentReceipt receipt = receiptFor(QString::fromStdString(erpPaymentNo(paidInvoice)), "115",
                                                    QDateTime(QDate(2024, 1, 2), QTime(8, 0), Qt::UTC));
    const QList<DebtorInvoiceBalance> balances{
        DebtorInvoiceBalance{QString::fromStdString(invoiceNo(paidInvoice)), branchId, payingDebtor, dec("0"), true}};
    for (auto _ : state)
        s.refresh->verifyPayments(command, receipt, balances);
}

// A receipt that came without a payment number: the refresh first finds the ERP's number through
// the transaction UUID in the rows' metadata.
void BM_VerifyPaymentRowsWithoutNumber(benchmark::State& state)
{
    Setup& s = setup();
    const DebtorPaymentCommand command = commandFor("230");
    DebtorPaymentReceipt receipt = receiptFor(QString(), "115", QDateTime(QDate(2024, 1, 2), QTime(8, 0), Qt::UTC));
    receipt.paymentNumber.reset();
    const QList<DebtorInvoiceBalance> balances{
        DebtorInvoiceBalance{QString::fromStdString(invoiceNo(paidInvoice)), branchId, payingDebtor, dec("0"), true}};
    for (auto _ : state)
        s.refresh->verifyPayments(command, receipt, balances);
}

// The floor of both look-ups by payment number: one pass over the table, finding one payment.
void BM_BareTableScan(benchmark::State& state)
{
    auto& db = setup().database->connection();
    for (auto _ : state) {
        const auto rows =
            db.query("SELECT id FROM invoice_payment WHERE invoice_payment_no = ?1", {erpPaymentNo(paidInvoice)});
        if (rows.size() != 1) state.SkipWithError("wrong number of rows");
        benchmark::DoNotOptimize(rows);
    }
}

// The row the refresh checks, by its primary key.
void BM_BareIndexedSelect(benchmark::State& state)
{
    Setup& s = setup();
    auto& db = s.database->connection();
    for (auto _ : state) {
        const auto rows =
            db.query("SELECT amount, sync_status, jparams FROM invoice_payment WHERE id = ?1", {s.checkedRowId});
        if (rows.size() != 1) state.SkipWithError("wrong number of rows");
        benchmark::DoNotOptimize(rows);
    }
}

} // namespace

BENCHMARK(BM_RequireDebtorPaymentReady)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_RecordPostedPayment)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_VerifyPaymentRows)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_VerifyPaymentRowsWithoutNumber)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_BareTableScan)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_BareIndexedSelect)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The readiness check runs six statements where the baseline runs one, and preparing the one
    // that reads every column of the terminal row costs a third to a half of it. The record and
    // the row check each read the whole payment table once, as their look-ups by payment number
    // stand, so they are held to the bare scan of that table; the record's commit comes on top. A
    // receipt without a payment number reads the table twice, the first time decoding metadata.
    return valtora::bench::runWithRatios(argc, argv,
                                         {{"BM_RequireDebtorPaymentReady", "BM_BareIndexedSelect", "<= 100"},
                                          {"BM_RecordPostedPayment", "BM_BareIndexedSelect", "<= 70000"},
                                          {"BM_VerifyPaymentRows", "BM_BareIndexedSelect", "<= 50000"},
                                          {"BM_RecordPostedPayment", "BM_BareTableScan", "<= 2"},
                                          {"BM_VerifyPaymentRows", "BM_BareTableScan", "<= 1.3"},
                                          {"BM_VerifyPaymentRowsWithoutNumber", "BM_BareTableScan", "<= 3"}});
}
