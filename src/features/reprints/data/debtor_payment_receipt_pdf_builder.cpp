/*
 * Turns a debtor payment reprint job into PDF bytes and the page format they were drawn for. The
 * builder first checks the job and reads its payload into a document, then a renderer picks the
 * page size and margins and has a Layout compose the content as page blocks. A4 and roll receipts
 * share the helpers that make titles, rows and groups of fields, but A4 arranges them in cards and
 * tables while the roll stacks them in one column. Bad input ends as an invalidPayload failure
 * before anything is drawn.
 */
#include "features/reprints/data/debtor_payment_receipt_pdf_builder.h"

#include "core/printing/paged_document.h"
#include "core/printing/slip_document_writer.h"

namespace valtora {

namespace {

namespace blocks = pageblocks;

// The roll prints its text in black and takes just `line` from this palette, for the rules in the
// totals and the footer.
const QColor navy(0x17, 0x4C, 0x67);
const QColor gold(0xD6, 0xA8, 0x4B);
const QColor grey(0x65, 0x73, 0x7C);
const QColor line(0xCB, 0xD7, 0xDD);
const QColor cardFill(0xF5, 0xF8, 0xF9);
const QColor bandFill(0xE8, 0xF6, 0xF4);
const QColor teal(0x0F, 0x7B, 0x78);
const QColor ink(0x14, 0x24, 0x2D);

// Rounded half away from zero to 2 places, with exactly two decimals and no grouping.
QString amountText(const Decimal& value)
{
    return QString::fromStdString(value.toFixed(2));
}

// A balance that is absent prints as a dash, which keeps it apart from a known balance of 0.00.
QString optionalAmountText(const std::optional<Decimal>& value)
{
    return value ? amountText(*value) : QStringLiteral("-");
}

QString plainNumber(qint64 value)
{
    return QString::number(value);
}

// The calendar date as written, without zone conversion.
QString dateText(const QDateTime& value)
{
    return value.date().toString(QStringLiteral("dd/MM/yyyy"));
}

// Composes the blocks of one receipt. It keeps references to the document and its receipt, so the
// document must outlive it, and it reads the format once to settle colours and the body size: 8
// for A4, 7.5 for the roll.
class Layout {
public:
    explicit Layout(const DebtorPaymentReceiptDocument& document)
        : document_(document), receipt_(document.receipt), a4_(document.format == ReprintFormat::a4),
          bodySize_(a4_ ? 8 : 7.5)
    {
    }

    QString label(const char* key) const { return document_.labels.text(QString::fromLatin1(key)); }

    // Puts the receipt's currency code before the amount, unless there is no code or it is MULTI,
    // where no single currency applies. With EUR, 12.5 reads "EUR 12.50"; with MULTI it reads
    // "12.50".
    QString moneyText(const Decimal& value) const
    {
        const QString code = receipt_.currencyCode;
        if (code.isEmpty() || code == QLatin1String("MULTI")) return amountText(value);
        return code + QLatin1Char(' ') + amountText(value);
    }

    // Marks a settlement discount by adding its label in brackets. The A4 allocation table prints
    // the bare payType instead, so the mark shows only where the payments themselves are listed.
    QString payTypeText(const DebtorPaymentReceiptLine& line) const
    {
        if (!line.settlementDiscount) return line.payType;
        return line.payType + QStringLiteral(" (") + label("settlementDiscount") + QLatin1Char(')');
    }

    PagedTextStyle style(qreal size, bool bold = false, QColor colour = Qt::black) const
    {
        return PagedTextStyle{size, bold, colour};
    }

    // Label on the left and value right-aligned, weighted 5 to 6 with a spacer between them. It
    // prints even when the value is empty; lines that should vanish when blank go through field().
    PageBlockPtr row(const QString& labelText, const QString& value, bool bold = false) const
    {
        const PagedTextStyle labelStyle = style(bodySize_, bold, a4_ ? grey : QColor(Qt::black));
        return blocks::column({blocks::gap(2),
                               blocks::row({RowPart{blocks::text(labelText, labelStyle), 5}, RowPart{nullptr, 0, 6},
                                            RowPart{blocks::text(value, style(bodySize_, bold), Qt::AlignRight), 6}}),
                               blocks::gap(2)});
    }

