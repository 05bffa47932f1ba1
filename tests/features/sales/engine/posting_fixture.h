#pragma once

// What the posting tests sell: on top of the seeded terminal of SalesDatabase ("MAIN", branch 10,
// terminal 2, row 20), an open shift, a cashier, a supervisor, a salesperson, three pay types,
// products, RFID tags, a debtor and a cash customer, and the terminal's document counters. Shared
// by the posting tests and the crash-safety child, which posts on a file of its own.

#include "core/database/sqlite.h"
#include "core/support/decimal.h"
#include "features/sales/domain/local_checkout_command.h"
#include "features/sales/domain/local_customer.h"
#include "features/sales/domain/local_sale_line.h"
#include "money/domain/local_pay_type.h"
#include "money/domain/local_payment.h"
#include "support/decimal.h"
#include "till/local_employee.h"
#include "till/local_shift.h"

#include <QString>

namespace valtora::test::posting {

// Ids of the seeded rows.
inline constexpr qint64 shiftId = 5;
inline constexpr qint64 cashierId = 1;
inline constexpr qint64 supervisorId = 2;  // code "S100": discounts up to 20 (function 31) and quotations (44)
inline constexpr qint64 salespersonId = 3; // login name "anna", of branch 10
inline constexpr qint64 apples = 1;        // EAN 600, 12.50, cost 7.25, VAT 15
inline constexpr qint64 cheese = 2;        // EAN 700, weighted, own price 89.99, list price 95
inline constexpr qint64 jacket = 3;        // EAN 800, 100.00, has RFID tags 1 to 3 at branch 10
inline constexpr qint64 giftCard = 4;      // EAN 900, manually priced
inline constexpr qint64 debtorId = 500;    // "D500": credit limit 1000, balance 850.10
inline constexpr qint64 cashCustomerId = 501;
inline constexpr qint64 zeroVatId = 2;
inline const char* const supervisorCode = "S100";
inline const char* const shiftNo = "SFTMAIN2Z-000001";

// Seeds everything above on a database that SalesDatabase's seeds are already in. The counters
// are next_invoice 41, next_payment 7 and next_quotation 3. Foreign keys are enforced afterwards,
// as on the terminal, so that posting is checked against them.
void seed(sqlite::Connection& db);

// The same seeds with the SalesDatabase terminal rows included, for a file of its own.
void seedStandalone(sqlite::Connection& db);

// `count` further free tags of the jacket (ids from 1001), for long runs.
void seedManyTags(sqlite::Connection& db, int count);

using test::dec;

LocalEmployee cashier();
LocalShift openShift();
LocalPayType cashPayType();
LocalPayType cardPayType();
LocalPayType creditNotePayType();

// A line of a product as the cart holds it; posting reads the product again by its id.
LocalSaleLine line(qint64 productId, const char* quantity = "1", const char* unitPrice = "1");
LocalSaleLine taggedJacket(qint64 tagRowId);

LocalSalePayment cash(const char* amount);
// A card taken on the terminal and approved; `receiptNo` as the terminal sent it.
LocalSalePayment terminalCard(const char* amount, const QString& receiptNo = QString());
LocalSalePayment manualCard(const char* amount, const QString& lastDigits);
LocalSalePayment creditNote(const char* amount, const QString& number, const char* balance);

LocalCustomer debtor();
LocalCustomer cashCustomer();

// A command of this terminal, cashier and shift; add lines, payments and the rest.
LocalCheckoutCommand command(LocalTransactionKind kind, const QString& transactionUuid);

// The tag code of a seeded tag row.
QString tagCode(qint64 tagRowId);

} // namespace valtora::test::posting
