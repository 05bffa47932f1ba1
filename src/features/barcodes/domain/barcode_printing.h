#pragma once

// The vocabulary of barcode label printing: how labels lie on the roll, the product as it is
// labelled, the print queue and the prepared job, which price a label shows, why printing was
// refused, and the rules that check each of them. The label store, the label sheet and the print
// barcodes page all speak it.

#include "core/support/decimal.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <exception>

namespace valtora {

// The limits of one job, shared by the rules and the screen.
namespace barcode_limits {
inline constexpr double minWidthMm = 20;
inline constexpr double maxWidthMm = 110;
inline constexpr double minHeightMm = 15;
inline constexpr double maxHeightMm = 150;
inline constexpr int minColumns = 1;
inline constexpr int maxColumns = 4;
inline constexpr double maxGapMm = 10;
inline constexpr double maxRollWidthMm = 300;
inline constexpr int maxEntries = 1000;
inline constexpr int maxCopies = 500;
inline constexpr int maxLabels = 10000;
inline constexpr int maxEanLength = 80;
} // namespace barcode_limits

// How labels are laid out on the roll.
struct BarcodeLabelSettings {
    QString printerName; // empty: the printer is chosen in the system print dialog
    double widthMm = 55;
    double heightMm = 30; // also the height of every page
    int columns = 1;
    double gapMm = 2;

    // The width of the sheet's pages: the labels across the roll and the gaps between them.
    double rollWidthMm() const { return widthMm * columns + gapMm * (columns - 1); }

    // Throws BarcodeException(invalidSettings) for a geometry outside the limits (a not-a-number
    // included). The printer name is not checked.
    void validate() const;

    friend bool operator==(const BarcodeLabelSettings&, const BarcodeLabelSettings&) = default;
};

// One product as it is labelled.
struct BarcodeProduct {
    qint64 id = 0;
    QString ean;
    QString description;
    Decimal labelPrice; // the price the label shows, chosen by the price mode
    QString suppRef;
    QString style;
    QString colour;
    QString size;

    // Throws BarcodeException(invalidBarcode) for an id of 0 or less or an EAN that is not 1 to 80
    // printable ASCII characters, then BarcodeException(invalidQueue) for a price below 0.
    void validate() const;

    friend bool operator==(const BarcodeProduct&, const BarcodeProduct&) = default;
};

struct BarcodeQueueEntry {
    BarcodeProduct product;
    int copies = 1;

    friend bool operator==(const BarcodeQueueEntry&, const BarcodeQueueEntry&) = default;
};

// Throws BarcodeException(invalidQueue) for an empty or too long queue, copies outside 1 to 500 or
// more than 10,000 labels. The products are not looked at.
void validateBarcodeQueue(const QList<BarcodeQueueEntry>& entries);

struct BarcodePrintJob {
    BarcodeLabelSettings settings;
    QList<BarcodeQueueEntry> entries; // in queue order

    // The settings, then the queue, then each product in order.
    void validate() const;
    // The sum of all copies.
    qint64 labelCount() const;

    friend bool operator==(const BarcodePrintJob&, const BarcodePrintJob&) = default;
};

// Which price a label shows; the declared order is the order of the screen's choices.
enum class BarcodePriceMode { promoOrPrice, price, promoPrice, priceL1, priceL2, priceL3, priceL4, priceL5, dfprice };

inline constexpr BarcodePriceMode allBarcodePriceModes[] = {
    BarcodePriceMode::promoOrPrice, BarcodePriceMode::price,   BarcodePriceMode::promoPrice,
    BarcodePriceMode::priceL1,      BarcodePriceMode::priceL2, BarcodePriceMode::priceL3,
    BarcodePriceMode::priceL4,      BarcodePriceMode::priceL5, BarcodePriceMode::dfprice,
};

// The `product` column a mode names ("price", "promo_price", "price_l1", ..., "dfprice").
const char* barcodePriceColumn(BarcodePriceMode mode);

enum class BarcodeFailure { unavailable, notFound, unauthorised, invalidBarcode, invalidSettings, invalidQueue, printing };

// The one exception of the feature: it carries its failure and nothing else; the screen words it.
class BarcodeException final : public std::exception {
public:
    explicit BarcodeException(BarcodeFailure failure) noexcept : failure_(failure) {}
    BarcodeFailure failure() const noexcept { return failure_; }
    const char* what() const noexcept override { return "valtora::BarcodeException"; }

    // The one instance of each failure.
    static const BarcodeException& of(BarcodeFailure failure) noexcept;

private:
    BarcodeFailure failure_;
};

// The price as printed on a label: rounded to 2 places, halves away from zero, with a point and
// exactly two decimals, "-" in front of a negative value, no currency sign and no grouping.
QString barcodePriceText(const Decimal& price);

} // namespace valtora
