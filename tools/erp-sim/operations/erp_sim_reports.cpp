/*
 * Answers report and stock lookups out of lists held in memory. Options, sale lines and stock rows
 * are appended first, and a report works out its sums afresh from them on each request. The sales
 * reports read their criteria before taking the lock, then filter, sum by key and round only as
 * the rows are written. The lists are guarded by the store's mutex, which the private helpers
 * expect their caller to hold. The routes at the end turn requests into calls on one shared
 * reports object.
 */
#include "erp_sim_reports.h"

#include "../erp_sim_routes.h"
#include "../erp_simulator.h"
#include "../store/erp_sim_store.h"

#include <QJsonArray>
#include <QMutexLocker>
#include <QSet>

#include <map>

namespace valtora::erpsim {

namespace {

QJsonObject refusal(const QString& message)
{
    return {{QStringLiteral("success"), false}, {QStringLiteral("message"), message}};
}

QJsonArray itemsOf(const QList<ErpSimReportOption>& options)
{
    QJsonArray items;
    for (const ErpSimReportOption& option : options) {
        items.append(QJsonObject{{QStringLiteral("id"), option.id},
                                 {QStringLiteral("code"), option.code},
                                 {QStringLiteral("description"), option.description}});
    }
    return items;
}

// Null: every id; an array: those ids; anything else: not readable.
std::optional<std::optional<QSet<qint64>>> idsOf(const QJsonValue& value)
{
    // The outer optional says whether the value could be read, the inner one whether there is a
    // filter. The type is spelled out because a plain nullopt here would empty the outer one and
    // turn a missing filter into a refusal.
    if (value.isNull() || value.isUndefined()) return std::optional<QSet<qint64>>();
    if (!value.isArray()) return std::nullopt;
    QSet<qint64> ids;
    for (const QJsonValue& id : value.toArray()) {
        if (!id.isDouble()) return std::nullopt;
        ids.insert(id.toInteger());
    }
    // An empty array ends as an empty set, which is a filter no line passes; null sets no filter
    // at all.
    return std::optional<QSet<qint64>>(ids);
}

// Rounds to two decimals, for output only. Summing first keeps the small parts: two amounts of
// 10.004 give 20.008 and so 20.01, where rounding each before adding would give 20.00.
double cents(double value)
{
    return std::round(value * 100.0) / 100.0;
}

} // namespace

struct ErpSimReports::Criteria {
    QDate start;
    QDate end;
    std::optional<QSet<qint64>> categories;
    std::optional<QSet<qint64>> groups;
};

// Of the store only the mutex is kept, by reference, so the store must outlive this object.
ErpSimReports::ErpSimReports(ErpSimStore& store) : mutex_(store.mutex) {}

// Options keep the order they are added in, which is the order the filter list shows. Duplicate
// ids are not refused; a name lookup stops at the first match.
void ErpSimReports::addCategory(ErpSimReportOption option)
{
    QMutexLocker lock(&mutex_);
    categories_.append(std::move(option));
}

void ErpSimReports::addGroup(ErpSimReportOption option)
{
    QMutexLocker lock(&mutex_);
    groups_.append(std::move(option));
}

void ErpSimReports::addSaleLine(ErpSimSaleLine line)
{
    QMutexLocker lock(&mutex_);
    lines_.append(std::move(line));
}

void ErpSimReports::addStock(ErpSimStockRow row)
{
    QMutexLocker lock(&mutex_);
    stock_.append(std::move(row));
}

ErpSimReportsAnswer ErpSimReports::categories() const
{
    QMutexLocker lock(&mutex_);
    return {200, {{QStringLiteral("items"), itemsOf(categories_)}}};
}

ErpSimReportsAnswer ErpSimReports::groups() const
{
    QMutexLocker lock(&mutex_);
    return {200, {{QStringLiteral("items"), itemsOf(groups_)}}};
}

std::optional<ErpSimReports::Criteria> ErpSimReports::criteriaOf(const QJsonObject& body)
{
    Criteria criteria;
    // A missing or non-text date becomes an empty string, which parses to an invalid date, so both
    // dates are required.
    criteria.start = QDate::fromString(body.value(QStringLiteral("startDate")).toString(), Qt::ISODate);
    criteria.end = QDate::fromString(body.value(QStringLiteral("endDate")).toString(), Qt::ISODate);
    const auto categories = idsOf(body.value(QStringLiteral("categoryIds")));
    const auto groups = idsOf(body.value(QStringLiteral("groupIds")));
    // A start after the end is accepted: no day lies within both bounds, so the report succeeds
    // with no rows.
    if (!criteria.start.isValid() || !criteria.end.isValid() || !categories || !groups) return std::nullopt;
    criteria.categories = *categories;
    criteria.groups = *groups;
    return criteria;
}

QList<ErpSimSaleLine> ErpSimReports::linesMatching(const Criteria& criteria) const
{
    QList<ErpSimSaleLine> found;
    for (const ErpSimSaleLine& line : lines_) {
        // Dropping the time makes the end day count in full: a sale at 23:59 on the end date is
        // still inside.
        const QDate day = line.at.date();
        if (day < criteria.start || day > criteria.end) continue;
        if (criteria.categories && !criteria.categories->contains(line.categoryId)) continue;
        if (criteria.groups && !criteria.groups->contains(line.groupId)) continue;
        found.append(line);
    }
    return found;
}

// An unknown id gives an empty string, so a line with such an id is still counted, under a blank
// name.
QString ErpSimReports::categoryName(qint64 id) const
{
    for (const ErpSimReportOption& option : categories_) {
        if (option.id == id) return option.description;
    }
    return QString();
}

QString ErpSimReports::groupName(qint64 id) const
{
    for (const ErpSimReportOption& option : groups_) {
        if (option.id == id) return option.description;
    }
    return QString();
}

ErpSimReportsAnswer ErpSimReports::salesReport(const QJsonObject& body) const
{
    const auto criteria = criteriaOf(body);
    if (!criteria) return {400, refusal(QStringLiteral("The report criteria are not valid."))};
    QMutexLocker lock(&mutex_);
    // One row per category and group, by category then group.
    std::map<std::pair<QString, QString>, ErpSimSaleLine> sums;
    for (const ErpSimSaleLine& line : linesMatching(*criteria)) {
        // The key is made of names, not ids, so two categories with the same description share a
        // row. A new key starts with its amounts at zero.
        ErpSimSaleLine& sum = sums[{categoryName(line.categoryId), groupName(line.groupId)}];
        sum.quantity += line.quantity;
        sum.totalBt += line.totalBt;
        sum.vat += line.vat;
        sum.discount += line.discount;
    }
    QJsonArray data;
    for (const auto& [key, sum] : sums) {
        // The total with tax is rounded from the unrounded sums, so it can differ by a cent from
        // the two printed parts: 10.004 and 1.504 print as 10.00 and 1.50, with a total of 11.51.
        data.append(QJsonObject{{QStringLiteral("category"), key.first},
                                {QStringLiteral("pgroup"), key.second},
                                {QStringLiteral("qty"), sum.quantity},
                                {QStringLiteral("totalBt"), cents(sum.totalBt)},
                                {QStringLiteral("vat"), cents(sum.vat)},
                                {QStringLiteral("totalAt"), cents(sum.totalAt())},
                                {QStringLiteral("discount"), cents(sum.discount)}});
    }
    return {200, {{QStringLiteral("success"), true}, {QStringLiteral("data"), data}}};
}

ErpSimReportsAnswer ErpSimReports::salespersonReport(const QJsonObject& body) const
{
    const auto criteria = criteriaOf(body);
    if (!criteria) return {400, refusal(QStringLiteral("The report criteria are not valid."))};
    QMutexLocker lock(&mutex_);
    std::map<QString, ErpSimSaleLine> sums;
    // Invoice numbers go into a set because an invoice can have several lines: two lines of one
    // invoice and one line of another count as 2 transactions, not 3.
    std::map<QString, QSet<QString>> invoices;
    for (const ErpSimSaleLine& line : linesMatching(*criteria)) {
        ErpSimSaleLine& sum = sums[line.salesperson];
        sum.quantity += line.quantity;
        sum.totalBt += line.totalBt;
        sum.vat += line.vat;
        sum.discount += line.discount;
        invoices[line.salesperson].insert(line.invoiceNo);
    }
    QJsonArray data;
    for (const auto& [login, sum] : sums) {
        data.append(QJsonObject{{QStringLiteral("loginName"), login},
                                {QStringLiteral("tranCount"), invoices[login].size()},
                                {QStringLiteral("quantity"), sum.quantity},
                                {QStringLiteral("totalBt"), cents(sum.totalBt)},
                                {QStringLiteral("vat"), cents(sum.vat)},
                                {QStringLiteral("totalAt"), cents(sum.totalAt())},
                                {QStringLiteral("discount"), cents(sum.discount)}});
    }
    return {200, {{QStringLiteral("success"), true}, {QStringLiteral("data"), data}}};
}

ErpSimReportsAnswer ErpSimReports::customerSales(const QJsonObject& body) const
{
    const QString customerNo = body.value(QStringLiteral("customerNo")).toString();
    // Sales without an account carry an empty customer number, so an empty one here would match
    // all of them.
    if (customerNo.isEmpty()) return {400, refusal(QStringLiteral("A customer number is required."))};
    QMutexLocker lock(&mutex_);
    QJsonArray data;
    for (const ErpSimSaleLine& line : lines_) {
        if (line.customerNo != customerNo) continue;
        data.append(QJsonObject{{QStringLiteral("date"), line.at.toString(Qt::ISODate)},
                                {QStringLiteral("invoiceNo"), line.invoiceNo},
                                {QStringLiteral("productId"), line.productId},
                                {QStringLiteral("ean"), line.ean},
                                {QStringLiteral("description"), line.description},
                                {QStringLiteral("colour"), line.colour},
                                {QStringLiteral("size"), line.size},
                                {QStringLiteral("quantity"), line.quantity},
                                {QStringLiteral("totalAt"), cents(line.totalAt())}});
    }
    return {200, {{QStringLiteral("success"), true}, {QStringLiteral("data"), data}}};
}

ErpSimReportsAnswer ErpSimReports::inventorySearch(const QJsonObject& body) const
{
    const QJsonValue supplierRef = body.value(QStringLiteral("supplierRef"));
    const QJsonValue barcode = body.value(QStringLiteral("barcode"));
    // The other key must be present as JSON null. A key left out reads as undefined, for which
    // isNull is false, so it fails this test.
    const bool bySupplierRef = supplierRef.isString() && !supplierRef.toString().isEmpty() && barcode.isNull();
    const bool byBarcode = barcode.isString() && !barcode.toString().isEmpty() && supplierRef.isNull();
    // The flags cannot both be true, as each needs the other value to be null, so equal means that
    // neither search applies. A reference and a barcode sent together give false and false, and so
    // retval 0.
    if (bySupplierRef == byBarcode) {
        return {200,
                {{QStringLiteral("retval"), 0},
                 {QStringLiteral("retst"), QJsonArray()},
                 {QStringLiteral("message"), QStringLiteral("Give a supplier reference or a barcode.")}}};
    }
    QMutexLocker lock(&mutex_);
    QJsonArray rows;
    for (const ErpSimStockRow& row : stock_) {
        // Each matching stock row is one result, so a product can appear once per branch and size.
        // Finding none still answers retval 1, with an empty list.
        if (bySupplierRef ? row.suppRef != supplierRef.toString() : row.ean != barcode.toString()) continue;
        // A price that is not set goes out as null, which keeps it apart from a price of zero.
        QJsonObject item{{QStringLiteral("productId"), row.productId},
                         {QStringLiteral("ean"), row.ean},
                         {QStringLiteral("description"), row.description},
                         {QStringLiteral("suppRef"), row.suppRef},
                         {QStringLiteral("size"), row.size},
                         {QStringLiteral("colour"), row.colour},
                         {QStringLiteral("branchId"), row.branchId},
                         {QStringLiteral("branchName"), row.branchName},
                         {QStringLiteral("price"), row.price ? QJsonValue(*row.price) : QJsonValue()},
                         {QStringLiteral("promoPrice"), row.promoPrice ? QJsonValue(*row.promoPrice) : QJsonValue()},
                         {QStringLiteral("onHand"), row.onHand},
                         {QStringLiteral("reserved"), row.reserved},
                         {QStringLiteral("onOrder"), row.onOrder}};
        rows.append(item);
    }
    return {200, {{QStringLiteral("retval"), 1}, {QStringLiteral("retst"), rows}}};
}

// The handlers hold the reports object by reference, so it must live as long as the simulator can
// serve these routes.
void addReportEndpoints(ErpSimulator& simulator, ErpSimReports& reports)
{
    const auto respond = [](const ErpSimReportsAnswer& answer) {
        return ErpSimResponse::json(answer.status, answer.body);
    };
    simulator.route(Method::Get, routes::reportCategories, Access::deviceSession,
                    [&reports, respond](const ErpSimRequest&) { return respond(reports.categories()); });
    simulator.route(Method::Get, routes::reportGroups, Access::deviceSession,
                    [&reports, respond](const ErpSimRequest&) { return respond(reports.groups()); });
    // Wraps a report in the body check the POST routes share. The parameter is auto because each
    // lambda passed in has a type of its own. Both captures are copies, as the handler outlasts
    // this function.
    const auto withBody = [respond](auto read) {
        return [respond, read](const ErpSimRequest& request) {
            const auto body = request.jsonObject();
            if (!body) return ErpSimResponse::error(400, QString(), QStringLiteral("The body is not a JSON object."));
            return respond(read(*body));
        };
    };
    simulator.route(Method::Post, routes::salesReport, Access::deviceSession,
                    withBody([&reports](const QJsonObject& body) { return reports.salesReport(body); }));
    simulator.route(Method::Post, routes::salespersonReport, Access::deviceSession,
                    withBody([&reports](const QJsonObject& body) { return reports.salespersonReport(body); }));
    simulator.route(Method::Post, routes::customerSalesReport, Access::deviceSession,
                    withBody([&reports](const QJsonObject& body) { return reports.customerSales(body); }));
    simulator.route(Method::Post, routes::inventorySearch, Access::deviceSession,
                    withBody([&reports](const QJsonObject& body) { return reports.inventorySearch(body); }));
}

} // namespace valtora::erpsim
