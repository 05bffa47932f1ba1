// The sales engine on a terminal-sized file: 1,000,000 products and 1,000,000 RFID tags at an RFID
// branch. Three comparisons:
// - resolveScan of a product barcode (the terminal's configuration, the product projection, the
//   saleability checks and the product's free tags) against a bare indexed SELECT of the product,
//   and for information the same scan at a branch without RFID;
// - barcode suggestions for a three-character fragment (reported, no baseline);
// - posting a 20-line invoice with two tenders (every check, the pricing, the numbering and the
//   writes in one transaction) against the same row writes (header, lines, tenders, sold tags and
//   counters) done bare with prepared statements in one transaction.
// The fixture is built once and kept while the schema asset's fingerprint stays the same; each run
// works on a fresh copy of it, since posting sells tags.

#include "bench_sales_catalogue.h"
#include "bench_support.h"

#include "core/database/operational/operational_database.h"
#include "core/database/sqlite.h"
#include "features/sales/data/sqlite_local_sales_repository.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>

#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

using namespace valtora;
using valtora::bench::benchFolder;
using valtora::bench::eanOf;
using valtora::bench::priceOf;
using valtora::bench::removeDatabase;
using valtora::bench::tagOf;

namespace {

constexpr int productCount = 1'000'000;
constexpr int linesPerInvoice = 20;
// Bumped whenever the fixture's content changes, so that a cached file of another layout is rebuilt.
const char* const fixtureLayout = "sales-fixture-1";

QString ensureFixture()
{
    return bench::ensureSalesCatalogue(
        {QStringLiteral("sales-1m.sqlite3"), fixtureLayout, "sales", productCount, true});
}

// The repository's tasks never suspend on this connection; this runs one to its end and answers
// its result, rethrowing its failure.
template <typename T> QCoro::Task<> collect(QCoro::Task<T> task, std::optional<T>& result, std::exception_ptr& failure)
{
    try {
        result.emplace(co_await std::move(task));
    } catch (...) {
        failure = std::current_exception();
    }
}

template <typename T> T complete(QCoro::Task<T> task)
{
    std::optional<T> result;
    std::exception_ptr failure;
    auto driver = collect(std::move(task), result, failure);
    if (failure) std::rethrow_exception(failure);
    if (!result) throw std::logic_error("the task suspended");
    return std::move(*result);
}

// One working copy of the fixture per run, opened as the terminal opens it.
struct Setup {
    QString path;
    std::unique_ptr<OperationalDatabase> database;
    std::unique_ptr<SqliteLocalSalesRepository> repository;
    TerminalRegistration registration{.id = 20,
                                      .branchId = 10,
                                      .branchName = QStringLiteral("Main Street"),
                                      .terminalNo = 2,
                                      .useDebtor = false,
                                      .useLayBuy = false,
                                      .useRefund = false};
    int nextPostedProduct = 1;     // posting sells products from here on
    int nextBareProduct = 500'001; // the bare writes use the upper half

    Setup()
    {
        const QString fixture = ensureFixture();
        path = QDir(benchFolder()).filePath(QStringLiteral("sales-1m-run.sqlite3"));
        removeDatabase(path);
        if (!QFile::copy(fixture, path)) throw std::runtime_error("could not copy the fixture");
        database = OperationalDatabaseFactory(path).open();
        repository = std::make_unique<SqliteLocalSalesRepository>(*database);
    }

