#pragma once

// The reads of a scan and the barcode suggestions. What a scanned or typed code is, and which
// product, tag, quantity and bill of entry it brings to the sale, is decided by ScanResolution over
// what is read here.

#include "features/sales/data/sales_statements.h"
#include "features/sales/domain/local_sale_product.h"
#include "features/sales/domain/local_scan_result.h"
#include "features/sales/domain/scan_resolution.h"
#include "features/sales/domain/stored_rfid_tag.h"
#include "features/sales/domain/stored_sale_product.h"
#include "money/domain/terminal_sales_configuration.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>
#include <vector>

namespace valtora {

class SalesScanReader {
public:
    explicit SalesScanReader(SalesStatements& sql) : sql_(sql) {}

    // The undeleted product with this id, priced by the price list (TerminalSalesConfiguration::priceList).
    std::optional<StoredSaleProduct> readProduct(qint64 productId, int priceList);
    // ProductObsoleteException for an obsolete product; ProductNotAllocatedException when the
    // product has a brand that is not allocated to the branch (ScanResolution::saleability()).
    void checkSaleable(const StoredSaleProduct& stored, qint64 branchId);
    // The product's free tags at the branch, ordered by tag code, their bills of entry as stored.
    QList<StoredRfidTag> readFreeTags(qint64 productId, qint64 branchId);

    // The scanned or typed code (trimmed; ProductNotFoundException when blank) resolved at the
    // terminal's branch: the reads ScanResolution asks for, and the refusal or result it decides.
    LocalScanResult resolveCode(const QString& code, const TerminalSalesConfiguration& configuration);
    // The products whose barcode or internal code holds the trimmed query, exact and leading matches
    // first (none for a blank query).
    QList<LocalSaleProduct> findSuggestions(const QString& query, const TerminalSalesConfiguration& configuration);

private:
    std::vector<StoredSaleProduct> readBarcodeProducts(const QString& barcode, int priceList);
    std::vector<ScannedTagRow> readTagRows(const QString& tagCode, const TerminalSalesConfiguration& configuration);
    bool readBrandAllocated(qint64 branchId, qint64 brandId);

    SalesStatements& sql_;
};

} // namespace valtora
