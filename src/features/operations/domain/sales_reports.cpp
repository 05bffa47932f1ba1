/*
 * Adds up report columns and turns failures into fixed messages. The result types keep only their
 * rows: each total runs through one template, which is given the row list and a pointer to the
 * member to add, and is worked out again at every call. The exceptions pick a string literal by
 * their failure value.
 */
#include "features/operations/domain/sales_reports.h"

namespace valtora {

namespace {

// The total has the member's own type, so money and quantities add up as double while
// transactionCount stays a whole qint64. An empty list gives 0.
template <typename Row, typename Field> auto sumOf(const QList<Row>& rows, Field field)
{
    // decltype does not evaluate rows.front(), so an empty list is no problem here. The const and
    // the reference it yields are stripped to get a total that can be written to.
    std::remove_cvref_t<decltype(rows.front().*field)> total{};
    for (const Row& row : rows)
        total += row.*field;
    return total;
}

} // namespace

QString dateOnly(const QDate& date)
{
    // The widths are minimums filled with zeros: 7 March 2024 becomes 2024-03-07. An invalid date
    // has 0 in all three fields and gives 0000-00-00.
    const QLatin1Char zero('0');
    return QStringLiteral("%1-%2-%3")
        .arg(date.year(), 4, 10, zero)
        .arg(date.month(), 2, 10, zero)
        .arg(date.day(), 2, 10, zero);
}

double SalesReportResult::quantity() const
{
    return sumOf(rows, &SalesReportRow::quantity);
}
double SalesReportResult::totalBeforeTax() const
{
    return sumOf(rows, &SalesReportRow::totalBeforeTax);
}
double SalesReportResult::vat() const
{
    return sumOf(rows, &SalesReportRow::vat);
}
double SalesReportResult::totalAt() const
{
    return sumOf(rows, &SalesReportRow::totalAt);
}
double SalesReportResult::discount() const
{
    return sumOf(rows, &SalesReportRow::discount);
}

double SalespersonReportResult::quantity() const
{
    return sumOf(rows, &SalespersonReportRow::quantity);
}
double SalespersonReportResult::totalBeforeTax() const
{
    return sumOf(rows, &SalespersonReportRow::totalBeforeTax);
}
double SalespersonReportResult::vat() const
{
    return sumOf(rows, &SalespersonReportRow::vat);
}
double SalespersonReportResult::totalAt() const
{
    return sumOf(rows, &SalespersonReportRow::totalAt);
}
double SalespersonReportResult::discount() const
{
    return sumOf(rows, &SalespersonReportRow::discount);
}
qint64 SalespersonReportResult::transactionCount() const
{
    return sumOf(rows, &SalespersonReportRow::transactionCount);
}

double CustomerSalesReport::totalQuantity() const
{
    return sumOf(rows, &CustomerSalesRow::quantity);
}
double CustomerSalesReport::totalAt() const
{
    return sumOf(rows, &CustomerSalesRow::totalAt);
}

const char* SalesReportsException::what() const noexcept
{
    // The switch has no default label, so a compiler can warn when a new failure value has no
    // message here.
    switch (failure_) {
    case SalesReportsFailure::unavailable:
        return "sales reports: the ERP is unavailable";
    case SalesReportsFailure::rejected:
        return "sales reports: the ERP refused the request";
    case SalesReportsFailure::invalidResponse:
        return "sales reports: the ERP's answer could not be read";
    }
    return "sales reports failed";
}

const char* CustomerSalesReportException::what() const noexcept
{
    switch (failure_) {
    case CustomerSalesReportFailure::unavailable:
        return "customer sales report: the ERP is unavailable";
    case CustomerSalesReportFailure::rejected:
        return "customer sales report: the ERP refused the request";
    case CustomerSalesReportFailure::invalidResponse:
        return "customer sales report: the ERP's answer could not be read";
    }
    return "customer sales report failed";
}

} // namespace valtora
