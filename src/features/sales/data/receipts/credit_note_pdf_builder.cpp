/*
 * Lays out the balance slip of a credit note as a PDF. build() feeds a single ReceiptLayout, which
 * places each element below the one before, so the order of calls is the order on paper: heading,
 * numbers and date, amounts, barcode, branch message. The page size is fixed, unlike a receipt's,
 * which grows with its content.
 */
#include "features/sales/data/receipts/credit_note_pdf_builder.h"

#include "features/sales/data/receipts/receipt_layout.h"
#include "features/sales/domain/receipts/receipt_computations.h"

namespace valtora {

PageFormat CreditNotePdfBuilder::pageFormat()
{
    return PageFormat::roll(76, 150, 2);
}

QByteArray CreditNotePdfBuilder::build(const CreditNotePrintDocument& document)
{
    const ValidatedCreditNote& note = document.creditNote;
    const ReceiptLabels& labels = document.labels;
    ReceiptLayout layout(pageFormat(), note.number);

    // The name asks for no gap of its own, because the 4 pt below has to follow a logo as well,
    // where gapAfterName goes unused.
    layout.brandHeading(document.configuration, 0);
    layout.gap(4);
    layout.centred(labels.creditNote.title, 11, true);

    layout.rule();
    layout.pair(labels.creditNote.number, note.number);
    if (!note.invoiceNo.isEmpty()) layout.pair(labels.header.referenceNumber, note.invoiceNo);
    // The date may carry a zone (a reprint's ERP date is UTC); the slip shows the terminal's local time.
    const QDateTime local = document.date.toLocalTime();
    layout.pair(labels.header.date, local.toString(QStringLiteral("yyyy-MM-dd")));
    layout.pair(labels.header.time, local.toString(QStringLiteral("HH:mm:ss")));

    layout.rule();
    layout.pair(labels.creditNote.originalValue, receiptMoney(note.amount));
    layout.pair(labels.creditNote.amountUsed, receiptMoney(document.amountUsed));
    layout.pair(labels.creditNote.remainingBalance, receiptMoney(document.remainingBalance));

    layout.gap(12);
    layout.barcode(note.number);

    if (!document.configuration.branchMessage.isEmpty()) {
        layout.gap(10);
        layout.footer(document.configuration.branchMessage, 8, 0);
    }
    return layout.finish();
}

} // namespace valtora
