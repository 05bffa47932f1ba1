/*
 * Builds sample documents for reprint tests by parsing a JSON literal on each call, so a test gets
 * its own value to alter without touching another's. Most have a "header" object with lists or
 * groups beside it, while the debtor receipt keeps its fields at the top level. The figures within
 * a document agree with one another, and some documents describe the same sale or the same debtor,
 * so a changed amount usually has to be changed in several places. reprintJob then wraps a payload
 * with its kind, copies, format and copy mark.
 */
#pragma once

// Reprint payloads in the ERP's slip shape, one of each kind, as the sources hand them to the
// printer: the keys in the producers' own letter case, numbers as JSON numbers or numeric text.
// The printer tests vary them; the capture of printed reprints renders them as they are.

#include "features/reprints/domain/reprints.h"

namespace valtora::test {

// A cash sale whose sums can be checked by hand: 2 x 89.90 = 179.80, plus 119.90 makes 299.70. The
// VAT contained at 15% is 299.70 x 15 / 115 = 39.09, and 300.00 tendered leaves 0.30 change.
inline ReprintPayload invoicePayload()
{
    // The second line holds its numbers as text and has no basePrice, unlike the first. Its total
    // equals its price of 119.90 at quantity 1, so the lineDiscount of 29.98 is already out of
    // that price and must not be taken off again.
    return ReprintPayload::parse(R"json({
        "header": {"invoiceNo": "INVJHB1Z001001", "date": "2026-12-14T10:15:00", "saleModeAtPost": "INVOICE",
                   "branchId": 1, "branchCode": "JHB01", "branchName": "Rosebank",
                   "branchAddress": "15 Cradock Avenue", "branchCity": "Johannesburg", "branchPhone": "011 447 1000",
                   "branchEmail": "rosebank@valtora.example", "companyVatNo": "4012345678",
                   "companyCrn": "2011/123456/07", "terminalNo": 1, "cashier": "Thandi Mokoena",
                   "branchMessage": "Exchanges within 30 days with this slip.",
                   "totalAt": 299.70, "vat": "39.09", "change": 0.30, "vatBranch": true,
                   "customerPassport": "", "invoiceAddress": ""},
        "lines": [
            {"productId": 31, "ean": "6009014800563", "description": "Leather belt, brown", "quantity": 2,
             "price": 89.90, "lineDiscount": 0, "basePrice": 89.90, "vatPercentage": 15, "lineTotalAt": 179.80},
            {"productId": 44, "ean": "6009015909227", "description": "Travel wallet", "quantity": "1",
             "price": "119.90", "lineDiscount": "29.98", "vatPercentage": 15, "lineTotalAt": "119.90"}
        ],
        "payments": [{"payTypeId": 1, "code": "CA", "description": "Cash", "amount": 300.00, "reference": ""}]
    })json");
}

// The gift note for the sale in invoicePayload: same invoice number, date, products and
// quantities, under a number of its own. It carries no prices, totals or payments, so code that
// reads it must cope without them.
inline ReprintPayload giftInvoicePayload()
{
    return ReprintPayload::parse(R"json({
        "header": {"giftNoteNo": "GNJHB1Z001001", "invoiceNo": "INVJHB1Z001001", "date": "2026-12-14T10:15:00",
                   "branchName": "Rosebank", "branchCode": "JHB01", "terminalNo": 1, "cashier": "Thandi Mokoena"},
        "lines": [
            {"productId": 31, "ean": "6009014800563", "description": "Leather belt, brown", "quantity": 2},
            {"productId": 44, "ean": "6009015909227", "description": "Travel wallet", "quantity": 1}
        ]
    })json");
}

// A document of totals with no "lines". Non-debtor and debtor sales add up to the total, 14000 +
// 1230.5 = 15230.5. A difference is actual minus expected, so cash gives 7990.5 - 8000 = -9.5, a
// shortage. The cash in paymentBreakdown is the actual figure, not the expected one.
inline ReprintPayload shiftClosePayload()
{
    return ReprintPayload::parse(R"json({
        "header": {"shiftNo": "7", "branchName": "Rosebank", "terminalNo": 1, "cashier": "Pieter van Wyk",
                   "startDateTime": "2026-12-13T08:00:00", "endDateTime": "2026-12-13T17:45:00"},
        "sales": {"totalSales": 15230.5, "nonDebtorSales": "14000", "debtorSales": 1230.5, "cashSales": 8000,
                  "totalReturns": 0, "vatReceived": "1986.59"},
        "reconciliation": [
            {"label": "cash", "expected": 8000, "actual": 7990.5, "difference": -9.5},
            {"label": "card", "expected": 6000, "actual": 6000, "difference": 0}
        ],
        "generalInfo": {"totalDiscounts": 120, "totalPayouts": "150", "totalPayoutCount": 2, "transactionCount": 87,
                        "itemsSold": 140},
        "paymentBreakdown": [{"paytype": "Card", "amount": 6000}, {"paytype": "Cash", "amount": 7990.5}]
    })json");
}

// The cashier is present but empty, and the person is named only by the employeeFirstName and
// employeeSurname pair. An empty string must therefore not be taken for a usable name. The whole
// payout sits in the header.
inline ReprintPayload payoutPayload()
{
    return ReprintPayload::parse(R"json({
        "header": {"payOutNo": "PORB000031", "shiftNo": "7", "terminalNo": 1, "date": "2026-12-13T11:20:00",
                   "amount": 125.5, "type": "EXPENSE", "branchName": "Rosebank", "cashier": "",
                   "employeeFirstName": "Thandi", "employeeSurname": "Mokoena",
                   "reference": "Milk and coffee", "supplier": "Corner Cafe"}
    })json");
}

