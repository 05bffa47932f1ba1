/*
 * Shows one loaded invoice in a dialog whose content is built once, in the constructor, and is not
 * updated afterwards. Header, figure tiles and the table of lines sit in one scroll area, so they
 * scroll together. sizeHint() measures that content to find the opening width, and showEvent()
 * then fits the dialog to the screen it appears on.
 */
#include "features/operations/view/invoice_details_dialog.h"

#include "ui/format/pos_formatters.h"
#include "ui/glyphs/glyph.h"
#include "ui/theme/company_theme.h"
#include "ui/widgets/data_table.h"
#include "ui/widgets/fit_into_room.h"
#include "ui/widgets/metric_tile.h"
#include "ui/widgets/plain_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace valtora {

namespace {

// The line's own text wins. If it is missing or empty the product's text is used, and if that is
// missing too the cell stays empty.
QString lineDescription(const InvoiceDetailsLine& line)
{
    if (line.lineDescription && !line.lineDescription->isEmpty()) return *line.lineDescription;
    return line.productDescription.value_or(QString());
}

} // namespace

InvoiceDetailsDialog::InvoiceDetailsDialog(const InvoiceDetails& details, QWidget* parent)
    : QDialog(parent), details_(details)
{
    setObjectName(QStringLiteral("invoice_details_dialog"));
    setWindowTitle(tr("Invoice details"));
    setMaximumWidth(1440);
    auto* outer = new QVBoxLayout(this);
    auto* scroll = new QScrollArea;
    scroll_ = scroll;
    // Lets the content widget grow with the dialog; otherwise it would keep its own size when the
    // dialog is widened.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setSpacing(16);
    scroll->setWidget(content);

    auto* header = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->addWidget(plainLabel(tr("Invoice details"), CompanyTextStyle::labelSmall, LabelWrap::words));
    QLabel* number = plainLabel(details.header.invoiceNo, CompanyTextStyle::headlineSmall, LabelWrap::words);
    number->setObjectName(QStringLiteral("invoice_details_number"));
    titles->addWidget(number);
    header->addLayout(titles, 1);
    auto* close = new QToolButton;
    close->setObjectName(QStringLiteral("invoice_details_close"));
    close->setToolTip(tr("Close"));
    close->setText(QStringLiteral("×"));
    setButtonVariant(close, CompanyButtonVariant::icon);
    // accept() ends the dialog with finished(), the signal InvoiceLookupPage uses to tell its
    // controller that the invoice is closed.
    connect(close, &QToolButton::clicked, this, &QDialog::accept);
    header->addWidget(close, 0, Qt::AlignTop);
    layout->addLayout(header);

    const QString customer = details.header.customerName();
    auto* metrics = new QHBoxLayout;
    metrics->setSpacing(12);
    metrics->addWidget(new MetricTile(tr("Date"), formatPosDate(details.header.date)));
    // An invoice without a customer name is shown as a walk-in sale, so the tile is never blank.
    auto* customerMetric = new MetricTile(tr("Customer"), customer.isEmpty() ? tr("Walk-in customer") : customer);
    customerMetric->setObjectName(QStringLiteral("invoice_details_customer"));
    metrics->addWidget(customerMetric);
    metrics->addWidget(new MetricTile(tr("Total excl. tax"), formatPosMoney(details.header.totalBt)));
    metrics->addWidget(new MetricTile(tr("VAT"), formatPosMoney(details.header.vat)));
    metrics->addWidget(new MetricTile(tr("Total incl. tax"), formatPosMoney(details.header.totalAt)));
    metrics->addStretch(1);
    layout->addLayout(metrics);

    QList<DataTableRow> rows;
    for (const InvoiceDetailsLine& line : details.lines) {
        // A missing line number or EAN becomes an empty string and not a skipped cell, which keeps
        // the later values under their headers.
        rows.append(DataTableRow{{line.line ? QString::number(*line.line) : QString(), line.ean.value_or(QString()),
                                  lineDescription(line), formatPosNumber(line.quantity), formatPosMoney(line.price),
                                  formatPosMoney(line.discount), formatPosMoney(line.totalAt)},
                                 false,
                                 {}});
    }
    auto* table = new DataTable({{tr("Line")},
                                 {tr("EAN")},
                                 {tr("Description")},
                                 {tr("Quantity"), true},
                                 {tr("Price"), true},
                                 {tr("Discount"), true},
                                 {tr("Total incl. tax"), true}},
                                rows, 1050);
    table->setObjectName(QStringLiteral("invoice_details_lines"));
    layout->addWidget(table);
    layout->addStretch(1);
    // Opened narrower than the table, the dialog hid the total column behind a sideways scroll.
    resize(sizeHint().width(), 640);
}

// Adds to the content's width all that surrounds it: the layout margins, the frame on both sides
// and the vertical scroll bar, counted even while it is hidden so that its appearance does not
// cover the last column. Content of 1100 with margins of 11 each, no frame and a bar of 16 gives
// 1138. The constructor calls this once the table is in place.
QSize InvoiceDetailsDialog::sizeHint() const
{
    const QWidget* content = scroll_->widget();
    const QMargins margins = layout()->contentsMargins();
    const int width = content->sizeHint().expandedTo(content->minimumSizeHint()).width() + margins.left() +
                      margins.right() + 2 * scroll_->frameWidth() + scroll_->verticalScrollBar()->sizeHint().width();
    // The cap is the maximum width set in the constructor: a computed 1500 becomes 1440, and the
    // table then scrolls.
    return {qMin(width, maximumWidth()), 640};
}

void InvoiceDetailsDialog::showEvent(QShowEvent* event)
{
    // Done at show time, when the dialog's screen is settled, and before the base handler, so that
    // QDialog places the dialog by its final size. The available geometry leaves out areas such as
    // the taskbar.
    if (const QScreen* shown = screen()) fitIntoRoom(*this, shown->availableGeometry().size());
    QDialog::showEvent(event);
}

} // namespace valtora
