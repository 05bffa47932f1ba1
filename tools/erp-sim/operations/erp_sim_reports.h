#pragma once

// The ERP's reports and stock lookup as the stand-in serves them: the category and group filter
// lists, the sales report by category and group and by salesperson over the sale lines it holds,
// the customer sales report, and the live stock of every branch. Faults (the ERP down, a refusal,
// bad rows, one filter list unanswered) are scripted through the simulator's fault script.

#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QRecursiveMutex>
#include <QString>

#include <optional>

namespace valtora::erpsim {

struct ErpSimReportOption {
    qint64 id = 0;
    QString code;
    QString description;
};

// One completed, non-void invoice line as the reports count it.
struct ErpSimSaleLine {
    QDateTime at; // local time, as the ERP writes it
    QString invoiceNo;
    QString salesperson; // login name
    QString customerNo;  // empty for a sale without a customer account
    qint64 categoryId = 0;
    qint64 groupId = 0;
    qint64 productId = 0;
    QString ean;
    QString description;
    QString colour;
    QString size;
    double quantity = 0;
    double totalBt = 0;
    double vat = 0;
    double discount = 0;
    double totalAt() const { return totalBt + vat; }
};

// One product at one branch.
struct ErpSimStockRow {
    qint64 productId = 0;
    QString ean;
    QString suppRef;
    QString description;
    QString colour;
    QString size;
    qint64 branchId = 0;
    QString branchName;
    std::optional<double> price;
    std::optional<double> promoPrice;
    double onHand = 0;
    double reserved = 0;
    double onOrder = 0;
};

// The answer of one handler: status and body.
struct ErpSimReportsAnswer {
    int status = 200;
    QJsonObject body;
};

class ErpSimStore;

class ErpSimReports {
public:
    explicit ErpSimReports(ErpSimStore& store);

    void addCategory(ErpSimReportOption option);
    void addGroup(ErpSimReportOption option);
    void addSaleLine(ErpSimSaleLine line);
    void addStock(ErpSimStockRow row);

    ErpSimReportsAnswer categories() const;
    ErpSimReportsAnswer groups() const;
    // Body: "categoryIds" and "groupIds" (arrays, or null for all), "startDate" and "endDate"
    // ("yyyy-MM-dd", both days included).
    ErpSimReportsAnswer salesReport(const QJsonObject& body) const;
    ErpSimReportsAnswer salespersonReport(const QJsonObject& body) const;
    // Body: "customerNo", matched exactly.
    ErpSimReportsAnswer customerSales(const QJsonObject& body) const;
    // Body: "supplierRef" or "barcode", the other null; matched exactly over every branch.
    ErpSimReportsAnswer inventorySearch(const QJsonObject& body) const;

private:
    struct Criteria;
    static std::optional<Criteria> criteriaOf(const QJsonObject& body);
    QList<ErpSimSaleLine> linesMatching(const Criteria& criteria) const;
    QString categoryName(qint64 id) const;
    QString groupName(qint64 id) const;

    // The store's one lock.
    QRecursiveMutex& mutex_;
    QList<ErpSimReportOption> categories_;
    QList<ErpSimReportOption> groups_;
    QList<ErpSimSaleLine> lines_;
    QList<ErpSimStockRow> stock_;
};

class ErpSimulator;
// GET /api/reports/icategories and /api/reports/igroups, POST /api/pos/reports/sales,
// /api/pos/reports/sales/salespersons, /api/pos/reports/customer-sales and
// /api/inventory-lookup/search, all on the device session.
void addReportEndpoints(ErpSimulator& simulator, ErpSimReports& reports);

} // namespace valtora::erpsim
