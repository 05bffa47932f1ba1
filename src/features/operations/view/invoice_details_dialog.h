#pragma once

#include "features/operations/domain/invoice_lookup.h"

#include <QDialog>

namespace valtora {

// One invoice of the lookup: its number, the date, customer and totals as figure tiles, and its
// lines. At most 1440 px wide; the content scrolls.
class InvoiceDetailsDialog : public QDialog {
    Q_OBJECT

public:
    explicit InvoiceDetailsDialog(const InvoiceDetails& details, QWidget* parent = nullptr);

    const InvoiceDetails& details() const { return details_; }

private:
    InvoiceDetails details_;
};

} // namespace valtora
