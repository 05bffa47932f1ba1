#pragma once

// Products and jobs the label sheet and printer tests share.

#include "features/barcodes/domain/barcode_printing.h"

namespace valtora::test {

inline BarcodeProduct sampleProduct(qint64 id, const QString& ean, const QString& description, const char* price = "149.5")
{
    BarcodeProduct product;
    product.id = id;
    product.ean = ean;
    product.description = description;
    product.labelPrice = *Decimal::parse(price);
    return product;
}

// A product with every detail: style, colour, size and supplier reference.
inline BarcodeProduct detailedProduct()
{
    BarcodeProduct product = sampleProduct(2, QStringLiteral("6001000000028"), QStringLiteral("Chino trousers"), "499.99");
    product.style = QStringLiteral("SS26");
    product.colour = QStringLiteral("NAVY");
    product.size = QStringLiteral("M");
    product.suppRef = QStringLiteral("SR-100");
    return product;
}

inline BarcodePrintJob sampleJob(QList<BarcodeQueueEntry> entries, int columns = 1, double width = 55, double height = 30,
                                 double gap = 2)
{
    BarcodePrintJob job;
    job.settings = BarcodeLabelSettings{QStringLiteral("Zebra"), width, height, columns, gap};
    job.entries = std::move(entries);
    return job;
}

} // namespace valtora::test
