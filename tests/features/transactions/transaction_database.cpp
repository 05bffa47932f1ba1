/*
 * Builds the fixed data of one return in three matching forms: SQL rows for a seeded database,
 * domain objects for the request, and JSON for the posted answer. The forms meet only through
 * repeated values: line numbers J1 and J2, products 501 and 502, branch 10, terminal 2 and a total
 * of 150. The credit note variants start from the refund ones and change what differs. Nothing is
 * kept between calls, so a test may alter what it gets without affecting another.
 */
#include "transaction_database.h"

#include "support/decimal.h"

namespace valtora::test::returns {

namespace {

// Numbers come as text so that dec() reads them as exact decimals. The caller supplies all three
// totals and nothing checks them: bt plus vat must equal at, as in 86.96 + 13.04 = 100.
ReturnInvoiceLine line(qint64 id, const char* number, qint64 productId, const char* quantity, const char* at,
                       const char* bt, const char* vat)
{
    ReturnInvoiceLine result;
    result.lineId = id;
    result.originalInvoiceDetNo = QString::fromLatin1(number);
    result.productId = productId;
    result.quantity = dec(quantity);
    result.lineTotalAt = dec(at);
    result.lineTotalBt = dec(bt);
    result.vatAmount = dec(vat);
    // Derived from the line total including VAT: 100 / 2 gives 50 for J1, 50 / 1 gives 50 for J2.
    // The quantity must therefore not be zero.
    result.unitPrice = dec(at) / dec(quantity);
    result.cost = dec("20");
    result.vatId = 1;
    return result;
}

// Quantity and total are passed already signed, negative for goods coming back. The id is the same
// for each line, so rows are told apart by detNo and guid.
nlohmann::ordered_json detail(const QString& number, const char* guid, const char* detNo, const char* original,
                              qint64 productId, double quantity, double totalAt)
{
    return nlohmann::ordered_json{{"id", 9001},
                                  {"invoice_no", number.toStdString()},
                                  {"invoice_det_no", detNo},
                                  {"branch_id", 10},
                                  {"product_id", productId},
                                  {"quantity", quantity},
                                  {"total_at", totalAt},
                                  {"original_invoice_detail_no", original},
                                  {"guid_invoice_detail", guid},
                                  {"sync_version", 2}};
}

// The total is fixed at -150, which fits only details that add up to it. The transaction UUID is
// the one refundCommand() sends, which ties the posted document to its request.
nlohmann::ordered_json header(const QString& number, const char* type)
{
    return nlohmann::ordered_json{{"id", 7001},
                                  {"invoice_no", number.toStdString()},
                                  {"transaction_uuid", uuid},
                                  {"type", type},
                                  {"branch_id", 10},
                                  {"terminal", 2},
                                  {"customer_id", 0},
                                  {"original_invoice_no", originalInvoiceNo},
                                  {"total_at", -150.0},
                                  {"guid_invoice_header", "guid-h-" + number.toStdString()},
                                  {"sync_version", 3}};
}

} // namespace

// The UPDATEs change nothing unless branch 10 and terminal row 20 already exist, so this runs
// after the base seed. Shift, invoice and product values are written out as literals and must be
// changed together with the constants in the header.
const char* seedSql()
{
    return R"sql(
UPDATE branch SET branch_code = 'JHB' WHERE id = 10;
INSERT INTO shift (id, shift_no, branch_id, terminal_no, st_date) VALUES (31, 'SHIFT-JHB-2-0007', 10, 2, '2026-12-15T08:00:00');
UPDATE branch_terminal SET next_invoice = 1, use_debtor = 1, sync_version = 4 WHERE id = 20;
INSERT INTO invoice_header (invoice_no, type, branch_id, terminal, total_at, guid_invoice_header)
VALUES ('INVJHB2Z000041', 'INV', 10, 2, 150, 'guid-original');
INSERT INTO invoice_detail (invoice_no, invoice_det_no, branch_id, product_id, quantity, total_at, credit_note_ref_used,
                            guid_invoice_detail)
VALUES ('INVJHB2Z000041', 'J1', 10, 501, 2, 100, 0, 'guid-j1'),
       ('INVJHB2Z000041', 'J2', 10, 502, 1, 50, 0, 'guid-j2');
INSERT INTO stock (product_id, branch_id, on_hand, guid_stock) VALUES (501, 10, 5, 'guid-s1'), (502, 10, 8, 'guid-s2');
INSERT INTO pay_type (id, code, description, is_pos) VALUES (1, 'CA', 'Cash', 1);
)sql";
}

