/*
 * Fills the reports with made-up sales and a few stock rows, worked out from the catalogue rows
 * already in the sync. The catalogue tables are indexed by id, the filters are added from them,
 * and then three sales a day are derived from a running invoice counter. Nothing is random, so the
 * same catalogue and date give the same data. The data is appended, so a second call on the same
 * reports would add it all again.
 */
#include "erp_sim_reports_demo.h"

#include "../sync/sync_state.h"
#include "erp_sim_reports.h"

#include <QHash>
#include <QJsonObject>

#include <array>

namespace valtora::erpsim {

namespace {

QHash<qint64, QJsonObject> rowsById(const ErpSimSync& sync, const QString& table)
{
    QHash<qint64, QJsonObject> rows;
    for (const ErpSimSyncRow& row : sync.rows(table))
        rows.insert(row.payload.value(QStringLiteral("id")).toInteger(), row.payload);
    return rows;
}

// An unknown id gives an empty row and so an empty text, not an error.
QString descriptionOf(const QHash<qint64, QJsonObject>& rows, qint64 id)
{
    return rows.value(id).value(QStringLiteral("description")).toString();
}

} // namespace

void seedDemoReports(ErpSimReports& reports, const ErpSimSync& sync, const QDate& today)
{
    const QHash<qint64, QJsonObject> categories = rowsById(sync, QStringLiteral("icategory"));
    const QHash<qint64, QJsonObject> groups = rowsById(sync, QStringLiteral("igroup"));
    const QHash<qint64, QJsonObject> colours = rowsById(sync, QStringLiteral("colour"));
    const QHash<qint64, QJsonObject> sizes = rowsById(sync, QStringLiteral("size"));
    // Hash order is not stable, so the ids are sorted to give the filter list a fixed order.
    QList<qint64> categoryIds = categories.keys();
    std::sort(categoryIds.begin(), categoryIds.end());
    for (const qint64 id : categoryIds) {
        reports.addCategory(
            {id, categories[id].value(QStringLiteral("code")).toString(), descriptionOf(categories, id)});
    }
    QList<qint64> groupIds = groups.keys();
    std::sort(groupIds.begin(), groupIds.end());
    for (const qint64 id : groupIds)
        reports.addGroup({id, groups[id].value(QStringLiteral("code")).toString(), descriptionOf(groups, id)});

    // The plain products of the demo catalogue, sold at Rosebank on every day of this month so far.
    QHash<qint64, QJsonObject> products;
    for (const ErpSimSyncRow& row : sync.rows(QStringLiteral("product"))) {
        const qint64 id = row.payload.value(QStringLiteral("id")).toInteger();
        if (id >= 31 && id <= 40) products.insert(id, row.payload);
    }
    // Leaves with the filters added but no sales or stock. The modulo below needs at least one
    // product.
    if (products.isEmpty()) return;
    QList<qint64> productIds = products.keys();
    // The sales pick products by position, so the order must be fixed.
    std::sort(productIds.begin(), productIds.end());
    const std::array salespeople{QStringLiteral("thandi"), QStringLiteral("pieter")};
    // Picked by invoice % 4, so even invoices have no customer account and odd ones alternate
    // between the two.
    const std::array customers{QString(), QStringLiteral("D000001"), QString(), QStringLiteral("C000001")};
    int invoice = 0;
    for (int day = 1; day <= today.day(); ++day) {
        for (int sale = 0; sale < 3; ++sale) {
            ++invoice;
            // Spreads the sales over the catalogue. With ids 31 to 40, invoice 1 takes index 7
            // (product 38), invoice 2 index 5 (36) and invoice 3 index 3 (34).
            const qint64 productId = productIds[(invoice * 7 + sale) % productIds.size()];
            const QJsonObject& product = products[productId];
            ErpSimSaleLine line;
            line.at = QDateTime(QDate(today.year(), today.month(), day), QTime(9 + sale * 3, 15 + sale * 10));
            // The counter runs on across days, which keeps the numbers unique; invoice 1 becomes
            // INVJHB1Z000201.
            line.invoiceNo = QStringLiteral("INVJHB1Z%1").arg(200 + invoice, 6, 10, QLatin1Char('0'));
            line.salesperson = salespeople[static_cast<std::size_t>(invoice % 2)];
            line.customerNo = customers[static_cast<std::size_t>(invoice % 4)];
            line.categoryId = product.value(QStringLiteral("icategory_id")).toInteger();
            line.groupId = product.value(QStringLiteral("igroup_id")).toInteger();
            line.productId = productId;
            line.ean = product.value(QStringLiteral("ean")).toString();
            line.description = product.value(QStringLiteral("description")).toString();
            line.colour = descriptionOf(colours, product.value(QStringLiteral("colour_id")).toInteger());
            line.size = descriptionOf(sizes, product.value(QStringLiteral("size_id")).toInteger());
            line.quantity = 1 + (invoice % 3);
            const double price = product.value(QStringLiteral("price")).toDouble();
            const double totalAt = price * line.quantity;
            // Every fifth invoice gets 10% off, rounded to cents.
            line.discount = invoice % 5 == 0 ? std::round(totalAt * 10.0) / 100.0 : 0.0;
            // The price includes 15% tax, which is divided out after the discount. If invoice 5
            // comes to 230.00, the discount is 23.00, leaving 207.00: 180.00 before tax and 27.00
            // tax.
            line.totalBt = std::round((totalAt - line.discount) / 1.15 * 100.0) / 100.0;
            // Tax is the remainder, not a rounding of its own, so that the two parts add up to the
            // amount paid.
            line.vat = std::round((totalAt - line.discount) * 100.0) / 100.0 - line.totalBt;
            reports.addSaleLine(line);
        }
    }

    // The plain product in two sizes: both at Rosebank, one at the airport, one at Sandton.
    const QJsonObject& plain = products.value(31);
    const QString suppRef = plain.value(QStringLiteral("supp_ref")).toString();
    const QString ean = plain.value(QStringLiteral("ean")).toString();
    const QString otherEan = QStringLiteral("6009014800570"); // the large size, a code of its own
    const QString description = plain.value(QStringLiteral("description")).toString();
    const QString colour = descriptionOf(colours, plain.value(QStringLiteral("colour_id")).toInteger());
    const double price = plain.value(QStringLiteral("price")).toDouble();
    const double dutyFree = plain.value(QStringLiteral("dfprice")).toDouble();
    // The row is filled by position, so the order must follow the fields of ErpSimStockRow; a swap
    // of two neighbouring strings would still compile.
    const auto stock = [&](const QString& code, const QString& size, qint64 branch, const QString& branchName,
                           std::optional<double> shelf, std::optional<double> promo, double onHand, double reserved,
                           double onOrder) {
        reports.addStock({31, code, suppRef, description, colour, size, branch, branchName, shelf, promo, onHand,
                          reserved, onOrder});
    };
    stock(ean, QStringLiteral("M"), 1, QStringLiteral("Rosebank"), price, std::nullopt, 12, 2, 6);
    stock(otherEan, QStringLiteral("L"), 1, QStringLiteral("Rosebank"), price, std::nullopt, 4, 1, 0);
    stock(ean, QStringLiteral("M"), 2, QStringLiteral("O.R. Tambo Duty Free"), dutyFree, std::nullopt, 5, 7, 10);
    // The one row with a promotion price: 20% off, rounded to cents, so 250.00 gives 200.00.
    stock(ean, QStringLiteral("M"), 3, QStringLiteral("Sandton City"), price, std::round(price * 80.0) / 100.0, 9, 0,
          0);
}

} // namespace valtora::erpsim