// One line has a null rfidTagId and the other a number, so both cases go through the printer.
// lineCount repeats the number of entries in "lines" and has to follow when a line is added or
// removed.
inline ReprintPayload ibtPayload()
{
    return ReprintPayload::parse(R"json({
        "header": {"ibtNo": "IBTRB000012", "date": "2026-12-12T09:05:00", "lineCount": 2, "shiftNo": "7",
                   "branchName": "Rosebank", "branchToName": "O.R. Tambo Duty Free",
                   "reference": "Festive top-up"},
        "lines": [
            {"line": 1, "description": "Leather belt, brown", "ean": "6009014800563", "quantity": 3,
             "rfidTagId": null},
            {"line": 2, "description": "Travel wallet", "ean": "6009012424860", "quantity": 1, "rfidTagId": 14}
        ]
    })json");
}

// The ERP's debtor payment receipt record, without a "header": the A4 or roll receipt.
inline ReprintPayload debtorReceiptPayload()
{
    // The allocations sit inside the payment they belong to. Their figures tie up with the top
    // level: balances before of 800 + 700 = 1500, allocated 300 + 200 = 500, and 500 + 500 = 1000
    // remaining. Money is text throughout, and vatAmount is null, not zero.
    return ReprintPayload::parse(R"json({
        "paymentNumber": "DPRB000009", "postedAt": "2026-12-14T08:30:00Z", "authoriser": "Pieter van Wyk",
        "createdBy": "thandi", "terminalNo": 1, "shiftNo": "7", "companyName": "Valtora Retail (Pty) Ltd",
        "companyAddress": "15 Cradock Avenue, Rosebank", "companyPhone": "011 447 1000",
        "companyEmail": "accounts@valtora.example", "companyCrn": "2011/123456/07", "companyVatNo": "4012345678",
        "paymentBranchName": "Rosebank", "customerId": 2, "customerNo": "C0002",
        "customerName": "Karoo Outfitters", "customerAddress": "4 Church Street, Graaff-Reinet",
        "customerPhone": "049 892 1100", "customerEmail": "pay@karoo.example", "currencyCode": "ZAR",
        "balanceBeforePayment": "1500.00", "totalPaid": "500.00", "remainingBalance": "1000.00",
        "payments": [
            {"payTypeId": 1, "payType": "Cash", "amount": "500.00", "reference": "", "currCodeId": 1,
             "currencyCode": "ZAR", "currencyQuantity": "500.00", "rate": "1", "settlementDiscount": false,
             "vatAmount": null,
             "allocations": [
                 {"invoiceHeaderId": 101, "invoiceNo": "INVRB0000190", "invoiceDate": "2026-11-20T10:00:00Z",
                  "invoiceTotal": "800.00", "balanceBefore": "800.00", "allocatedAmount": "300.00",
                  "remainingBalance": "500.00", "currencyQuantity": "300.00", "vatAmount": null},
                 {"invoiceHeaderId": 102, "invoiceNo": "INVRB0000195", "invoiceDate": "2026-11-28T10:00:00Z",
                  "invoiceTotal": "700.00", "balanceBefore": "700.00", "allocatedAmount": "200.00",
                  "remainingBalance": "500.00", "currencyQuantity": "200.00", "vatAmount": null}
             ]}
        ]
    })json");
}

// The debtor payment slip in the slip shape, as the local source rebuilds it.
inline ReprintPayload debtorSlipPayload()
{
    // Same customer, invoices and amounts as debtorReceiptPayload under another receipt number,
    // but arranged differently: allocations stand beside the payments, and the key is
    // amountAllocated, not allocatedAmount. The balance still runs 1500 - 500 = 1000.
    return ReprintPayload::parse(R"json({
        "header": {"receiptNo": "DPRB000010", "date": "2026-12-14T09:30:00Z", "branchName": "Rosebank",
                   "branchAddress": "15 Cradock Avenue", "shiftNo": "7", "terminalNo": 1, "cashier": "Thandi Mokoena",
                   "customerName": "Karoo Outfitters", "customerNo": "C0002",
                   "openingBalance": 1500, "amountPaid": "500", "newBalance": 1000},
        "allocations": [{"invoiceNo": "INVRB0000190", "amountAllocated": 300},
                        {"invoiceNo": "INVRB0000195", "amountAllocated": "200"}],
        "payments": [{"description": "Cash", "amount": 500, "reference": ""}]
    })json");
}

// The customer's name comes in two parts here, where the debtor documents have a single
// customerName. The amounts mix a number, 200, with text, "600" and "12.5", the last with one
// decimal, so they need parsing and formatting before they are printed.
inline ReprintPayload laybyPaymentPayload()
{
    return ReprintPayload::parse(R"json({
        "header": {"paymentNo": "LBPRB000005", "invoiceNo": "LB1-00001", "date": "2026-12-14T12:10:00",
                   "branchName": "Rosebank", "shiftNo": "7", "terminalNo": 1, "cashier": "Thandi Mokoena",
                   "customerFirstName": "Sipho", "customerSurname": "Khumalo",
                   "amountPaid": 200, "totalPaid": "600", "remainingBalance": "12.5"},
        "payments": [{"description": "Card", "amount": 200, "reference": "4417"}]
    })json");
}

// The defaults describe the usual reprint: one slip, marked as a copy. The payload is taken by
// value and moved on, so a caller passing a named payload keeps its own.
inline ReprintJob reprintJob(ReprintKind kind, ReprintPayload payload, int copies = 1, bool isCopy = true,
                             ReprintFormat format = ReprintFormat::slip)
{
    // The braces take format before isCopy, the reverse of the parameter order above.
    return ReprintJob{kind, std::move(payload), copies, format, isCopy};
}

} // namespace valtora::test
