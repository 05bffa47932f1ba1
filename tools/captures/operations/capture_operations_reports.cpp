// The sales reports, customer sales report and stock lookup screens with sample ERP answers, in
// English and Spanish. The pages run over the tests' scripted ports, so no ERP is needed.

#include "capture_operations.h"

#include "features/operations/reports/report_fakes.h"
#include "features/operations/view/customer_sales_report_page.h"
#include "features/operations/view/sales_reports_page.h"
#include "features/operations/view/stock_lookup_page.h"

#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

using namespace valtora;
using namespace valtora::test;

namespace {

// Long enough for the scripted answers and a repaint.
void settle()
{
    QEventLoop loop;
    QTimer::singleShot(300, &loop, &QEventLoop::quit);
    loop.exec();
}

SignedInSession rosebank()
{
    SignedInSession access;
    TerminalRegistration terminal;
    terminal.id = 1;
    terminal.branchId = 1;
    terminal.branchName = QStringLiteral("Rosebank");
    terminal.terminalNo = 1;
    access.terminal = terminal;
    return access;
}

void script(FakeSalesReports& reports)
{
    reports.filters = [] {
        return SalesReportFilters{
            {{1, QStringLiteral("Apparel")}, {2, QStringLiteral("Footwear")}, {3, QStringLiteral("Accessories")}},
            {{10, QStringLiteral("Men")},
             {11, QStringLiteral("Women")},
             {12, QStringLiteral("Kids")},
             {13, QStringLiteral("Bags & Belts")}}};
    };
    reports.sales = [](const SalesReportRequest&) {
        return SalesReportResult{
            {{QStringLiteral("Apparel"), QStringLiteral("Men"), 42, 18260.87, 2739.13, 21000, 350},
             {QStringLiteral("Apparel"), QStringLiteral("Women"), 57, 26434.78, 3965.22, 30400, 0},
             {QStringLiteral("Footwear"), QStringLiteral("Women"), 12.5, 9130.43, 1369.57, 10500, 120.5}}};
    };
    reports.salesperson = [](const SalesReportRequest&) {
        return SalespersonReportResult{{{QStringLiteral("thandi"), 61, 29565.22, 4434.78, 34000, 200, 38},
                                        {QStringLiteral("pieter"), 50.5, 24260.86, 3639.14, 27900, 270.5, 29}}};
    };
}

CustomerSalesRow customerLine(const char* invoice, int day, const char* description, const char* colour,
                              const char* size, double quantity, double total)
{
    CustomerSalesRow row;
    row.invoiceNo = QString::fromLatin1(invoice);
    row.productId = 31 + day;
    row.ean = QStringLiteral("60090148%1").arg(day, 5, 10, QLatin1Char('0'));
    row.description = QString::fromLatin1(description);
    row.date = QDateTime(QDate(2026, 12, day), QTime(10, 15));
    row.colour = QString::fromLatin1(colour);
    row.size = QString::fromLatin1(size);
    row.quantity = quantity;
    row.totalAt = total;
    return row;
}

StockLookupRow stockRow(const char* ean, const char* size, qint64 branch, const char* name, double onHand,
                        double reserved, double onOrder, std::optional<double> promo = std::nullopt)
{
    StockLookupRow row;
    row.ean = QString::fromLatin1(ean);
    row.description = QStringLiteral("Linen shirt, short sleeve");
    row.suppRef = QStringLiteral("SR-000031");
    row.size = QString::fromLatin1(size);
    row.colour = QStringLiteral("Navy");
    row.branchId = branch;
    row.branchName = QString::fromLatin1(name);
    row.price = 599.99;
    row.promoPrice = promo;
    row.onHand = onHand;
    row.reserved = reserved;
    row.onOrder = onOrder;
    return row;
}

QList<StockLookupRow> stock()
{
    return {stockRow("6009014800563", "M", 1, "Rosebank", 12, 2, 6),
            stockRow("6009014800570", "L", 1, "Rosebank", 4, 1, 0),
            stockRow("6009014800563", "M", 2, "O.R. Tambo Duty Free", 5, 7, 10),
            stockRow("6009014800563", "M", 3, "Sandton City", 9, 0, 0, 479.99)};
}

} // namespace

