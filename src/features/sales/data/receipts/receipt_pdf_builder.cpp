/*
 * Builds the PDF of a sale's receipt or gift receipt and chooses the page it goes on. The height
 * is settled before anything is drawn: estimatedHeightMm() adds up millimetres per expected row,
 * pageFormat() clamps the sum and picks the width, and build() then runs the section functions
 * over one ReceiptLayout from top to bottom. The estimate therefore follows the section functions,
 * and a row added to one needs its share in the other. The gift flag passes through these steps
 * and leaves out prices, totals and payments.
 */
#include "features/sales/data/receipts/receipt_pdf_builder.h"

#include "features/sales/data/receipts/receipt_layout.h"
#include "features/sales/domain/receipts/receipt_computations.h"

#include <QStringList>

#include <algorithm>

namespace valtora {

namespace {

constexpr int minimumHeightMm = 150;
constexpr int maximumHeightMm = 600;
constexpr qsizetype longestDescription = 31;
constexpr qsizetype shortenedDescription = 28;

bool isBlank(const QString& text)
{
    return text.trimmed().isEmpty();
}

// Decides the page width, and through ReceiptLayout::width() also the columns of the sale lines
// and totals. Quotations and laybys take the wider roll, except as gift receipts.
bool printsOnNarrowPaper(const ReceiptDocument& document, bool gift)
{
    const LocalTransactionKind kind = document.transaction.kind;
    return gift || kind == LocalTransactionKind::invoice || kind == LocalTransactionKind::debtor;
}

QString documentTitle(const ReceiptDocument& document, bool gift)
{
    const ReceiptLabels& labels = document.labels;
    if (gift) return labels.titles.giftInvoice;
    // There is no default branch: invoices and debtor invoices leave the switch and share the
    // title after it.
    switch (document.transaction.kind) {
    case LocalTransactionKind::quotation:
        return labels.titles.quotation;
    case LocalTransactionKind::layby:
        return labels.titles.layby;
    case LocalTransactionKind::invoice:
    case LocalTransactionKind::debtor:
        break;
    }
    return labels.titles.invoice;
}

// Keeps the result within 31 characters, since the cut text is 28 plus three dots: 31 characters
// stay whole, 32 become the first 28 and "...".
QString shortDescription(const QString& description)
{
    const QString trimmed = description.trimmed();
    if (trimmed.size() <= longestDescription) return trimmed;
    return trimmed.left(shortenedDescription) + QStringLiteral("...");
}

// Counts the customer values that are not blank, for the height estimate. The list follows the
// rows of customerDetails(); masking the email or cell there changes the text, not the number of
// rows.
int customerRows(const ReceiptDocument& document)
{
    if (!document.customer) return 0;
    const LocalCustomer& customer = *document.customer;
    int rows = 0;
    for (const QString& row : {customer.customerNo, maskReceiptCustomerName(customer), customer.company,
                               receiptCustomerAddress(document), customer.email, receiptCustomerCell(customer),
                               customer.vatNo, customer.crn, receiptCustomerPassport(document)}) {
        if (!isBlank(row)) ++rows;
    }
    return rows;
}

void businessDetails(ReceiptLayout& layout, const ReceiptDocument& document)
{
    const TerminalSalesConfiguration& branch = document.configuration;
    const ReceiptLabels& labels = document.labels;
    QStringList address;
    // Blank parts are dropped before joining, so a branch without a state prints "Street 1, Town,
    // 1234" with no doubled comma.
    for (const QString& part :
         {branch.branchAddress, branch.branchCity, branch.branchState, branch.branchPostalCode, branch.branchCountry}) {
        if (!isBlank(part)) address << part.trimmed();
    }
    if (!address.isEmpty()) layout.centred(address.join(QStringLiteral(", ")), 8, false, 0, 2);
    if (!branch.companyVatNo.isEmpty()) layout.pair(labels.header.vatNumber, branch.companyVatNo);
    if (!branch.companyCrn.isEmpty()) layout.pair(labels.header.crn, branch.companyCrn);
    if (!isBlank(branch.branchPhone)) layout.pair(labels.header.phone, branch.branchPhone);
    if (!isBlank(branch.branchEmail)) layout.pair(labels.header.email, branch.branchEmail);
    if (!isBlank(branch.branchInternetSite)) layout.pair(labels.header.internetSite, branch.branchInternetSite);
}

// Needs document.customer to be set, which build() checks first. Number and name print even when
// blank, the other rows when they have a value. The name, the email and the cell pass through
// masking on the way to the paper.
void customerDetails(ReceiptLayout& layout, const ReceiptDocument& document)
{
    const LocalCustomer& customer = *document.customer;
    const ReceiptLabels& labels = document.labels;
    layout.sectionLabel(labels.customer.heading);
    layout.pair(labels.customer.number, customer.customerNo);
    layout.pair(labels.customer.heading, maskReceiptCustomerName(customer));
    if (!isBlank(customer.company)) layout.pair(labels.customer.company, customer.company);
    const QString address = receiptCustomerAddress(document);
    if (!address.isEmpty()) layout.pair(labels.customer.address, address);
    if (!isBlank(customer.email)) layout.pair(labels.customer.email, maskReceiptCustomerContact(customer.email));
    const QString cell = receiptCustomerCell(customer);
    if (!isBlank(cell)) layout.pair(labels.customer.cell, maskReceiptCustomerContact(cell));
    if (!isBlank(customer.vatNo)) layout.pair(labels.header.vatNumber, customer.vatNo);
    if (!isBlank(customer.crn)) layout.pair(labels.header.crn, customer.crn);
    const QString passport = receiptCustomerPassport(document);
    if (!passport.isEmpty()) layout.pair(labels.passenger.passportNumber, passport);
}

// Dereferences taxDetails unchecked, so receiptTaxDetailsApply() has to be asked first, as build()
// and estimatedHeightMm() do.
void taxDetails(ReceiptLayout& layout, const ReceiptDocument& document)
{
    const ReceiptTaxDetails& details = *document.taxDetails;
    if (!isBlank(details.passportNumber))
        layout.pair(document.labels.passenger.passportNumber, details.passportNumber.trimmed());
    if (!isBlank(details.address)) layout.pair(document.labels.customer.address, details.address.trimmed());
}

// Needs document.dutyFree to be set. The heading and the seven rows from the passport number down
// print even when empty; they are the 8 in estimatedHeightMm(), where the two optional names add
// one each.
void dutyFreeDetails(ReceiptLayout& layout, const ReceiptDocument& document)
{
    const ReceiptDutyFreeDetails& passenger = *document.dutyFree;
    const ReceiptLabels& labels = document.labels;
    layout.sectionLabel(labels.passenger.title);
    if (!isBlank(passenger.firstName)) layout.pair(labels.passenger.firstName, passenger.firstName.trimmed());
    if (!isBlank(passenger.surname)) layout.pair(labels.passenger.surname, passenger.surname.trimmed());
    layout.pair(labels.passenger.passportNumber, passenger.passportNumber);
    layout.pair(labels.passenger.travelClass, passenger.passengerClass);
    layout.pair(labels.passenger.gender, passenger.gender);
    layout.pair(labels.passenger.seat, passenger.seat);
    layout.pair(labels.passenger.destination, passenger.destination);
    layout.pair(labels.passenger.flightNumber, passenger.flightNumber);
    layout.pair(labels.passenger.carrier, passenger.carrier);
}

void lines(ReceiptLayout& layout, const ReceiptDocument& document, bool gift)
{
    SlipDocumentWriter& writer = layout.writer();
    const qreal width = layout.width();
    const SlipTextStyle eanStyle{7.5, false, 0};
    const SlipTextStyle descriptionStyle{8, true, 0};
    const SlipTextStyle figureStyle{7.5, true, 0};
    // Unit price, discount, quantity and total share the width equally: at 200 pt the cells start
    // at 0, 50, 100 and 150.
    const qreal cell = width / 4;
    for (qsizetype i = 0; i < document.lines.size(); ++i) {
        const LocalSaleLine& line = document.lines.at(i);
        // The description starts 5 pt after the 77 pt EAN column and takes whatever width is left.
        writer.row({SlipDocumentWriter::Cell{line.product.ean, eanStyle, 0, 77, Qt::AlignLeft},
                    SlipDocumentWriter::Cell{shortDescription(line.product.description), descriptionStyle, 82,
                                             width - 82, Qt::AlignLeft}},
                   0, 1);
        if (gift) {
            layout.pair(document.labels.lines.quantity, receiptPlainQuantity(line.quantity));
        } else {
            // lineTotals runs parallel to lines by index. Where it is absent or too short, the
            // total is computed from the line: with two stored totals and three lines, the third
            // line uses totalAt().
            const bool stored = document.lineTotals && i < document.lineTotals->size();
            const Decimal total = stored ? document.lineTotals->at(i) : line.totalAt();
            writer.row(
                {SlipDocumentWriter::Cell{receiptMoney(receiptLineUnitPrice(line)), figureStyle, 0, cell, Qt::AlignLeft},
                 SlipDocumentWriter::Cell{receiptMoney(receiptLineDiscountAmount(line)), figureStyle, cell, cell,
                                          Qt::AlignRight},
                 SlipDocumentWriter::Cell{receiptCompactQuantity(line.quantity), figureStyle, 2 * cell, cell,
                                          Qt::AlignRight},
                 SlipDocumentWriter::Cell{receiptMoney(total), figureStyle, 3 * cell, cell, Qt::AlignRight}});
        }
        layout.gap(5);
    }
}

void totals(ReceiptLayout& layout, const ReceiptDocument& document)
{
    const ReceiptLabels& labels = document.labels;
    for (const ReceiptAmountRow& row : receiptPrimaryTotals(document)) {
        layout.amountPair(row.label, receiptMoney(row.amount), true);
    }
    layout.amountPair(labels.totals.vatCharged, receiptMoney(receiptVatCharged(document)));
    layout.amountPair(labels.totals.itemCount, receiptCompactQuantity(receiptItemCount(document.lines)));
    layout.amountPair(labels.totals.totalDiscount, receiptMoney(receiptDiscountCharged(document)));
}

void payments(ReceiptLayout& layout, const ReceiptDocument& document)
{
    // A debtor sale takes no tenders: the customer owes its total on account, and the slip says so.
    if (document.transaction.kind == LocalTransactionKind::debtor) {
        layout.amountPair(document.labels.totals.chargedToAccount, receiptMoney(document.transaction.total));
    }
    for (const LocalSalePayment& payment : document.payments) {
        layout.amountPair(payment.payType.description, receiptMoney(payment.amount));
    }
    // Change of zero or less prints no row.
    if (document.transaction.change.signum() > 0) {
        layout.amountPair(document.labels.totals.change, receiptMoney(document.transaction.change), true);
    }
}

} // namespace

QString ReceiptPdfBuilder::title(const ReceiptDocument& document, bool gift)
{
    if (!gift) return document.transaction.number;
    return document.transaction.number + QStringLiteral(" - ") + document.labels.titles.giftInvoice;
}

int ReceiptPdfBuilder::estimatedHeightMm(const ReceiptDocument& document, bool gift)
{
    const TerminalSalesConfiguration& branch = document.configuration;
    // The fixed part of the slip, lower for a gift receipt, which has no totals or payments. An
    // invoice with 3 lines and 2 payments begins with 139 + 45 + 10 = 194, its gift receipt with
    // 102 + 30 = 132.
    int height = gift ? 102 : 139;
    height += int(document.lines.size()) * (gift ? 10 : 15);
    if (!gift) height += int(document.payments.size()) * 5;
    for (const QString& text : {branch.branchPhone, branch.branchEmail, branch.branchInternetSite}) {
        if (!isBlank(text)) height += 4;
    }
    // customerRows() answers 0 without a customer, so no check is needed here.
    height += 4 * customerRows(document);
    if (document.dutyFree) {
        height +=
            4 * (8 + (isBlank(document.dutyFree->firstName) ? 0 : 1) + (isBlank(document.dutyFree->surname) ? 0 : 1));
    }
    if (receiptTaxDetailsApply(document)) {
        if (!isBlank(document.taxDetails->passportNumber)) height += 4;
        if (!isBlank(document.taxDetails->address)) height += 4;
    }
    if (!document.copyMark.isEmpty()) height += 5;
    if (!isBlank(branch.branchMessage)) height += 12;
    if (!isBlank(branch.branchCondition)) height += 12;
    if (branch.branchLogo) height += 18;
    return height;
}

// build() takes its page from here, and the printer asks again for the print request; both have to
// pass the same gift flag, or the request would name another page than the PDF has.
PageFormat ReceiptPdfBuilder::pageFormat(const ReceiptDocument& document, bool gift)
{
    // An estimate of 132 mm gives a 150 mm page, one of 700 mm a 600 mm page.
    const int height = std::clamp(estimatedHeightMm(document, gift), minimumHeightMm, maximumHeightMm);
    if (printsOnNarrowPaper(document, gift)) return PageFormat::millimetres(72, height);
    return PageFormat::roll(76, height, 2);
}

QByteArray ReceiptPdfBuilder::build(const ReceiptDocument& document, bool gift)
{
    ReceiptLayout layout(pageFormat(document, gift), title(document, gift));
    const ReceiptLabels& labels = document.labels;

    layout.brandHeading(document.configuration, 3);
    layout.centred(documentTitle(document, gift), 9, true, 0.8);
    if (!document.copyMark.isEmpty()) layout.centred(document.copyMark, 9, true, 0.8);

    layout.rule();
    businessDetails(layout, document);

    // Each optional section brings its own rule, so a missing one leaves no double line.
    if (document.customer) {
        layout.rule();
        customerDetails(layout, document);
    }
    if (receiptTaxDetailsApply(document)) {
        layout.rule();
        taxDetails(layout, document);
    }
    if (document.dutyFree) {
        layout.rule();
        dutyFreeDetails(layout, document);
    }

    layout.rule();
    layout.pair(labels.header.referenceNumber, document.transaction.number);
    // The date may carry a zone (a reprint's ERP date is UTC); the slip shows the terminal's local time.
    const QDateTime local = document.date.toLocalTime();
    layout.pair(labels.header.date, local.toString(QStringLiteral("yyyy-MM-dd")));
    layout.pair(labels.header.time, local.toString(QStringLiteral("HH:mm:ss")));
    layout.pair(labels.header.assistant, document.loginName);

    layout.rule();
    lines(layout, document, gift);

    // Skipping both sections keeps totals and payments off the gift receipt, as lines() does for
    // the line amounts.
    if (!gift) {
        layout.rule();
        totals(layout, document);
        layout.rule();
        payments(layout, document);
    }

    layout.gap(8);
    // The gift receipt carries the sale's own number too, so both slips have the same barcode.
    layout.barcode(document.transaction.number);
    layout.gap(8);

    // A message of blanks alone counts as none, in step with the estimate, which reserves 12 mm
    // for each of the two texts that prints.
    if (!isBlank(document.configuration.branchMessage)) layout.footer(document.configuration.branchMessage, 7.5, 5);
    if (!isBlank(document.configuration.branchCondition)) layout.footer(document.configuration.branchCondition, 7.5, 5);
    return layout.finish();
}

} // namespace valtora
