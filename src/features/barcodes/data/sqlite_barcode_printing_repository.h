#pragma once

// The label store on the operational database: the terminal's label printer, products by EAN and
// the preparation of a print job under a supervisor code. It only reads; every code and key is a
// bound value, and the only SQL chosen at run time is the price column and the product condition,
// each taken from a fixed set of texts.

#include "core/database/operational/operational_database.h"
#include "core/support/clock.h"
#include "features/barcodes/domain/barcode_printing_ports.h"
#include "till/pos_functions.h"

#include <string>

namespace valtora {

class SqliteBarcodePrintingRepository final : public BarcodePrintingRepository {
public:
    // POS function that grants barcode printing.
    static constexpr int barcodePrintingFunction = PosFunction::barcodePrinting;

    // Borrows the database and the clock, which outlive the store.
    SqliteBarcodePrintingRepository(OperationalDatabase& database, const Clock& clock);

    QCoro::Task<BarcodeLabelSettings> loadSettings(TerminalRegistration terminal) override;
    QCoro::Task<BarcodeProduct> findByEan(QString ean) override;
    QCoro::Task<BarcodePrintJob> prepare(QString supervisorCode, QList<BarcodeQueueEntry> queue, BarcodePriceMode mode,
                                         BarcodeLabelSettings settings, TerminalRegistration terminal) override;

    // The synchronous steps behind the operations.
    BarcodeLabelSettings readSettings(const TerminalRegistration& terminal);
    BarcodeProduct readByEan(const QString& ean);
    BarcodePrintJob readJob(const QString& supervisorCode, const QList<BarcodeQueueEntry>& queue, BarcodePriceMode mode,
                            const BarcodeLabelSettings& settings, const TerminalRegistration& terminal);

private:
    enum class ProductKey { ean, id };

    // The terminal's barcode printer column (trimmed), or unavailable.
    QString terminalPrinter(const TerminalRegistration& terminal);
    void authorise(const QString& supervisorCode);
    BarcodeProduct readProduct(ProductKey key, const sqlite::Value& value, BarcodePriceMode mode);
    QString today() const;

    OperationalDatabase& database_;
    const Clock& clock_;
};

} // namespace valtora
