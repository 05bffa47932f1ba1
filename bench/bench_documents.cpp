// Building a receipt PDF of 5 and of 100 lines, against drawing the same text on a bare QPdfWriter
// page in the same fonts: what the layout, the measuring and the Code 128 cost on top of writing PDF.

#include "bench_bare_pdf.h"
#include "bench_support.h"

#include "core/fonts/company_fonts.h"
#include "core/printing/slip_document_writer.h"
#include "features/sales/data/receipts/receipt_pdf_builder.h"
#include "features/sales/domain/receipts/receipt_computations.h"
#include "features/sales/domain/receipts/receipt_labels.h"
#include "l10n/app_localizations.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>

#include <benchmark/benchmark.h>

namespace {

using namespace valtora;

// The result of parse is dereferenced without a check, so callers must pass text that parses as a
// decimal, which the literals in this file do.
Decimal dec(const char* text)
{
    return *Decimal::parse(text);
}

// Both the builder benchmark and the bare page start from this document, so a change to its
// contents moves both sides of the ratio. The same line count gives the same receipt on every run,
// because even the date is fixed.
ReceiptDocument receipt(int lineCount)
{
    ReceiptDocument document;
    // The total is left for later, since it is known once the lines have been summed. The 4.50
    // here is the change and must agree with the 4.50 added to the cash payment below.
    document.transaction = LocalPostedTransaction{QStringLiteral("INVHM2Z000123"), LocalTransactionKind::invoice,
                                                  dec("0"), dec("0"), dec("4.50")};
    document.configuration.branchName = QStringLiteral("Harbour Mall");
    document.configuration.vatBranch = true;
    document.configuration.branchAddress = QStringLiteral("14 Quay Street");
    document.configuration.branchCity = QStringLiteral("Port Louis");
    document.configuration.companyVatNo = QStringLiteral("VAT20391187");
    document.configuration.branchMessage = QStringLiteral("Thank you for shopping with us.");
    document.loginName = QStringLiteral("Maria Lopez");
    document.date = QDateTime(QDate(2025, 2, 3), QTime(9, 5, 7));
    document.labels = receiptLabels(AppLocalizationsEn());
    Decimal total;
    for (int i = 0; i < lineCount; ++i) {
        LocalSaleLine line;
        line.product.ean = QStringLiteral("60012345%1").arg(i, 5, 10, QLatin1Char('0'));
        line.product.description = QStringLiteral("Product number %1 of the sale").arg(i + 1);
        line.product.basePrice = dec("120.00");
        line.product.vatPercentage = dec("15");
        // Quantities cycle through 1, 2 and 3, so five lines carry 1, 2, 3, 1 and 2, nine items in
        // all.
        line.quantity = Decimal::fromInt(1 + i % 3);
        // The price is below the base price of 120.00, so the lines are sold at less than their
        // base price.
        line.unitPrice = dec("99.95");
        // The line is asked for its total after quantity and price are set, because the sum feeds
        // the receipt total and the payment.
        total = total + line.totalAt();
        document.lines.append(line);
    }
    document.transaction.total = total;
    LocalSalePayment cash;
    cash.payType.description = QStringLiteral("Cash");
    cash.amount = total + dec("4.50");
    document.payments = {cash};
    return document;
}

// The texts the receipt prints, one row each.
QStringList receiptTexts(const ReceiptDocument& document)
{
    // The address, date and time are written out as literals that repeat the values set in
    // receipt(), so a change there has to be made here too.
    QStringList texts{document.configuration.branchName,
                      document.labels.titles.invoice,
                      QStringLiteral("14 Quay Street, Port Louis"),
                      document.labels.header.vatNumber,
                      document.configuration.companyVatNo,
                      document.labels.header.referenceNumber,
                      document.transaction.number,
                      document.labels.header.date,
                      QStringLiteral("2025-02-03"),
                      document.labels.header.time,
                      QStringLiteral("09:05:07"),
                      document.labels.header.assistant,
                      document.loginName};
    // Each sale line adds six strings to the 13 above and the 13 below, so 5 lines give 56 strings
    // and 100 lines give 626.
    for (const LocalSaleLine& line : document.lines) {
        texts << line.product.ean << line.product.description << receiptMoney(line.product.basePrice)
              << receiptMoney(receiptLineDiscountAmount(line)) << receiptCompactQuantity(line.quantity)
              << receiptMoney(line.totalAt());
    }
    // Taking the first payment requires a non-empty list, which receipt() guarantees by setting
    // one cash payment.
    texts << document.labels.totals.totalDue << receiptMoney(document.transaction.total)
          << document.labels.totals.vatCharged << receiptMoney(receiptVatCharged(document))
          << document.labels.totals.itemCount << receiptCompactQuantity(receiptItemCount(document.lines))
          << document.labels.totals.totalDiscount << receiptMoney(receiptTotalDiscount(document.lines))
          << QStringLiteral("Cash") << receiptMoney(document.payments.first().amount) << document.labels.totals.change
          << receiptMoney(document.transaction.change) << document.configuration.branchMessage;
    return texts;
}

void buildReceipt(benchmark::State& state, int lines)
{
    // The document is made before the loop, so its construction stays out of the measured time.
    const ReceiptDocument document = receipt(lines);
    std::size_t bytes = 0;
    for (auto _ : state) {
        const QByteArray pdf = ReceiptPdfBuilder::build(document);
        bytes = std::size_t(pdf.size());
        // Handing the data pointer to the library keeps the compiler from dropping a result that
        // is otherwise read for its size alone.
        benchmark::DoNotOptimize(pdf.constData());
    }
    state.counters["pdf_bytes"] = double(bytes);
}

// The same texts drawn one under the other on one page of the same size, in the same two fonts.
void drawBarePage(benchmark::State& state, int lines)
{
    const ReceiptDocument document = receipt(lines);
    const QStringList texts = receiptTexts(document);
    // The page format comes from the receipt builder itself, so the bare page follows any change
    // in how the receipt's size is worked out.
    const PageFormat format = ReceiptPdfBuilder::pageFormat(document);
    // The fonts are fetched ahead of the loop, so looking them up is not charged to the bare page.
    const QFont regular = SlipDocumentWriter::font(SlipTextStyle{7.5, false, 0});
    const QFont bold = SlipDocumentWriter::font(SlipTextStyle{8, true, 0});
    std::size_t bytes = 0;
    for (auto _ : state) {
        const QByteArray pdf = bench::drawBarePdf(format.pageLayout(), [&](QPdfWriter& writer, QPainter& painter) {
            // Dividing by one more than the number of strings keeps the last baseline a step above
            // the bottom edge: 56 strings use steps of 1/57 of the height, from 1/57 to 56/57.
            const qreal step = writer.height() / qreal(texts.size() + 1);
            for (qsizetype i = 0; i < texts.size(); ++i) {
                // One string in six is bold, at indexes 1, 7, 13 and so on, so both fonts are used
                // and the painter has to switch between them.
                painter.setFont(i % 6 == 1 ? bold : regular);
                painter.drawText(QPointF(0, step * qreal(i + 1)), texts.at(i));
            }
        });
        bytes = std::size_t(pdf.size());
        benchmark::DoNotOptimize(pdf.constData());
    }
    state.counters["pdf_bytes"] = double(bytes);
}

void BM_ReceiptPdf5Lines(benchmark::State& state)
{
    buildReceipt(state, 5);
}
void BM_ReceiptPdf100Lines(benchmark::State& state)
{
    buildReceipt(state, 100);
}
void BM_BarePdfWriter5Lines(benchmark::State& state)
{
    drawBarePage(state, 5);
}
void BM_BarePdfWriter100Lines(benchmark::State& state)
{
    drawBarePage(state, 100);
}

} // namespace

BENCHMARK(BM_ReceiptPdf5Lines)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_BarePdfWriter5Lines)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ReceiptPdf100Lines)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_BarePdfWriter100Lines)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The platform preference is set before the application object because Qt picks its platform
// plugin while constructing it. The fonts are registered afterwards, since Qt's font database
// needs a running QGuiApplication.
int main(int argc, char** argv)
{
    valtora::bench::preferOffscreenPlatform();
    QGuiApplication application(argc, argv);
    valtora::company_fonts::registerCompanyFonts();
    // The pairs are matched by name as plain strings, so renaming a benchmark function means
    // changing its entry here as well.
    return valtora::bench::runWithRatios(argc, argv,
                                         {{"BM_ReceiptPdf5Lines", "BM_BarePdfWriter5Lines", "<= 3"},
                                          {"BM_ReceiptPdf100Lines", "BM_BarePdfWriter100Lines", "<= 3"}});
}
