#pragma once

// The ERP's sales reports as the terminal reads them: the category and group filters, the sales
// report by category and group, the report by salesperson and the customer sales report, with the
// two ports the report screens call. The terminal keeps no sales history for reporting: every
// figure comes from the ERP on demand.

#include <QCoro/QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <exception>
#include <set>

namespace valtora {

// The date as "yyyy-MM-dd" from its own calendar fields, the year padded to at least four digits
// ("0999-03-05"); no time-zone conversion.
QString dateOnly(const QDate& date);

struct SalesReportRequest {
    QDate startDate;
    QDate endDate;
    std::set<qint64> categoryIds;
    std::set<qint64> groupIds;

    friend bool operator==(const SalesReportRequest&, const SalesReportRequest&) = default;
};

struct ReportFilterOption {
    qint64 id = 0; // at least 1
    QString description;

    friend bool operator==(const ReportFilterOption&, const ReportFilterOption&) = default;
};

struct SalesReportFilters {
    QList<ReportFilterOption> categories;
    QList<ReportFilterOption> groups;

    friend bool operator==(const SalesReportFilters&, const SalesReportFilters&) = default;
};

struct SalesReportRow {
    QString category;
    QString group;
    double quantity = 0;
    double totalBeforeTax = 0;
    double vat = 0;
    double totalAt = 0;
    double discount = 0;

    friend bool operator==(const SalesReportRow&, const SalesReportRow&) = default;
};

// The column sums are added in row order, starting from 0.
struct SalesReportResult {
    QList<SalesReportRow> rows;

    double quantity() const;
    double totalBeforeTax() const;
    double vat() const;
    double totalAt() const;
    double discount() const;

    friend bool operator==(const SalesReportResult&, const SalesReportResult&) = default;
};

struct SalespersonReportRow {
    QString loginName;
    double quantity = 0;
    double totalBeforeTax = 0;
    double vat = 0;
    double totalAt = 0;
    double discount = 0;
    qint64 transactionCount = 0;

    friend bool operator==(const SalespersonReportRow&, const SalespersonReportRow&) = default;
};

struct SalespersonReportResult {
    QList<SalespersonReportRow> rows;

    double quantity() const;
    double totalBeforeTax() const;
    double vat() const;
    double totalAt() const;
    double discount() const;
    qint64 transactionCount() const;

    friend bool operator==(const SalespersonReportResult&, const SalespersonReportResult&) = default;
};

struct CustomerSalesRow {
    QString invoiceNo;
    qint64 productId = 0; // at least 1
    QString ean;
    QString description;
    QDateTime date; // as the ERP sent it: local time when it named no zone
    QString colour;
    QString size;
    double quantity = 0;
    double totalAt = 0;

    friend bool operator==(const CustomerSalesRow&, const CustomerSalesRow&) = default;
};

struct CustomerSalesReport {
    QList<CustomerSalesRow> rows;

    double totalQuantity() const;
    double totalAt() const;

    friend bool operator==(const CustomerSalesReport&, const CustomerSalesReport&) = default;
};

enum class SalesReportsFailure { unavailable, rejected, invalidResponse };

class SalesReportsException : public std::exception {
public:
    explicit SalesReportsException(SalesReportsFailure failure) : failure_(failure) {}
    SalesReportsFailure failure() const noexcept { return failure_; }
    const char* what() const noexcept override;

private:
    SalesReportsFailure failure_;
};

enum class CustomerSalesReportFailure { unavailable, rejected, invalidResponse };

class CustomerSalesReportException : public std::exception {
public:
    explicit CustomerSalesReportException(CustomerSalesReportFailure failure) : failure_(failure) {}
    CustomerSalesReportFailure failure() const noexcept { return failure_; }
    const char* what() const noexcept override;

private:
    CustomerSalesReportFailure failure_;
};

// The sales reports of the ERP. Failures: SalesReportsException and, for a start date after the
// end date, InvalidReportDateRangeException (nothing is sent then).
class OnlineSalesReports {
public:
    virtual ~OnlineSalesReports() = default;

    virtual QCoro::Task<SalesReportFilters> loadSalesReportFilters() = 0;
    virtual QCoro::Task<SalesReportResult> loadSalesReport(SalesReportRequest request) = 0;
    virtual QCoro::Task<SalespersonReportResult> loadSalespersonReport(SalesReportRequest request) = 0;
};

// The invoice lines the ERP holds for one customer account number. Fails with
// CustomerSalesReportException.
class OnlineCustomerSalesReport {
public:
    virtual ~OnlineCustomerSalesReport() = default;

    virtual QCoro::Task<CustomerSalesReport> loadCustomerSales(QString customerNo) = 0;
};

} // namespace valtora
