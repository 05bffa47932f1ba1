// The label sheet of the largest job (10,000 labels: 10,000 pages on one column, or 2,500 pages on
// four), against the same texts and bars drawn on a bare QPdfWriter in the same font: what the
// band layout, the fitting of each text to its band and the exact page sizes cost on top of
// writing the PDF. Reports the PDF's size and the process's peak memory.

#include "bench_bare_pdf.h"
#include "bench_support.h"

#include "core/fonts/company_fonts.h"
#include "core/printing/code128_symbol.h"
#include "features/barcodes/data/native_pdf_barcode_label_printer.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>

#include <sys/resource.h>

#include <benchmark/benchmark.h>

namespace {

using namespace valtora;

// Reads the process's high-water mark from getrusage, which Linux gives in kilobytes, so 2,097,152
// becomes 2048. The mark never falls: a benchmark that runs after a hungrier one reports at least
// that one's peak, so run one alone through a filter to learn its own figure.
double peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// 20 products of 500 copies each: the most one job may hold.
BarcodePrintJob largestJob(int columns)
{
    BarcodePrintJob job;
    // drawBare steps 57 mm from column to column, which is the 55 and the 2 given here added
    // together; change them in both places or the two PDFs no longer match.
    job.settings = BarcodeLabelSettings{QStringLiteral("Zebra"), 55, 30, columns, 2};
    for (int i = 0; i < 20; ++i) {
        BarcodeProduct product;
        product.id = i + 1;
        // Eight fixed digits and the index padded to five make a 13-digit text: i = 7 gives
        // 6009014800007, so each product gets different bars.
        product.ean = QStringLiteral("60090148%1").arg(i, 5, 10, QLatin1Char('0'));
        product.description = QStringLiteral("Relaxed-fit linen shirt number %1, washed sand").arg(i + 1);
        product.labelPrice = *Decimal::parse("299.95");
        product.style = QStringLiteral("RLX");
        product.colour = QStringLiteral("SND");
        product.size = QStringLiteral("M");
        product.suppRef = QStringLiteral("SR-%1").arg(i, 6, 10, QLatin1Char('0'));
        job.entries.append(BarcodeQueueEntry{product, 500});
    }
    return job;
}

// The job and the builder are made before the loop, so only buildNow and reading its result are
// timed. The size reported is that of the last sheet built.
void buildSheet(benchmark::State& state, int columns)
{
    const BarcodePrintJob job = largestJob(columns);
    const BarcodeLabelPdfBuilder builder;
    std::size_t bytes = 0;
    for (auto _ : state) {
        const BarcodeLabelSheet sheet = builder.buildNow(job);
        bytes = std::size_t(sheet.bytes.size());
        benchmark::DoNotOptimize(sheet.bytes.constData());
    }
    state.counters["pdf_bytes"] = double(bytes);
    state.counters["peak_rss_mb"] = peakMegabytes();
}

// The same texts at fixed sizes in the same places, and the same bars, without any layout.
void drawBare(benchmark::State& state, int columns)
{
    const BarcodePrintJob job = largestJob(columns);
    // A font that can't be loaded gives the id -1 and no families; value(0) then yields an empty
    // name instead of failing, and the text is drawn in a fallback font.
    const int id = QFontDatabase::addApplicationFont(company_fonts::resourcePath(company_fonts::regularFontAsset));
    const QString family = QFontDatabase::applicationFontFamilies(id).value(0);
    // Taken from the label builder itself, so that the bare pages have the size the job's settings
    // ask for.
    const PageFormat format = BarcodeLabelPdfBuilder::pageFormat(job.settings);
    // Device units per millimetre, about 47.24. The 1200 must equal the resolution that
    // drawBarePdf sets, or texts and bars shift and scale against the page.
    constexpr double perMm = 1200 / 25.4;
    std::size_t bytes = 0;
    for (auto _ : state) {
        const QByteArray pdf = bench::drawBarePdf(format.pageLayout(), [&](QPdfWriter& writer, QPainter& painter) {
            QFont font(family);
            font.setPointSizeF(8);
            painter.setFont(font);
            int column = 0;
            // The writer begins with its first page already open, so a newPage before the first
            // label would leave a blank page in front.
            bool first = true;
            for (const BarcodeQueueEntry& entry : job.entries) {
                const BarcodeProduct& p = entry.product;
                // Encoded once per product and reused for its 500 copies, so a PDF costs 20
                // encodings, not 10,000.
                const Code128Symbol symbol = Code128Symbol::encode(p.ean);
                const QString details = QStringList{p.style, p.colour, p.size, p.suppRef}.join(QStringLiteral(" / "));
                const QString price = barcodePriceText(p.labelPrice);
                for (int copy = 0; copy < entry.copies; ++copy) {
                    if (column == columns) column = 0;
                    // On four columns labels 0 to 3 share the open page; at label 4 the column
                    // wraps from 4 to 0 and a new page starts. That makes 2,499 newPage calls for
                    // 10,000 labels, and 9,999 on one column.
                    if (column == 0 && !first) writer.newPage();
                    first = false;
                    const double left = column * 57 * perMm;
                    // A point given to drawText is the left end of the baseline, not a top corner,
                    // and nothing is wrapped or shrunk to fit.
                    painter.drawText(QPointF(left + 2 * perMm, 5 * perMm), p.description);
                    painter.drawText(QPointF(left + 2 * perMm, 8 * perMm), details);
                    painter.drawText(QPointF(left + 2 * perMm, 12 * perMm), price);
                    painter.drawText(QPointF(left + 2 * perMm, 27 * perMm), p.ean);
                    // The bars share 45 mm however many modules the symbol has: at 100 modules one
                    // is 0.45 mm, about 21.3 units. Starting 5 mm in, they leave 5 mm on the right
                    // of a 55 mm label.
                    const double module = 45 * perMm / symbol.widthModules;
                    for (const Code128Symbol::Bar& bar : symbol.bars) {
                        painter.fillRect(
                            QRectF(left + 5 * perMm + bar.left * module, 14 * perMm, bar.width * module, 11 * perMm),
                            Qt::black);
                    }
                    ++column;
                }
            }
        });
        bytes = std::size_t(pdf.size());
        benchmark::DoNotOptimize(pdf.constData());
    }
    state.counters["pdf_bytes"] = double(bytes);
    state.counters["peak_rss_mb"] = peakMegabytes();
}

void BM_LabelSheet10000Pages1Column(benchmark::State& state)
{
    buildSheet(state, 1);
}
void BM_BareLabels10000Pages1Column(benchmark::State& state)
{
    drawBare(state, 1);
}
void BM_LabelSheet2500Pages4Columns(benchmark::State& state)
{
    buildSheet(state, 4);
}
void BM_BareLabels2500Pages4Columns(benchmark::State& state)
{
    drawBare(state, 4);
}

} // namespace

// A fixed count replaces the library's own search for a long enough run, so each benchmark writes
// its PDF three times.
BENCHMARK(BM_LabelSheet10000Pages1Column)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BareLabels10000Pages1Column)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LabelSheet2500Pages4Columns)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BareLabels2500Pages4Columns)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    valtora::bench::preferOffscreenPlatform();
    // Must exist before a benchmark loads fonts or paints text, and must outlive the run below.
    QGuiApplication application(argc, argv);
    // Each sheet is paired with the bare drawing of the same column count; the names repeat the
    // functions registered above and must be renamed with them.
    return valtora::bench::runWithRatios(
        argc, argv,
        {{"BM_LabelSheet10000Pages1Column", "BM_BareLabels10000Pages1Column", "<= 3"},
         {"BM_LabelSheet2500Pages4Columns", "BM_BareLabels2500Pages4Columns", "<= 3"}});
}