    // Leaves the whole line out when the value is empty or only whitespace, so no label stands
    // alone. The value is trimmed for the test only and printed as it came.
    void field(QList<PageBlockPtr>& into, const char* key, const QString& value) const
    {
        if (!value.trimmed().isEmpty()) into << row(label(key), value);
    }

    QList<PageBlockPtr> blockTitle(const char* key) const
    {
        return {blocks::text(label(key), style(8, true, a4_ ? navy : QColor(Qt::black))), blocks::gap(6)};
    }

    QList<PageBlockPtr> sectionTitle(const char* key) const
    {
        return QList<PageBlockPtr>{blocks::gap(12)} + blockTitle(key);
    }

    PageBlockPtr bodyText(QString text, bool bold = false) const
    {
        // The pair must be replaced before the single carriage return. "a\r\nb" then becomes one
        // line break; in the other order it would become "a\n\nb", with an empty line between.
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
        return blocks::column({blocks::text(text, style(bodySize_, bold)), blocks::gap(3)});
    }

    PageBlockPtr rule(const QColor& colour = QColor()) const
    {
        // An invalid colour, the default argument, means the format's own: the pale `line` on A4
        // and black on the roll.
        const QColor shown = colour.isValid() ? colour : a4_ ? line : QColor(Qt::black);
        return blocks::column({blocks::gap(3), blocks::rule(0.5, shown), blocks::gap(3)});
    }

    PageBlockPtr cards(const QList<PageBlockPtr>& left, const QList<PageBlockPtr>& right) const
    {
        const BoxStyle card{QMarginsF(10, 10, 10, 10), cardFill, 0.6, line, 0, QColor()};
        return blocks::row({RowPart{blocks::box(blocks::column(left), card), 1}, RowPart{nullptr, 0, 10},
                            RowPart{blocks::box(blocks::column(right), card), 1}});
    }

    QList<PageBlockPtr> receivedBy() const
    {
        QList<PageBlockPtr> out = blockTitle("receivedBy");
        out << bodyText(receipt_.companyName, true);
        if (!receipt_.companyAddress.isEmpty()) out << bodyText(receipt_.companyAddress);
        field(out, "phone", receipt_.companyPhone);
        field(out, "email", receipt_.companyEmail);
        field(out, "branch", receipt_.paymentBranchName);
        field(out, "companyRegistration", receipt_.companyCrn);
        field(out, "vatNumber", receipt_.companyVatNo);
        return out;
    }

    QList<PageBlockPtr> debtorAccount() const
    {
        QList<PageBlockPtr> out = blockTitle("debtorAccount");
        out << bodyText(receipt_.customerName, true);
        if (!receipt_.customerAddress.isEmpty()) out << bodyText(receipt_.customerAddress);
        field(out, "customerNo", receipt_.customerNo);
        // A number is never blank, so field() does not drop this line, and an id of 0 prints as
        // "0". The terminal number in postingDetails() behaves the same way.
        field(out, "customerId", plainNumber(receipt_.customerId));
        field(out, "phone", receipt_.customerPhone);
        field(out, "email", receipt_.customerEmail);
        return out;
    }

    QList<PageBlockPtr> postingDetails() const
    {
        QList<PageBlockPtr> out = blockTitle("postingDetails");
        out << row(label("paymentNo"), document_.number);
        // Converted to the machine's time zone before the date is taken, so date and time agree:
        // 23:30 UTC prints as 00:30 of the next day where the zone is one hour ahead. Invoice
        // dates skip this conversion and keep the day they carry.
        const QDateTime local = receipt_.postedAt.toLocalTime();
        out << row(label("postedAt"),
                   dateText(local) + QLatin1Char(' ') + local.time().toString(QStringLiteral("HH:mm")));
        field(out, "shiftNo", receipt_.shiftNo);
        field(out, "terminalNo", plainNumber(receipt_.terminalNo));
        return out;
    }

    QList<PageBlockPtr> authorisation() const
    {
        QList<PageBlockPtr> out = blockTitle("authorisation");
        field(out, "authorisedBy", receipt_.authoriser);
        field(out, "processedBy", receipt_.createdBy);
        // Counts allocations over all payments, not distinct invoices. Two payments with 2 and 1
        // allocations give 2 payment methods and 3 allocations, even if both paid towards the same
        // invoice.
        qint64 allocations = 0;
        for (const DebtorPaymentReceiptLine& payment : receipt_.payments)
            allocations += payment.allocations.size();
        out << row(label("paymentMethods"), plainNumber(receipt_.payments.size()));
        out << row(label("invoiceAllocations"), plainNumber(allocations));
        return out;
    }

