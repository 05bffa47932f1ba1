/*
 * Lets the cashier ask for one customer's invoice lines and draws the answer as figure tiles and a
 * table. Enter or the run button leads to runReport(), which hands the number to the query; the
 * page does not wait for the answer. The query reports each change through stateChanged, and
 * render() then brings the controls, the notice and the result area in line with the query's
 * state. A copy of the state last drawn tells render() which parts can stay.
 */
#include "features/operations/view/customer_sales_report_page.h"

#include "features/operations/view/report_page_frame.h"
#include "features/operations/view/report_page_parts.h"
#include "ui/focus/page_focus.h"
#include "ui/format/pos_formatters.h"
#include "ui/widgets/data_table.h"
#include "ui/widgets/empty_state_card.h"
#include "ui/widgets/metric_tile.h"
#include "ui/widgets/plain_label.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace valtora {

namespace {

// What the page tells the cashier of each failure.
QString failureText(CustomerReportFailure failure)
{
    // notLoaded leaves the switch and shares the general text below with values outside the
    // enumeration.
    switch (failure) {
    case CustomerReportFailure::offline:
        return CustomerSalesReportPage::tr(
            "Customer sales reports require a connection to the server. Connect and try again.");
    case CustomerReportFailure::noNumber:
        return CustomerSalesReportPage::tr("Enter a customer number.");
    case CustomerReportFailure::notLoaded:
        break;
    }
    return CustomerSalesReportPage::tr("The customer sales report could not be loaded. Please try again.");
}

// Builds a new widget for an answer that has arrived, without a parent: the layout that render()
// adds it to takes it over. An answer with no rows gives a card instead of an empty table.
QWidget* reportView(const CustomerSalesReport& report)
{
    if (report.rows.isEmpty()) {
        auto* empty =
            new EmptyStateCard(reportIcon(Glyph::manageSearchRounded), CustomerSalesReportPage::tr("No results found"),
                               CustomerSalesReportPage::tr("No completed sales were found for this customer number."));
        empty->setObjectName(QStringLiteral("customer_sales_no_results"));
        return empty;
    }
    // The totals are summed from the same rows the table lists, so the tiles and the table agree.
    const QList<QWidget*> metrics{
        new MetricTile(CustomerSalesReportPage::tr("Records"), QString::number(report.rows.size()),
                       reportIcon(Glyph::badgeOutlined)),
        new MetricTile(CustomerSalesReportPage::tr("Total quantity"), formatPosNumber(report.totalQuantity()),
                       reportIcon(Glyph::storeOutlined)),
        new MetricTile(CustomerSalesReportPage::tr("Total incl. tax"), formatPosMoney(report.totalAt()),
                       reportIcon(Glyph::accountBalanceWalletOutlined))};
    QList<DataTableRow> rows;
    for (const CustomerSalesRow& row : report.rows) {
        rows.append(reportTableRow({row.invoiceNo, formatPosDate(row.date), QString::number(row.productId), row.ean,
                                    row.description, row.colour, row.size, formatPosNumber(row.quantity),
                                    formatPosMoney(row.totalAt)}));
    }
    // Cells belong to headers by position, so the order here must stay that of the cells built
    // above. The flag is set on the columns that hold numbers.
    auto* table = new DataTable({{CustomerSalesReportPage::tr("Invoice no.")},
                                 {CustomerSalesReportPage::tr("Date")},
                                 {CustomerSalesReportPage::tr("Product ID"), true},
                                 {CustomerSalesReportPage::tr("EAN")},
                                 {CustomerSalesReportPage::tr("Description")},
                                 {CustomerSalesReportPage::tr("Colour")},
                                 {CustomerSalesReportPage::tr("Size")},
                                 {CustomerSalesReportPage::tr("Quantity"), true},
                                 {CustomerSalesReportPage::tr("Total incl. tax"), true}},
                                rows, 1050);
    table->setObjectName(QStringLiteral("customer_sales_table"));
    return reportResultView(QStringLiteral("customer_sales_result"), QStringLiteral("customer_sales_metrics"), metrics,
                            table);
}

} // namespace

// Builds the controls, then the frame around them, and connects the query before the first
// drawing. No report is asked for here.
CustomerSalesReportPage::CustomerSalesReportPage(std::unique_ptr<CustomerSalesQuery> query, QWidget* parent)
    : QWidget(parent), query_(std::move(query))
{
    field_ = new QLineEdit;
    field_->setObjectName(QStringLiteral("customer_sales_search"));
    field_->setPlaceholderText(tr("Customer number"));
    connect(field_, &QLineEdit::returnPressed, this, &CustomerSalesReportPage::runReport);
    auto* fieldBox =
        reportSearchField(plainLabel(tr("Customer number"), CompanyTextStyle::labelLarge, LabelWrap::words), field_);
    run_ = new ReportRunButton(tr("Run report"), Glyph::personSearchRounded, QStringLiteral("customer_sales_run"));
    connect(run_, &QPushButton::clicked, this, &CustomerSalesReportPage::runReport);
    frame_ = std::make_unique<ReportPageFrame>(
        this, QList<QWidget*>{fieldBox, run_}, tr("Customer sales report"),
        tr("Review invoiced product history for an exact customer number from the ERP. This report requires an online "
           "connection."),
        Glyph::personSearchRounded, QStringLiteral("customer_sales_error"));
    connect(query_.get(), &CustomerSalesQuery::stateChanged, this, &CustomerSalesReportPage::render);
    PageFocus::install(this);
    // Needs field_, run_ and frame_ in place. drawn_ is still empty, so this first call draws both
    // the notice and the result area.
    render();
}

// Defined here because the header only declares ReportPageFrame, and the unique_ptr needs the
// complete type to delete it.
CustomerSalesReportPage::~CustomerSalesReportPage() = default;

void CustomerSalesReportPage::runReport()
{
    // Spaces around the number are dropped: " 1042 " asks for "1042", and a field of spaces alone
    // counts as empty. An empty number goes to refuse() and never to ask().
    const QString customerNo = field_->text().trimmed();
    if (customerNo.isEmpty())
        query_->refuse(CustomerReportFailure::noNumber, LastAnswer::dropped);
    else
        query_->ask(customerNo);
}

// Runs at every state change. The controls are set each time, while the notice and the result are
// replaced only when their part of the state differs from drawn_, so a change of loading alone
// leaves the table standing.
void CustomerSalesReportPage::render()
{
    const CustomerSalesQuery::State& state = query_->state();
    field_->setEnabled(!state.loading);
    run_->setEnabled(!state.loading);
    run_->setBusy(state.loading);
    // With no failure the frame is given nullopt in place of a text.
    if (!drawn_ || drawn_->failure != state.failure)
        frame_->showError(state.failure ? std::optional(failureText(*state.failure)) : std::nullopt);
    if (!drawn_ || drawn_->result != state.result) {
        QVBoxLayout* resultArea = frame_->resultArea();
        clearReportLayout(resultArea);
        if (state.result) {
            resultArea->addWidget(reportView(*state.result));
        } else {
            auto* empty = new EmptyStateCard(reportIcon(Glyph::personSearchRounded), tr("Review customer purchases"),
                                             tr("Enter a customer number to load completed, non-void invoice lines."));
            empty->setObjectName(QStringLiteral("customer_sales_ready"));
            resultArea->addWidget(empty);
        }
    }
    // Must come last, since the comparisons above need the state of the previous drawing.
    drawn_ = state;
}

} // namespace valtora
