/*
 * Turns the index of a return into matching data for each stage of it: the original invoice line
 * in SQLite, the invoice and command for the till, and the result posted for it. The small number,
 * UUID and quantity helpers feed several builders, so the values of one index agree wherever they
 * appear. The ids that seed() inserts are repeated as literals in command(), originalInvoice() and
 * posted(), so changing one means changing the others. seed() has to run before the rest, because
 * the original lines name its branch and product.
 */
#include "crash_return_plan.h"

namespace valtora::test::returncrash {

namespace {

// Pads to at least six digits and never cuts: 42 gives ORIG-000042, 1234567 keeps all seven
// digits.
QString originalNumber(qint64 index)
{
    return QStringLiteral("ORIG-%1").arg(index, 6, 10, QLatin1Char('0'));
}

// The seeded row, the invoice line and the posted detail all take their line number from here,
// which ties a return to its original line.
QString lineNumber(qint64 index)
{
    return QStringLiteral("L-%1").arg(index, 6, 10, QLatin1Char('0'));
}

} // namespace

void seed(sqlite::Connection& db)
{
    // Terminal 20, branch 10 and shift 31 with its number must stay equal to what command() puts
    // into each return.
    db.exec(R"sql(
INSERT INTO company (id, company_name) VALUES (1, 'Valtora Retail');
INSERT INTO curr_code (id, code, description) VALUES (7, 'ZAR', 'Rand');
INSERT INTO branch (id, branch_code, branch_name, company_id, vat_branch) VALUES (10, 'JHB', 'Rosebank', 1, 1);
INSERT INTO branch_terminal (id, branch_id, terminal_no, activated, curr_code_id, guid_branch_terminal, next_invoice)
VALUES (20, 10, 2, 1, 7, 'bt-20', 1);
INSERT INTO config (id, company_id, refresh_token, device_id, db_name, db_host, db_port, branch_id, terminal_no)
VALUES (1, 1, 'refresh', 'device', 'tenant', 'localhost', 5432, 10, 2);
INSERT INTO shift (id, shift_no, branch_id, terminal_no, st_date) VALUES (31, 'SHIFT-JHB-2-0007', 10, 2, '2026-12-15T08:00:00');
INSERT INTO stock (product_id, branch_id, on_hand, guid_stock) VALUES (601, 10, 0, 'guid-stock-601');
)sql");
    // Covers the indexes 0 to 1999; later batches continue from there.
    addOriginals(db, 0);
}

// Writes the indexes from `from` up to, but not including, `from` + originalsPerBatch. Passing the
// result of originalsIn() continues the numbering without a gap or a repeat.
void addOriginals(sqlite::Connection& db, qint64 from)
{
    // One transaction for the batch, so a kill part-way leaves none of it and the count stays a
    // valid next `from`.
    db.immediateTransaction([&] {
        auto insert = db.prepare(
            "INSERT INTO invoice_detail (invoice_no, invoice_det_no, branch_id, product_id, quantity, total_at, "
            "credit_note_ref_used, guid_invoice_detail) VALUES (?1, ?2, 10, 601, ?3, ?4, 0, ?5)");
        for (qint64 index = from; index < from + originalsPerBatch; ++index) {
            // For index 4 the quantity is 4 % 3 + 1 = 2 and the total 20, as originalInvoice()
            // states them too.
            const long long quantity = returnedQuantity(index);
            insert.execute({originalNumber(index).toStdString(), lineNumber(index).toStdString(), quantity,
                            quantity * 10, "orig-" + std::to_string(index)});
        }
    });
}

// Counts by the "orig-" guid prefix, because recorded returns may add lines to the same table;
// posted() gives those a "d-" guid.
qint64 originalsIn(sqlite::Connection& db)
{
    // count(*) yields one row even for an empty table, so front() has a row to read.
    return db.query("SELECT count(*) FROM invoice_detail WHERE guid_invoice_detail LIKE 'orig-%'")
        .front()
        .at(0)
        .integer();
}

// The index fills the last group of twelve digits, so each return has its own UUID and a repeat of
// the same index has the same one.
QString transactionUuid(qint64 index)
{
    return QStringLiteral("00000000-0000-4000-8000-%1").arg(index, 12, 10, QLatin1Char('0'));
}

// Cycles through 1, 2, 3 for indexes from 0 upwards, so three returns in a row make 6 units. A
// negative index would break the range.
qint64 returnedQuantity(qint64 index)
{
    return index % 3 + 1;
}

// Ids are the index plus one, so index 0 gets id 1. command() selects the line and the invoice by
// these same ids.
ReturnInvoice originalInvoice(qint64 index)
{
    ReturnInvoiceLine line;
    line.lineId = index + 1;
    line.originalInvoiceDetNo = lineNumber(index);
    line.productId = productId;
    line.quantity = Decimal::fromInt(returnedQuantity(index));
    line.lineTotalAt = Decimal::fromInt(returnedQuantity(index) * 10);
    line.unitPrice = Decimal::fromInt(10);
    ReturnInvoice invoice;
    invoice.invoiceId = index + 1;
    invoice.originalInvoiceNo = originalNumber(index);
    invoice.invoiceType = QStringLiteral("INV");
    invoice.employeeId = 12;
    invoice.branchId = 10;
    invoice.lines = {line};
    return invoice;
}

ReturnCommand command(qint64 index)
{
    ReturnCommand command;
    command.originalInvoiceId = index + 1;
    command.selectedLineIds = {index + 1};
    command.disposition = ReturnDisposition::refund;
    command.terminal = TerminalRegistration{.id = 20, .branchId = 10, .terminalNo = 2};
    command.employee = LocalEmployee{.id = 12, .loginName = QStringLiteral("thandi")};
    command.shift.id = 31;
    command.shift.shiftNo = QStringLiteral("SHIFT-JHB-2-0007");
    command.shift.branchId = 10;
    command.shift.terminalNo = 2;
    command.transactionUuid = transactionUuid(index);
    return command;
}

// The caller supplies the return's number; the rest follows from the index.
ReturnResult posted(qint64 index, const QString& number)
{
    const std::string no = number.toStdString();
    const std::string key = std::to_string(index);
    const long long quantity = returnedQuantity(index);
    ReturnResult result;
    result.invoiceNo = number;
    // Positive here, while the snapshot carries the same sum negated: index 4 gives 20 here and
    // -20 in the header, the detail and the payment.
    result.totalAt = Decimal::fromInt(quantity * 10);
    // array() keeps details and payments JSON arrays although each holds one object; nested braces
    // alone leave that to the library's deduction.
    result.postedSnapshot = nlohmann::ordered_json{
        {"header",
         {{"invoice_no", no},
          {"transaction_uuid", transactionUuid(index).toStdString()},
          {"type", "RFD"},
          {"branch_id", 10},
          {"terminal", 2},
          {"original_invoice_no", originalNumber(index).toStdString()},
          {"total_at", -quantity * 10},
          {"guid_invoice_header", "h-" + key},
          {"sync_version", 1}}},
        {"details", nlohmann::ordered_json::array({{{"invoice_no", no},
                                                    {"invoice_det_no", "D-" + key},
                                                    {"branch_id", 10},
                                                    {"product_id", productId},
                                                    {"quantity", -quantity},
                                                    {"total_at", -quantity * 10},
                                                    {"original_invoice_detail_no", lineNumber(index).toStdString()},
                                                    {"guid_invoice_detail", "d-" + key},
                                                    {"sync_version", 1}}})},
        {"payments", nlohmann::ordered_json::array({{{"invoice_no", no},
                                                     {"invoice_payment_no", "P-" + key},
                                                     {"referrence", "Cash"},
                                                     {"amount", -quantity * 10},
                                                     {"pay_type", "CA"},
                                                     {"branch_id", 10},
                                                     {"date", "2026-12-15T10:00:00"},
                                                     {"curr_code_id", 7},
                                                     {"guid_invoice_payment", "p-" + key},
                                                     {"sync_version", 1}}})},
        {"creditNote", nullptr}};
    return result;
}

} // namespace valtora::test::returncrash