    // The balances before and after are shown only when the receipt carries them, each on its own,
    // while the amount received is always printed. The figures are taken from the receipt as they
    // are; nothing is added up here.
    QList<PageBlockPtr> totals() const
    {
        QList<PageBlockPtr> out;
        if (receipt_.balanceBeforePayment) {
            out << row(label("accountBalanceBefore"), moneyText(*receipt_.balanceBeforePayment));
        }
        if (receipt_.remainingBalance) out << row(label("accountBalanceAfter"), moneyText(*receipt_.remainingBalance));
        // The colour is passed explicitly, so this rule is pale on the roll too, where rule()
        // would otherwise draw it black.
        out << rule(line);
        out << row(label("amountReceived"), moneyText(receipt_.totalPaid), true);
        return out;
    }

    QList<PageBlockPtr> auditConfirmation() const
    {
        QList<PageBlockPtr> out = blockTitle("auditConfirmation");
        out << bodyText(label("debtorReceiptAuditText")) << blocks::gap(7);
        field(out, "authorisedBy", receipt_.authoriser);
        field(out, "processedBy", receipt_.createdBy);
        return out;
    }

    // A4 gets a navy banner with the company on the left and the receipt's title and number on the
    // right; the roll gets centred black lines closed by a rule. Both add the copy label only when
    // the document is marked as a copy.
    PageBlockPtr heading() const
    {
        if (a4_) {
            const PagedTextStyle white = style(7, false, Qt::white);
            QList<PageBlockPtr> left{blocks::text(receipt_.companyName, style(16, true, Qt::white)), blocks::gap(5),
                                     blocks::text(label("accountsReceivableDocument"), white)};
            QList<PageBlockPtr> right{blocks::text(label("paymentReceipt"), style(18, true, Qt::white), Qt::AlignRight),
                                      blocks::gap(4),
                                      blocks::text(document_.number, style(9, false, gold), Qt::AlignRight)};
            if (document_.isCopy) right << blocks::text(label("copy"), style(8, false, Qt::white), Qt::AlignRight);
            const BoxStyle banner{QMarginsF(14, 14, 14, 14), navy, 0, QColor(), 3, gold};
            return blocks::column({blocks::box(blocks::row({RowPart{blocks::column(left), 1}, RowPart{nullptr, 0, 14},
                                                            RowPart{blocks::column(right), 1}}),
                                               banner),
                                   blocks::gap(10)});
        }
        QList<PageBlockPtr> column{blocks::text(receipt_.companyName, style(13, true), Qt::AlignHCenter),
                                   blocks::text(label("paymentReceipt"), style(11, true), Qt::AlignHCenter)};
        if (document_.isCopy) column << blocks::text(label("copy"), style(9), Qt::AlignHCenter);
        column << blocks::text(document_.number, style(9), Qt::AlignHCenter) << rule() << blocks::gap(10);
        return blocks::column(column);
    }

    // Called back with the page and the page count, so the text follows the finished layout: page
    // 2 of 3 reads as the page label followed by "2 / 3".
    PageBlockPtr footer(int page, int pageCount) const
    {
        const PagedTextStyle small = style(6.5);
        const QString pageText = label("page") + QLatin1Char(' ') + QString::number(page) + QStringLiteral(" / ") +
                                 QString::number(pageCount);
        return blocks::column({blocks::gap(10), blocks::rule(0.5, line), blocks::gap(2),
                               blocks::row({RowPart{blocks::text(label("generatedBy"), small), 1},
                                            RowPart{blocks::text(pageText, small, Qt::AlignRight), 0, 70}})});
    }