    ~Setup()
    {
        repository.reset();
        database->close();
        removeDatabase(path);
    }
};

Setup& setup()
{
    static Setup instance;
    return instance;
}

int scanKey(std::int64_t i)
{
    return static_cast<int>(1 + (i * 7919) % productCount);
}

void BM_ResolveScan(benchmark::State& state)
{
    Setup& s = setup();
    std::int64_t i = 0;
    for (auto _ : state) {
        const LocalScanResult result =
            complete(s.repository->resolveScan(QString::fromStdString(eanOf(scanKey(i++))), s.registration));
        benchmark::DoNotOptimize(result.product.id);
    }
}

// The same scan at a branch without RFID: no list of free tags to read.
void BM_ResolveScanWithoutRfid(benchmark::State& state)
{
    Setup& s = setup();
    s.database->connection().exec("UPDATE branch SET use_rfid = 0 WHERE id = 10");
    std::int64_t i = 0;
    for (auto _ : state) {
        const LocalScanResult result =
            complete(s.repository->resolveScan(QString::fromStdString(eanOf(scanKey(i++))), s.registration));
        benchmark::DoNotOptimize(result.product.id);
    }
    s.database->connection().exec("UPDATE branch SET use_rfid = 1 WHERE id = 10");
}

void BM_BareProductSelect(benchmark::State& state)
{
    Setup& s = setup();
    auto select = s.database->connection().prepare("SELECT * FROM product WHERE ean = ?");
    std::int64_t i = 0;
    for (auto _ : state) {
        select.reset();
        select.bind(1, eanOf(scanKey(i++)));
        while (select.step())
            benchmark::DoNotOptimize(select.column(0));
    }
}

void BM_BarcodeSuggestions(benchmark::State& state)
{
    Setup& s = setup();
    for (auto _ : state) {
        const auto products = complete(s.repository->searchBarcodes(QStringLiteral("123"), s.registration));
        benchmark::DoNotOptimize(products.size());
    }
}

LocalCheckoutCommand invoiceOf(const Setup& s, int firstProduct)
{
    LocalCheckoutCommand command;
    command.kind = LocalTransactionKind::invoice;
    command.transactionUuid = QStringLiteral("bench-%1").arg(firstProduct);
    command.registration = s.registration;
    command.employee =
        LocalEmployee{.id = 1, .loginName = QStringLiteral("cara"), .displayName = QStringLiteral("Cara")};
    command.shift.id = 5;
    command.shift.shiftNo = QStringLiteral("SFTMAIN2Z-000001");
    command.shift.branchId = 10;
    command.shift.terminalNo = 2;
    int total = 0;
    for (int product = firstProduct; product < firstProduct + linesPerInvoice; ++product) {
        LocalSaleLine line;
        line.product.id = product;
        line.quantity = Decimal::fromInt(1);
        line.unitPrice = Decimal::fromInt(priceOf(product));
        line.rfidTag = LocalRfidTag{.id = product,
                                    .tagId = QString::fromStdString(tagOf(product)),
                                    .productId = product,
                                    .ean = QString::fromStdString(eanOf(product)),
                                    .boeRef = std::nullopt,
                                    .boeLine = std::nullopt};
        command.lines.append(line);
        total += priceOf(product);
    }
    LocalSalePayment card;
    card.payType = LocalPayType{
        .id = 2, .code = QStringLiteral("CC"), .description = QStringLiteral("Credit card"), .isCash = false};
    card.amount = Decimal::fromInt(100);
    card.cardCaptureMode = CardCaptureMode::terminal;
    card.cardEvidence = CardPaymentEvidence{};
    card.cardEvidence->transactionId = command.transactionUuid;
    card.cardEvidence->isoResponseCode = QStringLiteral("00");
    card.cardEvidence->authorizationCode = QStringLiteral("A1");
    card.cardEvidence->maskedPan = QStringLiteral("****4242");
    LocalSalePayment cash;
    cash.payType =
        LocalPayType{.id = 1, .code = QStringLiteral("CA"), .description = QStringLiteral("Cash"), .isCash = true};
    cash.amount = Decimal::fromInt(total - 100);
    command.payments = {card, cash};
    return command;
}

void BM_PostInvoice(benchmark::State& state)
{
    Setup& s = setup();
    for (auto _ : state) {
        state.PauseTiming(); // the cart is the controller's, not posting's
        const LocalCheckoutCommand command = invoiceOf(s, s.nextPostedProduct);
        s.nextPostedProduct += linesPerInvoice;
        state.ResumeTiming();
        const LocalPostedTransaction posted = complete(s.repository->post(command));
        benchmark::DoNotOptimize(posted.number);
    }
}

// The same writes as a posting of invoiceOf(): one header, 20 lines, two tender rows, 20 sold tags
// and the counters, with values ready-made and statements prepared once.
void BM_BareInvoiceWrites(benchmark::State& state)
{
    Setup& s = setup();
    sqlite::Connection& db = s.database->connection();
    auto header = db.prepare(R"sql(
INSERT INTO invoice_header (shift_no, invoice_no, date, total_bt, customer_id, vat, total_at, terminal, paid, balance,
  discount, profit, lines, total_cost, first_name, surname, email, cell, branch_id, type, status, void, employee_id,
  "change", guid_invoice_header, transaction_uuid, created_at, created_by, updated_at, updated_by, authoriser,
  sync_status, sync_version, last_modified_source)
VALUES ('SFTMAIN2Z-000001', ?1, ?2, ?3, 0, ?4, ?5, 2, 1, 0, 0, ?6, 20, ?7, '', '', '', '', 10, 'INV', 'I', 0, 1, 0,
  ?8, ?9, ?2, 'cara', ?2, 'cara', '', 'PENDING', 1, 'TERMINAL'))sql");
    auto detail = db.prepare(R"sql(
INSERT INTO invoice_detail (shift_no, invoice_no, date, total_bt, vat, total_at, discount, profit, total_cost,
  authoriser, quantity, cost, price, description, product_id, line, invoice_det_no, serial_no, void, branch_id, terminal,
  guid_invoice_detail, vat_id, rfidtag_id, boeref, boe_line, created_at, created_by, updated_at, updated_by,
  sync_status, sync_version, last_modified_source)
VALUES ('SFTMAIN2Z-000001', ?1, ?2, ?3, ?4, ?5, 0, ?6, ?7, NULL, 1, ?7, ?5, ?8, ?9, ?10, ?11, ?12, 0, 10, 2, ?13, 1,
  ?9, NULL, 0, ?2, 'cara', ?2, 'cara', 'PENDING', 1, 'TERMINAL'))sql");
    auto payment = db.prepare(R"sql(
INSERT INTO invoice_payment (invoice_payment_no, referrence, amount, customer_id, invoice_no, pay_type, shift_no,
  branch_id, terminal, date, curr_code_id, curr_qty, rate, guid_invoice_payment, pay_type_id, verified, lbpayment,
  debtor_payment, created_at, created_by, updated_at, updated_by, sync_status, sync_version, last_modified_source)
VALUES (?1, ?2, ?3, 0, ?4, ?5, 'SFTMAIN2Z-000001', 10, 2, ?6, 7, ?3, 1, ?7, ?8, 0, 0, 0, ?6, 'cara', ?6, 'cara',
  'PENDING', 1, 'TERMINAL'))sql");
    auto tag = db.prepare(R"sql(
UPDATE rfid_tag SET enabled = 0, disabled = 1, disabled_reason = 'SOLD', date_disabled = ?1, sold_date = ?1,
  client_id = 0, updated_at = ?1, updated_by = 'cara', sync_status = 'PENDING', sync_version = sync_version + 1,
  last_modified_source = 'TERMINAL', sync_error = NULL WHERE id = ?2)sql");
    auto counters = db.prepare(R"sql(
UPDATE branch_terminal SET next_invoice = next_invoice + 1, next_payment = next_payment + 2, updated_at = ?1,
  updated_by = 'cara', sync_status = 'PENDING', sync_version = sync_version + 1, last_modified_source = 'TERMINAL',
  sync_error = NULL WHERE id = 20)sql");
    const std::string date = "2024-03-05T14:30:15.123";
    for (auto _ : state) {
        const int first = s.nextBareProduct;
        s.nextBareProduct += linesPerInvoice;
        const int invoice = first / linesPerInvoice;
        const std::string number = "INVBARE2Z" + std::to_string(invoice);
        int total = 0;
        for (int p = first; p < first + linesPerInvoice; ++p)
            total += priceOf(p);
        db.immediateTransaction([&] {
            header.execute({number, date, total / 1.15, total - total / 1.15, total, total / 2.0, total / 2.0,
                            "guid-" + number, "uuid-" + number});
            for (int line = 0; line < linesPerInvoice; ++line) {
                const int p = first + line;
                detail.execute({number, date, priceOf(p) / 1.15, priceOf(p) - priceOf(p) / 1.15, priceOf(p),
                                priceOf(p) / 2.0, priceOf(p) / 2.0, "Product " + std::to_string(p), p, line + 1,
                                number + "-" + std::to_string(line + 1), tagOf(p),
                                "guid-" + number + "-" + std::to_string(line + 1)});
                tag.execute({date, p});
            }
            payment.execute(
                {"PAYBARE2Z-" + std::to_string(2 * invoice), "bench", 100, number, "CC", date, "guid-p1-" + number, 2});
            payment.execute({"PAYBARE2Z-" + std::to_string(2 * invoice + 1), "Cash", total - 100, number, "CA", date,
                             "guid-p2-" + number, 1});
            counters.execute({date});
        });
    }
}

BENCHMARK(BM_ResolveScan)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_ResolveScanWithoutRfid)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_BareProductSelect)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_BarcodeSuggestions)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PostInvoice)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_BareInvoiceWrites)->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace

int main(int argc, char** argv)
{
    return bench::runWithRatios(argc, argv,
                                {{"BM_ResolveScan", "BM_BareProductSelect", "<= 3"},
                                 {"BM_ResolveScanWithoutRfid", "BM_BareProductSelect", "none: for information"},
                                 {"BM_PostInvoice", "BM_BareInvoiceWrites", "<= 2"}});
}