ReturnInvoice originalInvoice()
{
    ReturnInvoice invoice;
    invoice.invoiceId = 4100;
    invoice.originalInvoiceNo = QString::fromLatin1(originalInvoiceNo);
    invoice.invoiceType = QStringLiteral("INV");
    invoice.employeeId = 12;
    invoice.branchId = 10;
    // Line ids 11 and 12 are what refundCommand() selects, while J1 and J2 match the seeded
    // invoice_det_no values.
    invoice.lines = {line(11, "J1", firstProductId, "2", "100", "86.96", "13.04"),
                     line(12, "J2", secondProductId, "1", "50", "43.48", "6.52")};
    return invoice;
}

ReturnCommand refundCommand()
{
    ReturnCommand command;
    command.originalInvoiceId = 4100;
    command.selectedLineIds = {11, 12};
    command.disposition = ReturnDisposition::refund;
    command.terminal = TerminalRegistration{.id = 20, .branchId = 10, .terminalNo = 2};
    command.employee = LocalEmployee{.id = 12, .loginName = QStringLiteral("thandi")};
    command.shift.id = shiftId;
    command.shift.shiftNo = QString::fromLatin1(shiftNo);
    command.shift.branchId = 10;
    command.shift.terminalNo = 2;
    command.authorisationCode = QStringLiteral("4826");
    command.transactionUuid = QString::fromLatin1(uuid);
    LocalSalePayment cash;
    cash.payType = LocalPayType{.id = 1, .code = QStringLiteral("CA"), .description = QStringLiteral("Cash"), .isCash = true};
    // Equals the two selected lines together, 100 + 50; selecting fewer lines means lowering this
    // too.
    cash.amount = dec("150");
    command.refundPayment = cash;
    return command;
}

// Keeps the refund's lines, shift and transaction UUID, so the two commands count as different
// transactions only if a test changes one UUID.
ReturnCommand creditNoteCommand()
{
    ReturnCommand command = refundCommand();
    command.disposition = ReturnDisposition::creditNote;
    // The value goes back on a note, so no cash payment may remain in the command.
    command.refundPayment.reset();
    command.customerDetails = ReturnCustomerDetails{QStringLiteral("Sipho"), QStringLiteral("Khumalo"),
                                                    QStringLiteral("0825550199")};
    command.creditNoteNumber = QStringLiteral("8c1d2e3f-4a5b-4c6d-8e7f-901a2b3c4d5e");
    return command;
}

// Amounts are negative throughout: details of -100 and -50 match the header and the payment of
// -150. Only the header's GUID varies with the number; detail and payment GUIDs stay the same for
// any number.
nlohmann::ordered_json refundSnapshot(const QString& number)
{
    return nlohmann::ordered_json{
        {"header", header(number, "RFD")},
        {"details",
         nlohmann::ordered_json::array({detail(number, "guid-d1", "D1", "J1", firstProductId, -2, -100),
                                        detail(number, "guid-d2", "D2", "J2", secondProductId, -1, -50)})},
        {"payments", nlohmann::ordered_json::array({nlohmann::ordered_json{{"invoice_no", number.toStdString()},
                                                                           {"invoice_payment_no", "P1"},
                                                                           {"referrence", "Cash"},
                                                                           {"amount", -150},
                                                                           {"pay_type", "CA"},
                                                                           {"pay_type_id", 1},
                                                                           {"branch_id", 10},
                                                                           {"date", "2026-12-15T10:00:00"},
                                                                           {"curr_code_id", 7},
                                                                           {"guid_invoice_payment", "guid-p1"},
                                                                           {"sync_version", 1}}})},
        {"creditNote", nullptr}};
}

// Edits a fresh refund snapshot, so details and header total stay negative.
nlohmann::ordered_json creditNoteSnapshot(const QString& number)
{
    nlohmann::ordered_json snapshot = refundSnapshot(number);
    snapshot["header"]["type"] = "CNT";
    // An empty array rather than null, so the key still holds a list.
    snapshot["payments"] = nlohmann::ordered_json::array();
    // The note's amount is positive although the header total is -150, and the balance equals it
    // because nothing has been spent. Its number differs from the creditNoteNumber in
    // creditNoteCommand().
    snapshot["creditNote"] = nlohmann::ordered_json{{"cred_note_number", "CN-0099"},
                                                    {"invoice_no", number.toStdString()},
                                                    {"amount", 150},
                                                    {"balance", 150},
                                                    {"used", false},
                                                    {"branch_id", 10},
                                                    {"guid_credit_note", "guid-cn"},
                                                    {"sync_version", 1}};
    return snapshot;
}

// Pass the same number the snapshot was built with, as the two are not compared here. The total is
// given as positive 150 against the snapshot's -150, and id 7001 repeats the header's.
ReturnResult postedResult(const QString& number, nlohmann::ordered_json snapshot)
{
    ReturnResult result;
    result.invoiceId = 7001;
    result.invoiceNo = number;
    result.totalAt = dec("150");
    result.authoriserName = QStringLiteral("Pieter Botha");
    result.authoriserId = 7;
    result.postedSnapshot = std::move(snapshot);
    return result;
}

} // namespace valtora::test::returns