    PagedTable table(QList<PagedTable::Column> columns, QList<QStringList> rows) const
    {
        PagedTable table;
        // Alignment goes by position: the first three columns are left-aligned and the rest
        // right-aligned. Both A4 tables keep their texts and dates in the first three and their
        // figures after them, so a column inserted early would shift a text column to the
        // right-aligned side.
        for (qsizetype i = 0; i < columns.size(); ++i)
            columns[i].alignment = i < 3 ? Qt::AlignLeft : Qt::AlignRight;
        table.columns = std::move(columns);
        table.rows = std::move(rows);
        table.headerStyle = style(7.5, true, Qt::white);
        table.headerFill = navy;
        table.bodyStyle = style(7.5, false, ink);
        table.oddRowFill = Qt::white;
        table.evenRowFill = cardFill;
        table.gridColour = line;
        return table;
    }

    void addA4Content(PagedDocument& document) const
    {
        const BoxStyle band{QMarginsF(12, 9, 12, 9), bandFill, 0, QColor(), 0, QColor()};
        document.add(blocks::box(
            blocks::row(
                {RowPart{blocks::text(label("paymentPostedAndAllocated"), style(9, true, teal)), 1},
                 RowPart{blocks::text(moneyText(receipt_.totalPaid), style(14, true, teal), Qt::AlignRight), 0, 180}},
                Qt::AlignVCenter),
            band));
        document.add(blocks::gap(10));
        document.add(cards(receivedBy(), debtorAccount()));
        document.add(blocks::gap(10));
        document.add(cards(postingDetails(), authorisation()));

        document.add(blocks::column(sectionTitle("payments")), true);
        QList<QStringList> payments;
        for (const DebtorPaymentReceiptLine& payment : receipt_.payments) {
            // The cells must follow the column order given to table() below. A missing reference
            // becomes a dash because the cell has to exist, whereas the roll drops the line. The
            // rate uses its own toString(), since amountText() would turn 1.0845 into 1.08.
            payments << QStringList{payTypeText(payment),
                                    payment.reference.isEmpty() ? QStringLiteral("-") : payment.reference,
                                    payment.currencyCode,
                                    amountText(payment.currencyQuantity),
                                    QString::fromStdString(payment.rate.toString()),
                                    amountText(payment.amount)};
        }
        document.add(table({{label("paymentMethod"), 1.4},
                            {label("reference"), 1.8},
                            {label("currency"), 0.8},
                            {label("currencyQuantity"), 1.1},
                            {label("rate"), 0.7},
                            {label("amount"), 1.1}},
                           payments));

        document.add(blocks::column(sectionTitle("invoiceAllocations")), true);
        QList<QStringList> allocations;
        // Flattens the allocations to one row each and repeats the payment's type, which is the
        // only link back to the payment. A payment without allocations adds no row.
        for (const DebtorPaymentReceiptLine& payment : receipt_.payments) {
            for (const DebtorPaymentReceiptAllocation& allocation : payment.allocations) {
                allocations << QStringList{payment.payType,
                                           allocation.invoiceNo,
                                           dateText(allocation.invoiceDate),
                                           optionalAmountText(allocation.balanceBefore),
                                           amountText(allocation.allocatedAmount),
                                           optionalAmountText(allocation.remainingBalance)};
            }
        }
        document.add(table({{label("paymentMethod"), 1.1},
                            {label("invoiceNo"), 1.5},
                            {label("date"), 1.0},
                            {label("openingBalance"), 1.2},
                            {label("allocated"), 1.1},
                            {label("remainingBalance"), 1.2}},
                           allocations));

        document.add(blocks::gap(12));
        document.add(cards(auditConfirmation(), totals()));
    }

