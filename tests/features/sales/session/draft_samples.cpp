/*
 * Builds filled-in sale objects for tests, from a single product up to a complete draft. Each call
 * returns a fresh object with the same fixed values, so two results can be compared and one can be
 * changed without touching the other. The draft is put together from the smaller samples, and
 * several values are repeated by hand between its parts, so a change to one of them may need a
 * matching change elsewhere.
 */
#include "draft_samples.h"

namespace valtora::test {

// Only the id varies; products made with different ids share barcode, description and prices.
LocalSaleProduct sampleProduct(qint64 id)
{
    LocalSaleProduct p;
    p.id = id;
    p.ean = QStringLiteral("6009014800563");
    // The quotes inside the text need escaping wherever a draft is written out as JSON or SQL
    // text.
    p.description = QStringLiteral("Rooibos tea \"classic\" 80s");
    p.price = dec("49.99");
    p.basePrice = dec("54.5");
    p.lastCost = dec("31.0725");
    p.vatId = 2;
    p.vatPercentage = dec("15");
    p.onHand = dec("0");
    p.inventory = true;
    return p;
}

// The pay types are filled by position. Their ids and codes differ from one another, and the last
// flag is set for cash alone.
LocalPayType cashPayType()
{
    return {1, QStringLiteral("CASH"), QStringLiteral("Cash"), true};
}
LocalPayType cardPayType()
{
    return {2, QStringLiteral("CC"), QStringLiteral("Credit card"), false};
}
LocalPayType creditNotePayType()
{
    return {3, QStringLiteral("CN"), QStringLiteral("Credit note"), false};
}

CardPaymentEvidence sampleEvidence()
{
    CardPaymentEvidence e;
    e.transactionId = QStringLiteral("0f8fad5bd9cb469fa16570867728P1");
    e.result = QStringLiteral("APPROVED");
    e.isoResponseCode = QStringLiteral("00");
    e.responseCode = QStringLiteral("000");
    e.displayText = QStringLiteral("Approved");
    e.authorizationCode = QStringLiteral("A1B2C3");
    e.maskedPan = QStringLiteral("************4242");
    e.rrn = QStringLiteral("123456789012");
    e.uti = QStringLiteral("uti-1");
    e.entryMode = QStringLiteral("CHIP");
    e.terminalId = QStringLiteral("T-01");
    e.terminalNo = QStringLiteral("1");
    e.receiptNo = QStringLiteral("0042");
    // The message stands between the control characters STX and ETX. A hex escape takes in every
    // hex digit that follows, so "\x02" ends here only because "<" is not one; a text starting
    // with "A" would need the literal split.
    e.rawResponse = QStringLiteral("\x02<Message><RESULT>APPROVED</RESULT></Message>\x03");
    return e;
}

LocalCustomer sampleCustomer()
{
    LocalCustomer c;
    c.id = 88;
    c.customerNo = QStringLiteral("C0088");
    c.displayName = QStringLiteral("Karoo Outfitters");
    c.firstName = QStringLiteral("T***");
    c.surname = QStringLiteral("N***");
    c.company = QStringLiteral("Karoo Outfitters");
    c.email = QStringLiteral("accounts@karoo.example");
    c.cell = QStringLiteral("0821234567");
    c.discountPercentage = dec("12.5");
    c.type = QStringLiteral("DEBTOR");
    c.address = QStringLiteral("1 Long St");
    c.city = QStringLiteral("Cape Town");
    c.vatNo = QStringLiteral("4123456789");
    c.crn = QStringLiteral("2020/123456/07");
    // Negative, with a single decimal, so sign and scale both have to survive a round trip.
    c.balance = dec("-1250.4");
    c.creditLimit = dec("10000");
    return c;
}

// Fills the optional parts too: customer, salesperson, duty-free and tax details, with two unlike
// lines and two unlike payments. The payments are set independently of the lines: they add up to
// 120.05, while the first line alone is 0.35 x 189.99 = 66.4965.
LocalSalesDraft fullDraft()
{
    LocalSalesDraft d;
    d.transactionUuid = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");

    LocalSaleLine weighed;
    weighed.product = sampleProduct(11);
    weighed.product.weighted = true;
    weighed.product.decimalQuantity = true;
    weighed.quantity = dec("0.35");
    weighed.unitPrice = dec("189.99");
    weighed.discountPercentage = dec("0");
    // The tag repeats the product id 11 and the BOE reference and line that are set on the sale
    // line below; keep them in step.
    weighed.rfidTag = LocalRfidTag{
        5, QStringLiteral("E28011700000000000000061"), 11, QStringLiteral("6009012424860"), QStringLiteral("BOE202604"),
        3};
    weighed.temporaryBarcode = QStringLiteral("TMP-11-350-1000");
    weighed.boeRef = QStringLiteral("BOE202604");
    weighed.boeLine = 3;
    d.lines.push_back(weighed);

    LocalSaleLine plain;
    plain.product = sampleProduct(7);
    plain.quantity = dec("2");
    // In binary floating point this sum is 0.30000000000000004, so a price that passes through a
    // double on its way can be told from an exact 0.3.
    plain.unitPrice = dec("0.1") + dec("0.2");
    plain.discountPercentage = dec("5");
    plain.authorisationCode = QStringLiteral("4826");
    d.lines.push_back(plain);

    LocalSalePayment card;
    card.payType = cardPayType();
    card.amount = dec("100.05");
    // Repeats the rrn and authorizationCode of sampleEvidence by hand.
    card.reference = QStringLiteral("RRN:123456789012 AUTH:A1B2C3");
    card.cardEvidence = sampleEvidence();
    card.cardCaptureMode = CardCaptureMode::terminal;
    d.payments.push_back(card);

    LocalSalePayment note;
    note.payType = creditNotePayType();
    note.amount = dec("20");
    note.reference = QStringLiteral("CN-1");
    // The number matches the payment's reference, and the 20 paid stays below both amounts of the
    // note.
    note.creditNote = ValidatedCreditNote{QStringLiteral("CN-1"), dec("50"), dec("40"), false, QStringLiteral("INV1")};
    d.payments.push_back(note);

    // Has to be assigned before the next line, which writes into the customer it holds.
    d.customer = sampleCustomer();
    d.customer->receiptPassportNumber = QStringLiteral("A1234567");
    d.salesperson = LocalSalesperson{4, QStringLiteral("pieter"), QStringLiteral("Pieter Botha"), dec("20")};
    // Nine strings filled by position: two swapped values would still compile. The passport number
    // is the one in the tax details below and differs from the customer's, so a mix-up of the two
    // shows.
    d.dutyFree = ReceiptDutyFreeDetails{QStringLiteral("Maria"),   QStringLiteral("Silva"), QStringLiteral("P998877"),
                                        QStringLiteral("Economy"), QStringLiteral("F"),     QStringLiteral("23A"),
                                        QStringLiteral("LIS"),     QStringLiteral("TP284"), QStringLiteral("TAP")};
    d.taxDetails = ReceiptTaxDetails{QStringLiteral("P998877"), QStringLiteral("12 Rua Augusta, Lisboa")};
    return d;
}

} // namespace valtora::test
