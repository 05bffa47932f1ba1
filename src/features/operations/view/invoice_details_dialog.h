#pragma once

#include "features/operations/domain/invoice_lookup.h"

#include <QDialog>

class QScrollArea;

namespace valtora {

// One invoice of the lookup: its number, the date, customer and totals as figure tiles, and its
// lines. It opens as wide as its lines' table (at most 1440 px), within its screen's room; the
// content scrolls where the screen is smaller.
class InvoiceDetailsDialog : public QDialog {
    Q_OBJECT

public:
    explicit InvoiceDetailsDialog(const InvoiceDetails& details, QWidget* parent = nullptr);

    const InvoiceDetails& details() const { return details_; }
    // The whole content, every column of the table included.
    QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    InvoiceDetails details_;
    QScrollArea* scroll_ = nullptr;
};

} // namespace valtora