    // Prints each allocation directly below its payment, so no payment type has to be repeated as
    // in the A4 table. A payment without allocations goes straight to its closing rule.
    void addRollContent(PagedDocument& document) const
    {
        const auto addAll = [&document](const QList<PageBlockPtr>& list) {
            for (const PageBlockPtr& block : list)
                document.add(block);
        };
        addAll(receivedBy());
        document.add(rule());
        addAll(debtorAccount());
        document.add(rule());
        addAll(postingDetails());
        addAll(authorisation());

        document.add(blocks::column(sectionTitle("payments")), true);
        for (const DebtorPaymentReceiptLine& payment : receipt_.payments) {
            QList<PageBlockPtr> lineBlocks{row(payTypeText(payment), amountText(payment.amount), true)};
            field(lineBlocks, "reference", payment.reference);
            lineBlocks << row(label("currency"), payment.currencyCode)
                       << row(label("currencyQuantity"), amountText(payment.currencyQuantity))
                       << row(label("rate"), QString::fromStdString(payment.rate.toString()));
            document.add(blocks::column(lineBlocks));
            for (const DebtorPaymentReceiptAllocation& allocation : payment.allocations) {
                document.add(
                    blocks::column({blocks::gap(5), row(label("invoiceNo"), allocation.invoiceNo, true),
                                    row(label("date"), dateText(allocation.invoiceDate)),
                                    row(label("openingBalance"), optionalAmountText(allocation.balanceBefore)),
                                    row(label("allocated"), amountText(allocation.allocatedAmount)),
                                    row(label("remainingBalance"), optionalAmountText(allocation.remainingBalance))}));
            }
            document.add(rule());
        }
        document.add(blocks::column(totals()));
        // The title and text are added here without auditConfirmation(), because the names it
        // would add already stand in the authorisation lines above.
        document.add(blocks::column(sectionTitle("auditConfirmation")), true);
        document.add(bodyText(label("debtorReceiptAuditText")));
    }

private:
    const DebtorPaymentReceiptDocument& document_;
    const DebtorPaymentReceipt& receipt_;
    bool a4_;
    qreal bodySize_;
};

} // namespace

// Depends on the document's format alone. render() lays out with it and build() returns it beside
// the bytes, so the reported size matches the drawn one.
PageFormat ReceiptRenderer::pageFormat() const
{
    if (document_.format == ReprintFormat::a4) return PageFormat{210, 297, 20, 20, 20, 20};
    return PageFormat::millimetres(76, 297, 2);
}

QByteArray ReceiptRenderer::render() const
{
    const Layout layout(document_);
    const bool a4 = document_.format == ReprintFormat::a4;
    // Margins are in points, in the order left, top, right, bottom. On the roll the left one adds
    // 2 mm to the common 8: at 72 points to the inch that is about 5.67 + 8 = 13.67.
    const QMarginsF margins =
        a4 ? QMarginsF(26, 26, 26, 26) : QMarginsF(2 * PageFormat::pointsPerMillimetre + 8, 8, 8, 8);
    PagedDocument document(pageFormat(), margins,
                           PagedDocumentInfo{layout.label("paymentReceipt") + QLatin1Char(' ') + document_.number,
                                             document_.receipt.companyName, document_.receipt.customerName,
                                             QString::fromLatin1(documentAuthor)});
    document.setHeading(layout.heading());
    // The footer callback holds `layout` by reference, so `layout` must stay alive until
    // document.render() has returned.
    document.setFooter([&layout](int page, int pageCount) { return layout.footer(page, pageCount); });
    if (a4)
        layout.addA4Content(document);
    else
        layout.addRollContent(document);
    return document.render();
}

// Accepts only a debtor payment with 1 to 5 copies; 0 or 6 fails as invalidPayload, and so does a
// payload that cannot be read. The copies are checked here but not carried into the document,
// which describes a single receipt.
DebtorPaymentReceiptDocument DebtorPaymentReceiptPdfBuilder::buildDocument(const ReprintJob& job,
                                                                           const ReprintLabels& labels)
{
    if (job.kind != ReprintKind::debtorPayment || job.copies < 1 || job.copies > 5) {
        failReprint(ReprintFailure::invalidPayload);
    }
    DebtorPaymentReceiptDocument document;
    try {
        document.receipt = DebtorPaymentReceipt::fromJson(job.payload);
    } catch (const std::exception&) { // the format error, or any other reading failure
        failReprint(ReprintFailure::invalidPayload);
    }
    document.format = job.format;
    document.isCopy = job.isCopy;
    document.labels = labels;
    // Taken from the receipt just read, so it has to come after fromJson(). The heading, the
    // posting details and the PDF title all use this number.
    document.number = document.receipt.number();
    return document;
}

// Nothing is awaited inside, so the PDF is built in one go on the calling thread. A failure from
// buildDocument() reaches the caller when it awaits the task.
QCoro::Task<ReprintPdf> DebtorPaymentReceiptPdfBuilder::build(ReprintJob job, ReprintLabels labels)
{
    const ReceiptRenderer renderer(buildDocument(job, labels));
    co_return ReprintPdf{renderer.render(), renderer.pageFormat()};
}

} // namespace valtora
