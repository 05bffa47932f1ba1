/*
 * Checks settings, products and queues against the shared limits, and turns price modes into
 * column names and prices into label text. A check throws at the first broken rule and otherwise
 * returns without a result. The check of a whole job chains the separate ones, so a bad geometry
 * is reported before a bad queue or product.
 */
#include "features/barcodes/domain/barcode_printing.h"

#include <cmath>

namespace valtora {

namespace {

bool within(double value, double low, double high)
{
    // Both bounds are accepted; a NaN or an infinity is refused.
    return std::isfinite(value) && value >= low && value <= high;
}

[[noreturn]] void refuse(BarcodeFailure failure)
{
    throw BarcodeException::of(failure);
}

} // namespace

const BarcodeException& BarcodeException::of(BarcodeFailure failure) noexcept
{
    // The enum value is the index, so this list has to keep the declared order of BarcodeFailure
    // and grow with it.
    static const BarcodeException instances[] = {
        BarcodeException(BarcodeFailure::unavailable),     BarcodeException(BarcodeFailure::notFound),
        BarcodeException(BarcodeFailure::unauthorised),    BarcodeException(BarcodeFailure::invalidBarcode),
        BarcodeException(BarcodeFailure::invalidSettings), BarcodeException(BarcodeFailure::invalidQueue),
        BarcodeException(BarcodeFailure::printing),
    };
    return instances[static_cast<int>(failure)];
}

void BarcodeLabelSettings::validate() const
{
    using namespace barcode_limits;
    // The roll limit can fail when the single values pass: 4 columns of 80 mm with 2 mm gaps need
    // 326 mm, over the 300 allowed.
    if (!within(widthMm, minWidthMm, maxWidthMm) || !within(heightMm, minHeightMm, maxHeightMm) ||
        columns < minColumns || columns > maxColumns || !within(gapMm, 0, maxGapMm) ||
        !(rollWidthMm() <= maxRollWidthMm)) {
        refuse(BarcodeFailure::invalidSettings);
    }
}

void BarcodeProduct::validate() const
{
    if (id <= 0 || ean.isEmpty() || ean.size() > barcode_limits::maxEanLength) refuse(BarcodeFailure::invalidBarcode);
    for (const QChar c : ean) {
        if (c.unicode() < 32 || c.unicode() > 126) refuse(BarcodeFailure::invalidBarcode);
    }
    if (labelPrice < Decimal()) refuse(BarcodeFailure::invalidQueue);
}

void validateBarcodeQueue(const QList<BarcodeQueueEntry>& entries)
{
    using namespace barcode_limits;
    if (entries.isEmpty() || entries.size() > maxEntries) refuse(BarcodeFailure::invalidQueue);
    qint64 labels = 0;
    for (const BarcodeQueueEntry& entry : entries) {
        if (entry.copies < 1 || entry.copies > maxCopies) refuse(BarcodeFailure::invalidQueue);
        labels += entry.copies;
    }
    // The total needs its own check: 21 entries of 500 copies each pass one by one but add up to
    // 10,500 labels.
    if (labels > maxLabels) refuse(BarcodeFailure::invalidQueue);
}

void BarcodePrintJob::validate() const
{
    settings.validate();
    validateBarcodeQueue(entries);
    for (const BarcodeQueueEntry& entry : entries)
        entry.product.validate();
}

qint64 BarcodePrintJob::labelCount() const
{
    qint64 labels = 0;
    for (const BarcodeQueueEntry& entry : entries)
        labels += entry.copies;
    return labels;
}

const char* barcodePriceColumn(BarcodePriceMode mode)
{
    switch (mode) {
    // This is the fallback column for promoOrPrice; the promotion itself is decided in the product
    // query.
    case BarcodePriceMode::promoOrPrice:
    case BarcodePriceMode::price:
        return "price";
    case BarcodePriceMode::promoPrice:
        return "promo_price";
    case BarcodePriceMode::priceL1:
        return "price_l1";
    case BarcodePriceMode::priceL2:
        return "price_l2";
    case BarcodePriceMode::priceL3:
        return "price_l3";
    case BarcodePriceMode::priceL4:
        return "price_l4";
    case BarcodePriceMode::priceL5:
        return "price_l5";
    case BarcodePriceMode::dfprice:
        return "dfprice";
    }
    // Reached only by a value that is none of the enumerators.
    return "price";
}

QString barcodePriceText(const Decimal& price)
{
    return QString::fromStdString(price.toFixed(2));
}

} // namespace valtora
