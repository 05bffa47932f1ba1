#pragma once

// The seeded terminal (branch "JHB") with what barcode labels read besides: the live
// POS function 34, the supervisor "sipho" (7, code 4321) who holds it with permission 1, the style
// "SS26", colour "NAVY" and size "M", and a helper that writes a product row.

#include "support/terminal_database.h"

#include <optional>
#include <string>

namespace valtora::test {

class BarcodeDatabase : public TerminalDatabase {
public:
    static constexpr auto supervisorCode = "4321";

    BarcodeDatabase();

    struct Product {
        qint64 id = 1;
        std::string ean = "6001000000011";
        std::string description = "Linen shirt";
        // Prices as stored (text, so that the column's own affinity decides); none is NULL.
        std::optional<std::string> price = "100";
        std::optional<std::string> promoPrice = "0";
        std::optional<std::string> promoStart;
        std::optional<std::string> promoEnd;
        std::optional<std::string> priceL1 = "0";
        std::optional<std::string> priceL3 = "0";
        std::optional<std::string> dfprice = "0";
        std::optional<std::string> suppRef;
        std::optional<qint64> styleId;
        std::optional<qint64> colourId;
        std::optional<qint64> sizeId;
    };
    void addProduct(const Product& product);
};

} // namespace valtora::test