void capture::captureOperationsReportScenes(CaptureSession& session)
{
    const QSize wide(1280, 900);
    const QSize narrow(700, 900);
    {
        {
            FakeSalesReports reports;
            script(reports);
            SalesReportsPage page(rosebank(), makeSalesReportsQueries(reports), [] { return QDate(2026, 12, 15); });
            page.resize(wide);
            page.show();
            settle();
            session.save(page, wide, QStringLiteral("sales_reports_ready"));
            page.toggleCategory(1);
            page.toggleGroup(11);
            page.runReport();
            settle();
            session.save(page, wide, QStringLiteral("sales_reports_by_category"));
            session.save(page, narrow, QStringLiteral("sales_reports_by_category_narrow"));
            page.chooseType(SalesReportType::salesperson);
            page.runReport();
            settle();
            session.save(page, wide, QStringLiteral("sales_reports_by_salesperson"));
        }
        {
            FakeSalesReports reports;
            reports.filters = []() -> SalesReportFilters {
                throw SalesReportsException(SalesReportsFailure::unavailable);
            };
            SalesReportsPage page(rosebank(), makeSalesReportsQueries(reports), [] { return QDate(2026, 12, 15); });
            page.show();
            settle();
            session.save(page, wide, QStringLiteral("sales_reports_offline"));
        }
        {
            FakeCustomerSalesReport report;
            report.answer = [](const QString&) {
                return CustomerSalesReport{
                    {customerLine("INVJHB1Z000204", 2, "Linen shirt, short sleeve", "Navy", "M", 2, 1199.98),
                     customerLine("INVJHB1Z000219", 7, "Leather belt", "Brown", "34", 1, 449.5),
                     customerLine("INVJHB1Z000231", 11, "Cotton socks (3 pairs)", "Black", "One size", 0.5, 99.95)}};
            };
            CustomerSalesReportPage page(makeCustomerSalesQuery(report));
            page.show();
            settle();
            session.save(page, wide, QStringLiteral("customer_sales_ready"));
            page.findChild<QLineEdit*>(QStringLiteral("customer_sales_search"))->setText(QStringLiteral("D000001"));
            page.runReport();
            settle();
            session.save(page, wide, QStringLiteral("customer_sales_report"));
            page.findChild<QLineEdit*>(QStringLiteral("customer_sales_search"))->clear();
            page.runReport();
            settle();
            session.save(page, narrow, QStringLiteral("customer_sales_blank_narrow"));
        }
        {
            FakeStockLookup lookup;
            lookup.answer = [](StockLookupMode, const QString&) { return stock(); };
            StockLookupPage page(makeStockQuery(lookup));
            page.show();
            settle();
            session.save(page, wide, QStringLiteral("stock_lookup_ready"));
            page.findChild<QLineEdit*>(QStringLiteral("stock_lookup_search"))->setText(QStringLiteral("SR-000031"));
            page.search();
            settle();
            session.save(page, wide, QStringLiteral("stock_lookup_branch_summary"));
            page.selectBranch(1);
            settle();
            session.save(page, wide, QStringLiteral("stock_lookup_branch_details"));
            page.chooseMode(StockLookupMode::ean);
            page.findChild<QLineEdit*>(QStringLiteral("stock_lookup_search"))->setText(QStringLiteral("6009014800563"));
            page.search();
            settle();
            session.save(page, wide, QStringLiteral("stock_lookup_ean"));
            session.save(page, narrow, QStringLiteral("stock_lookup_ean_narrow"));
            lookup.answer = [](StockLookupMode, const QString&) -> QList<StockLookupRow> {
                throw StockLookupException(StockLookupFailure::unavailable);
            };
            page.search();
            settle();
            session.save(page, wide, QStringLiteral("stock_lookup_offline"));
        }
    }
}
