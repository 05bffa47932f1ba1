#include "features/operations/view/customer_sales_report_page.h"

#include "features/operations/view/report_page_frame.h"
#include "features/operations/view/report_page_parts.h"
#include "ui/focus/page_focus.h"
#include "ui/format/pos_formatters.h"
#include "ui/widgets/operations_empty_state.h"
#include "ui/widgets/operations_metric.h"
#include "ui/widgets/operations_table.h"
#include "ui/widgets/plain_label.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <QCoro/QCoroTask>

namespace valtora {

namespace {

// Why the report could not be shown, as the page tells the cashier.
enum class CustomerReportFailure { offline, notLoaded };

QString failureText(CustomerReportFailure failure)
{
    if (failure == CustomerReportFailure::offline)
        return CustomerSalesReportPage::tr(
            "Customer sales reports require a connection to the server. Connect and try again.");
    return CustomerSalesReportPage::tr("The customer sales report could not be loaded. Please try again.");
}

struct CustomerOutcome {
    std::optional<CustomerSalesReport> report;
    std::optional<CustomerReportFailure> failure;
};

// The failure the exception being handled stands for; only inside a handler of std::exception.
CustomerReportFailure currentFailure()
{
    try {
        throw;
    } catch (const CustomerSalesReportException& failure) {
        return failure.failure() == CustomerSalesReportFailure::unavailable ? CustomerReportFailure::offline
                                                                            : CustomerReportFailure::notLoaded;
    } catch (const std::exception&) {
        return CustomerReportFailure::notLoaded;
    }
}

QCoro::Task<CustomerOutcome> fetchCustomerSales(OnlineCustomerSalesReport* port, QString customerNo)
{
    try {
        co_return CustomerOutcome{co_await port->loadCustomerSales(std::move(customerNo)), {}};
    } catch (const std::exception&) {
        co_return CustomerOutcome{std::nullopt, currentFailure()};
    }
}

QWidget* reportView(const CustomerSalesReport& report)
{
    if (report.rows.isEmpty()) {
        auto* empty = new OperationsEmptyState(
            reportIcon(Glyph::manageSearchRounded), CustomerSalesReportPage::tr("No results found"),
            CustomerSalesReportPage::tr("No completed sales were found for this customer number."));
        empty->setObjectName(QStringLiteral("customer_sales_no_results"));
        return empty;
    }
    const QList<QWidget*> metrics{
        new OperationsMetric(CustomerSalesReportPage::tr("Records"), QString::number(report.rows.size()),
                             reportIcon(Glyph::badgeOutlined)),
        new OperationsMetric(CustomerSalesReportPage::tr("Total quantity"), formatPosNumber(report.totalQuantity()),
                             reportIcon(Glyph::storeOutlined)),
        new OperationsMetric(CustomerSalesReportPage::tr("Total incl. tax"), formatPosMoney(report.totalAt()),
                             reportIcon(Glyph::accountBalanceWalletOutlined))};
    QList<OperationsTableRow> rows;
    for (const CustomerSalesRow& row : report.rows) {
        rows.append(reportTableRow({row.invoiceNo, formatPosDate(row.date), QString::number(row.productId), row.ean,
                                    row.description, row.colour, row.size, formatPosNumber(row.quantity),
                                    formatPosMoney(row.totalAt)}));
    }
    auto* table = new OperationsTable({{CustomerSalesReportPage::tr("Invoice no.")},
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

CustomerSalesReportPage::CustomerSalesReportPage(OnlineCustomerSalesReport& report, QWidget* parent)
    : QWidget(parent), report_(report)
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
    PageFocus::install(this);
    render();
}

CustomerSalesReportPage::~CustomerSalesReportPage() = default;

void CustomerSalesReportPage::update(CustomerSalesReportPageState next)
{
    if (next == state_) return;
    state_ = std::move(next);
    render();
}

void CustomerSalesReportPage::runReport()
{
    if (state_.loading) return;
    const QString customerNo = field_->text().trimmed();
    CustomerSalesReportPageState next = state_;
    next.report.reset();
    if (customerNo.isEmpty()) {
        next.error = tr("Enter a customer number.");
        update(std::move(next));
        return;
    }
    next.loading = true;
    next.error.reset();
    update(std::move(next));
    QCoro::connect(fetchCustomerSales(&report_, customerNo), this, [this](CustomerOutcome outcome) {
        CustomerSalesReportPageState done = state_;
        done.report = std::move(outcome.report);
        if (outcome.failure) done.error = failureText(*outcome.failure);
        done.loading = false;
        update(std::move(done));
    });
}

void CustomerSalesReportPage::render()
{
    field_->setEnabled(!state_.loading);
    run_->setEnabled(!state_.loading);
    run_->setBusy(state_.loading);
    if (!drawn_ || drawn_->error != state_.error) frame_->showError(state_.error);
    if (!drawn_ || drawn_->report != state_.report) {
        QVBoxLayout* resultArea = frame_->resultArea();
        clearReportLayout(resultArea);
        if (state_.report) {
            resultArea->addWidget(reportView(*state_.report));
        } else {
            auto* empty =
                new OperationsEmptyState(reportIcon(Glyph::personSearchRounded), tr("Review customer purchases"),
                                         tr("Enter a customer number to load completed, non-void invoice lines."));
            empty->setObjectName(QStringLiteral("customer_sales_ready"));
            resultArea->addWidget(empty);
        }
    }
    drawn_ = state_;
}

} // namespace valtora
