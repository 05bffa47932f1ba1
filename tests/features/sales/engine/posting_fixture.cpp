/*
 * Fills a database with a fixed set of shop data and builds the domain objects that go with it. A
 * test seeds first, then takes a command(), adds lines and payments from the builders, and posts
 * it. The builders never touch the database: their ids, codes and amounts repeat the seeded ones
 * by hand, so a change on one side needs the same change on the other. The seeds build on each
 * other too, since seed() updates a terminal row that must already be there.
 */
#include "posting_fixture.h"

#include "support/terminal_database.h"

#include <string>

namespace valtora::test::posting {

void seed(sqlite::Connection& db)
{
    db.exec("PRAGMA foreign_keys = OFF");
    // The terminal is updated, not inserted: without row 20 the statement changes nothing and
    // reports no error. The rows differ on purpose-relevant points: employee 2 holds functions 31
    // and 44, employee 4 just 31, and employee 3 has no auth_code; the cheese alone has a
    // price_l1; tag 1 alone carries a boe_ref. The debtor's balance of 850.1 lies 149.90 below the
    // limit of 1000. Known sync_status and sync_version values give tests a starting point to
    // compare with.
    db.exec(R"sql(
UPDATE branch_terminal SET next_invoice = 41, next_payment = 7, next_quotation = 3, use_lay_buy = 1, use_debtor = 1,
       sync_status = 'SYNCED', sync_version = 4 WHERE id = 20;
INSERT INTO vat (id, code, percentage) VALUES (1, 'STD', 15), (2, 'ZERO', 0);
INSERT INTO pos_function (id, description) VALUES (31, 'Discount'), (44, 'Quotation');
INSERT INTO employee (id, login_name, first_name, surname, auth_code, discount, enabled, branch_id) VALUES
  (1, 'cara', 'Cara', 'Cashier', 'C100', 0, 1, 10),
  (2, 'sam', 'Sam', 'Super', 'S100', 20, 1, 10),
  (3, 'anna', 'Anna', 'Seller', NULL, 5, 1, 10),
  (4, 'tom', 'Tom', 'Two', 'T100', 50, 1, 10);
INSERT INTO user_function (id, employee_id, pos_function_id, permission) VALUES
  (1, 2, 31, 1), (2, 2, 44, 1), (3, 4, 31, 1);
INSERT INTO shift (id, shift_no, branch_id, terminal_no, employee_id, st_date, guid_shift)
VALUES (5, 'SFTMAIN2Z-000001', 10, 2, 1, '2024-03-05T08:00:00.000', 'shift-5');
INSERT INTO pay_type (id, code, description, cash_payment, is_pos) VALUES
  (1, 'CA', 'Cash', 1, 1), (2, 'CC', 'Credit card', 0, 1), (3, 'CN', 'Credit note', 0, 1);
INSERT INTO product (id, ean, description, price, price_l1, last_cost, vat_id, weighted, decqty, manual_pricing,
                     inventory) VALUES
  (1, '600', 'Apples 1kg', 12.5, NULL, 7.25, 1, 0, 0, 0, 1),
  (2, '700', 'Cheese by weight', 89.99, 95, 50, 1, 1, 0, 0, 1),
  (3, '800', 'Jacket', 100, NULL, 40, 1, 0, 0, 0, 1),
  (4, '900', 'Gift card', 0, NULL, 0, 1, 0, 0, 1, 0);
INSERT INTO rfid_tag (id, tag_id, ean, product_id, branch_id, enabled, disabled, boe_ref, boe_line, guid_rfidtag,
                      sync_status, sync_version) VALUES
  (1, 'E28011700000020A00000001', '800', 3, 10, 1, 0, 'BOE77', '3', 'tag-1', 'SYNCED', 2),
  (2, 'E28011700000020A00000002', '800', 3, 10, 1, 0, NULL, NULL, 'tag-2', 'SYNCED', 2),
  (3, 'E28011700000020A00000003', '800', 3, 10, 1, 0, NULL, NULL, 'tag-3', 'SYNCED', 2);
INSERT INTO customer (id, customer_no, first_name, surname, company, email, cell, type, discount, without_vat,
                      cash_only, balance, credit_limit, guid_customer, sync_status, sync_version) VALUES
  (500, 'D500', 'Maria', 'Lopez', NULL, 'maria@example.com', '0821234567', 'DEBTOR', 0, 0, 0, 850.1, 1000,
   'cust-500', 'SYNCED', 3),
  (501, 'C501', 'John', 'Smith', NULL, 'john@example.com', '0831234567', 'CASH', 10, 0, 0, 0, 0, 'cust-501',
   'SYNCED', 1);
)sql");
    // Switching enforcement on does not check rows that are already stored; it applies to the
    // writes that follow.
    db.exec("PRAGMA foreign_keys = ON");
}

void seedStandalone(sqlite::Connection& db)
{
    // The order matters, because seed() updates the terminal row that this call puts in.
    TerminalDatabase::seed(db, SeededBranch::main);
    seed(db);
}

void seedManyTags(sqlite::Connection& db, int count)
{
    // One transaction around the loop: otherwise SQLite would commit after each insert, which is
    // slow for large counts.
    db.immediateTransaction([&] {
        auto insert = db.prepare("INSERT INTO rfid_tag (id, tag_id, ean, product_id, branch_id, enabled, disabled, "
                                 "guid_rfidtag) VALUES (?, ?, '800', 3, 10, 1, 0, ?)");
        for (int i = 0; i < count; ++i) {
            // Starts well clear of the seeded tags 1 to 3. A second call on the same database
            // would begin at 1001 again.
            const long long id = 1001 + i;
            insert.execute({id, tagCode(id).toStdString(), "tag-" + std::to_string(id)});
        }
    });
}

QString tagCode(qint64 tagRowId)
{
    // Sixteen fixed characters plus the id as eight upper-case hex digits. Id 1 gives
    // "E28011700000020A00000001", the very text seed() stores, and 1001 ends in "000003E9". The
    // literals in seed() and this formula must agree, or a cart line would name a tag that is not
    // in the table.
    return QStringLiteral("E28011700000020A") + QString::number(tagRowId, 16).toUpper().rightJustified(8, u'0');
}

LocalEmployee cashier()
{
    // The display name is the seeded first name and surname joined by a space.
    return LocalEmployee{
        .id = cashierId, .loginName = QStringLiteral("cara"), .displayName = QStringLiteral("Cara Cashier")};
}

LocalShift openShift()
{
    // Repeats row 5 of the shift table; the start date and GUID stored there are not filled in
    // here.
    LocalShift shift;
    shift.id = shiftId;
    shift.shiftNo = QString::fromLatin1(shiftNo);
    shift.branchId = 10;
    shift.terminalNo = 2;
    shift.employeeId = cashierId;
    return shift;
}

LocalPayType cashPayType()
{
    // The id and code must match the pay_type row, and isCash mirrors its cash_payment column. The
    // same holds for the two pay types below.
    return LocalPayType{.id = 1, .code = QStringLiteral("CA"), .description = QStringLiteral("Cash"), .isCash = true};
}

LocalPayType cardPayType()
{
    return LocalPayType{
        .id = 2, .code = QStringLiteral("CC"), .description = QStringLiteral("Credit card"), .isCash = false};
}

LocalPayType creditNotePayType()
{
    return LocalPayType{
        .id = 3, .code = QStringLiteral("CN"), .description = QStringLiteral("Credit note"), .isCash = false};
}

LocalSaleLine line(qint64 productId, const char* quantity, const char* unitPrice)
{
    LocalSaleLine line;
    // Of the product just the id is set; its price, VAT and flags keep their defaults, so a test
    // must not read them from the line.
    line.product.id = productId;
    line.quantity = dec(quantity);
    line.unitPrice = dec(unitPrice);
    return line;
}

LocalSaleLine taggedJacket(qint64 tagRowId)
{
    // A local called `line` would hide the function that is called here.
    LocalSaleLine sold = line(jacket, "1", "100");
    // Both bill-of-entry fields stay empty even for tag 1, whose row holds "BOE77" and "3". If
    // these values turn up after posting, they did not come from the cart line.
    sold.rfidTag = LocalRfidTag{.id = tagRowId,
                                .tagId = tagCode(tagRowId),
                                .productId = jacket,
                                .ean = QStringLiteral("800"),
                                .boeRef = std::nullopt,
                                .boeLine = std::nullopt};
    return sold;
}

LocalSalePayment cash(const char* amount)
{
    LocalSalePayment payment;
    payment.payType = cashPayType();
    payment.amount = dec(amount);
    return payment;
}

LocalSalePayment terminalCard(const char* amount, const QString& receiptNo)
{
    LocalSalePayment payment;
    payment.payType = cardPayType();
    payment.amount = dec(amount);
    payment.cardCaptureMode = CardCaptureMode::terminal;
    // Apart from the receipt number the evidence is constant, so two such payments in one command
    // share the transaction id "TX-1" unless the test changes it.
    CardPaymentEvidence evidence;
    evidence.transactionId = QStringLiteral("TX-1");
    evidence.result = QStringLiteral("A");
    evidence.isoResponseCode = QStringLiteral("00");
    evidence.responseCode = QStringLiteral("000");
    evidence.displayText = QStringLiteral("APPROVED");
    evidence.authorizationCode = QStringLiteral("AUTH42");
    evidence.maskedPan = QStringLiteral("**** **** **** 4242");
    evidence.rrn = QStringLiteral("RRN9");
    evidence.uti = QStringLiteral("UTI7");
    evidence.entryMode = QStringLiteral("C");
    evidence.terminalId = QStringLiteral("T-88");
    evidence.terminalNo = QStringLiteral("1");
    evidence.receiptNo = receiptNo;
    evidence.rawResponse = QStringLiteral("<reply/>");
    payment.cardEvidence = evidence;
    return payment;
}

LocalSalePayment manualCard(const char* amount, const QString& lastDigits)
{
    LocalSalePayment payment;
    payment.payType = cardPayType();
    payment.amount = dec(amount);
    // For a typed-in card the digits travel in the reference, and no terminal evidence is
    // attached.
    payment.reference = lastDigits;
    payment.cardCaptureMode = CardCaptureMode::manual;
    return payment;
}

LocalSalePayment creditNote(const char* amount, const QString& number, const char* balance)
{
    LocalSalePayment payment;
    payment.payType = creditNotePayType();
    payment.amount = dec(amount);
    // The reference keeps the number as it was typed, while the validated note below holds it
    // trimmed: " CN1 " stays " CN1 " here and becomes "CN1" there.
    payment.reference = number;
    // `balance` fills both amount and balance, which describes a note not yet drawn on. It is
    // separate from what this payment takes: creditNote("30", "CN1", "50") pays 30 from a note
    // worth 50.
    payment.creditNote = ValidatedCreditNote{.number = number.trimmed(),
                                             .amount = dec(balance),
                                             .balance = dec(balance),
                                             .used = false,
                                             .invoiceNo = QStringLiteral("INVMAIN1Z000001")};
    return payment;
}

LocalCustomer debtor()
{
    LocalCustomer customer;
    customer.id = debtorId;
    customer.customerNo = QStringLiteral("D500");
    // The names are masked here but stored in full as Maria Lopez, so a full name in a posted
    // document cannot have come from this object.
    customer.firstName = QStringLiteral("M***");
    customer.surname = QStringLiteral("L***");
    customer.displayName = QStringLiteral("M*** L***");
    customer.email = QStringLiteral("maria@example.com");
    customer.cell = QStringLiteral("0821234567");
    customer.type = QStringLiteral("DEBTOR");
    customer.balance = dec("850.10");
    customer.creditLimit = dec("1000");
    return customer;
}

LocalCustomer cashCustomer()
{
    LocalCustomer customer;
    customer.id = cashCustomerId;
    customer.customerNo = QStringLiteral("C501");
    customer.firstName = QStringLiteral("J***");
    customer.surname = QStringLiteral("S***");
    customer.displayName = QStringLiteral("J*** S***");
    customer.email = QStringLiteral("john@example.com");
    customer.cell = QStringLiteral("0831234567");
    // Equals the discount of 10 in the seeded row. The type is left at its default here, although
    // the row says 'CASH'.
    customer.discountPercentage = dec("10");
    return customer;
}

LocalCheckoutCommand command(LocalTransactionKind kind, const QString& transactionUuid)
{
    LocalCheckoutCommand command;
    command.kind = kind;
    command.transactionUuid = transactionUuid;
    // Debtors and lay-bys are on, matching the flags seed() writes to row 20;
    // SalesDatabase::registration() has both off.
    command.registration = TerminalRegistration{.id = 20,
                                                .branchId = 10,
                                                .branchName = QStringLiteral("Main Street"),
                                                .terminalNo = 2,
                                                .useDebtor = true,
                                                .useLayBuy = true,
                                                .useRefund = false};
    command.employee = cashier();
    command.shift = openShift();
    return command;
}

} // namespace valtora::test::posting
