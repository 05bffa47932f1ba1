/*
 * Builds the fixed branch, customer, sale and credit note that the receipt tests start from.
 * sampleInvoice assembles the smaller builders into one document, and sampleFullInvoice extends
 * that same sale with the optional texts and a customer. Every builder returns a new value, so a
 * test may alter its copy without affecting another. The tests assert many of these figures and
 * texts literally, so a change here means revisiting those expectations.
 */
#include "receipt_samples.h"

namespace valtora::test {

TerminalSalesConfiguration sampleBranch()
{
    TerminalSalesConfiguration branch;
    branch.branchId = 3;
    branch.branchCode = QStringLiteral("HM");
    branch.branchName = QStringLiteral("Harbour Mall");
    branch.vatBranch = true;
    branch.terminalNo = 2;
    branch.currencyId = 1;
    branch.branchAddress = QStringLiteral("14 Quay Street");
    branch.branchCity = QStringLiteral("Port Louis");
    branch.branchCountry = QStringLiteral("Mauritius");
    branch.companyVatNo = QStringLiteral("VAT20391187");
    branch.companyCrn = QStringLiteral("C07021345");
    branch.invoiceCopies = 1;
    return branch;
}

// The id is read from the last four characters of the EAN: 6001234500017 gives 17, and a bare "1"
// gives 1. Products that must have different ids therefore need different endings.
LocalSaleProduct sampleProduct(const char* ean, const char* description, const char* price, const char* vat)
{
    LocalSaleProduct product;
    product.id = QString::fromLatin1(ean).right(4).toLongLong();
    product.ean = QString::fromLatin1(ean);
    product.description = QString::fromUtf8(description);
    product.price = dec(price);
    product.basePrice = dec(price);
    product.vatPercentage = dec(vat);
    return product;
}

LocalSaleLine sampleLine(const LocalSaleProduct& product, const char* quantity, const char* unitPrice)
{
    LocalSaleLine line;
    line.product = product;
    line.quantity = dec(quantity);
    line.unitPrice = dec(unitPrice);
    return line;
}

// Cash is recognised by an exact, case-sensitive match on the code. Cash and card both get pay
// type id 1, so only the code, the description and isCash tell them apart.
LocalSalePayment samplePayment(const char* description, const char* amount, const char* code)
{
    LocalSalePayment payment;
    payment.payType.id = 1;
    payment.payType.code = QString::fromLatin1(code);
    payment.payType.description = QString::fromUtf8(description);
    payment.payType.isCash = QByteArray(code) == "CASH";
    payment.amount = dec(amount);
    return payment;
}

// The lower-case names, the e-mail starting in capitals, the two-character cell number and the
// blanks around the passport number give masking and trimming something to do. No phone is set.
LocalCustomer sampleCustomer()
{
    LocalCustomer customer;
    customer.id = 77;
    customer.customerNo = QStringLiteral("C000412");
    customer.firstName = QStringLiteral("anna");
    customer.surname = QStringLiteral("smith");
    customer.displayName = QStringLiteral("anna smith");
    customer.email = QStringLiteral("JOHN.doe@example.com");
    customer.cell = QStringLiteral("12");
    customer.address = QStringLiteral("3 Rue Royale");
    customer.city = QStringLiteral("Curepipe");
    customer.receiptPassportNumber = QStringLiteral(" P1234567 ");
    return customer;
}

// Total and change are typed in, not calculated, so they must be kept in step with the lines by
// hand: 2 x 100.00 + 1.5 x 25.00 + 3 x 49.00 = 384.50, and tenders of 400.00 leave 15.50 change.
ReceiptDocument sampleInvoice(const ReceiptLabels& labels)
{
    ReceiptDocument document;
    document.transaction.number = QStringLiteral("INVHM2Z000123");
    document.transaction.kind = LocalTransactionKind::invoice;
    document.transaction.total = dec("384.50");
    document.transaction.balance = dec("0");
    document.transaction.change = dec("15.50");
    document.configuration = sampleBranch();
    document.loginName = QStringLiteral("Maria Lopez");
    const auto shirt = sampleProduct("6001234500017", "Linen shirt, white", "120.00");
    const auto socks = sampleProduct("6001234500024", "Cotton socks", "25.00");
    const auto coffee = sampleProduct("6001234500031", "Ground coffee 500 g", "56.00");
    document.lines = {sampleLine(shirt, "2", "100.00"), sampleLine(socks, "1.500", "25.00"),
                      sampleLine(coffee, "3", "49.00")};
    document.payments = {samplePayment("Cash", "300.00"), samplePayment("Card", "100.00", "CARD")};
    document.date = QDateTime(QDate(2025, 2, 3), QTime(9, 5, 7));
    document.labels = labels;
    return document;
}

ReceiptDocument sampleFullInvoice(const ReceiptLabels& labels)
{
    ReceiptDocument document = sampleInvoice(labels);
    document.configuration.branchPhone = QStringLiteral("+230 208 1122");
    document.configuration.branchEmail = QStringLiteral("harbour@valtora.example");
    document.configuration.branchInternetSite = QStringLiteral("valtora.example");
    // The CR LF pair lets a test check that the two sentences print on separate lines.
    document.configuration.branchMessage = QStringLiteral("Thank you for shopping with us.\r\nSee you again soon!");
    document.configuration.branchCondition = QStringLiteral("Exchanges within 30 days with this receipt.");
    document.customer = sampleCustomer();
    return document;
}

// The note was worth 250 and still held 180.50 before this use; taking 80 leaves the 100.50 given
// as remaining balance. These three steps are also typed in by hand.
CreditNotePrintDocument sampleCreditNote(const ReceiptLabels& labels)
{
    CreditNotePrintDocument document;
    document.creditNote.number = QStringLiteral("CNHM2Z000045");
    document.creditNote.amount = dec("250");
    document.creditNote.balance = dec("180.5");
    document.creditNote.invoiceNo = QStringLiteral("INVHM2Z000101");
    document.amountUsed = dec("80");
    document.remainingBalance = dec("100.5");
    document.configuration = sampleBranch();
    document.configuration.branchMessage = QStringLiteral("Credit notes are valid for 12 months.");
    document.labels = labels;
    document.date = QDateTime(QDate(2025, 2, 3), QTime(14, 30, 0));
    return document;
}

} // namespace valtora::test
