/*
 * Puts demo rows straight into the sync store: eight payouts for each branch of the catalogue,
 * then four transfer headers with their lines. Keys, numbers and amounts come from loop counters
 * and branch fields, and the transfer lines copy their product data from the store's own product
 * table. Only the dates move with the day passed in, so the same catalogue gives the same row keys
 * on a later day.
 */
#include "demo_histories.h"

#include "sync/sync_state.h"

#include <QJsonObject>
#include <QStringList>

namespace valtora::erpsim {

// The count rises with each putRow. Three branches and two products give 3 * 8 payouts + 4 * (1 +
// 2) transfer rows = 36.
int seedDemoHistories(ErpSimSync& sync, const DemoCatalogue& catalogue, const QDate& today)
{
    const QStringList suppliers{QStringLiteral("Milk run"), QStringLiteral("Window cleaning"),
                                QStringLiteral("Courier"), QStringLiteral("Stationery")};
    int rows = 0;
    for (const DemoBranch& branch : catalogue.branches) {
        // The counter sets both date and amount: i = 1 is 24 days back with 25.5, i = 8 is three
        // days back with 204. A tenth payout would get a date in the future.
        for (int i = 1; i <= 8; ++i) {
            const QString number = QStringLiteral("PO%1-H%2").arg(branch.code).arg(i, 4, 10, QLatin1Char('0'));
            // The key is built from the branch id and the number from the branch code, so payouts
            // of different branches stay apart as long as ids and codes do.
            sync.putRow(QStringLiteral("pay_out"), QStringLiteral("demo-payout-%1-%2").arg(branch.id).arg(i),
                        QJsonObject{{QStringLiteral("pay_out_no"), number},
                                    {QStringLiteral("type"), QStringLiteral("EXPENSE")},
                                    // Every third day, the last three days ago.
                                    {QStringLiteral("date"),
                                     today.addDays(-3 * (9 - i)).toString(Qt::ISODate) + QStringLiteral(" 10:15:00")},
                                    {QStringLiteral("shift_no"), QStringLiteral("SFT%1-H").arg(branch.code)},
                                    {QStringLiteral("branch_id"), branch.id},
                                    {QStringLiteral("terminal"), 1},
                                    {QStringLiteral("amount"), 25.5 * i},
                                    {QStringLiteral("supplier"), suppliers.at(i % suppliers.size())},
                                    {QStringLiteral("reference"), QStringLiteral("Slip %1").arg(100 + i)},
                                    {QStringLiteral("verified"), 1}});
            ++rows;
        }
    }
    // A transfer needs two different ends, and at(1) below relies on this check. With fewer
    // branches the payouts are the whole result.
    if (catalogue.branches.size() < 2) return rows;

    // Transfers both ways between the first two branches, each with two lines.
    QList<QJsonObject> products;
    // Takes the first two products in the store's order. An empty product table leaves the list
    // empty, and the transfers are then written as headers without lines.
    for (const ErpSimSyncRow& row : sync.rows(QStringLiteral("product"))) {
        products.append(row.payload);
        if (products.size() == 2) break;
    }
    const DemoBranch& first = catalogue.branches.at(0);
    const DemoBranch& second = catalogue.branches.at(1);
    // Odd transfers go from the first branch to the second and even ones come back. They are dated
    // 20, 15, 10 and 5 days before today.
    for (int i = 1; i <= 4; ++i) {
        const DemoBranch& from = i % 2 == 1 ? first : second;
        const DemoBranch& to = i % 2 == 1 ? second : first;
        const QString number = QStringLiteral("IBT%1-H%2").arg(from.code).arg(i, 4, 10, QLatin1Char('0'));
        const QString guid = QStringLiteral("demo-ibt-%1").arg(i);
        const QString date = today.addDays(-5 * (5 - i)).toString(Qt::ISODate) + QStringLiteral(" 14:00:00");
        // The "lines" field is the size of the product list, which keeps it equal to the number of
        // detail rows put below.
        sync.putRow(QStringLiteral("ibt_header"), guid,
                    QJsonObject{{QStringLiteral("ibt_no"), number},
                                {QStringLiteral("type"), QStringLiteral("OUT")},
                                {QStringLiteral("date"), date},
                                {QStringLiteral("branch_id"), from.id},
                                {QStringLiteral("branch_to"), to.id},
                                {QStringLiteral("terminal"), 1},
                                {QStringLiteral("reference"), QStringLiteral("Stock rebalance")},
                                {QStringLiteral("lines"), products.size()},
                                {QStringLiteral("total_at"), 460},
                                {QStringLiteral("confirmed"), 1}});
        ++rows;
        int line = 0;
        for (const QJsonObject& product : products) {
            ++line;
            // A line extends its header's key, as in "demo-ibt-1-l2", and repeats the header's
            // number, date and branches.
            sync.putRow(QStringLiteral("ibt_detail"), guid + QStringLiteral("-l%1").arg(line),
                        QJsonObject{{QStringLiteral("ibt_no"), number},
                                    {QStringLiteral("ibt_detail_no"), number + QStringLiteral("-%1").arg(line)},
                                    {QStringLiteral("line"), line},
                                    {QStringLiteral("date"), date},
                                    {QStringLiteral("branch_id"), from.id},
                                    {QStringLiteral("branch_to"), to.id},
                                    {QStringLiteral("product_id"), product.value(QStringLiteral("id"))},
                                    {QStringLiteral("ean"), product.value(QStringLiteral("ean"))},
                                    {QStringLiteral("description"), product.value(QStringLiteral("description"))},
                                    {QStringLiteral("quantity"), 2},
                                    {QStringLiteral("price"), product.value(QStringLiteral("price"))},
                                    {QStringLiteral("confirmed"), 1},
                                    {QStringLiteral("date_confirmed"), date}});
            ++rows;
        }
    }
    return rows;
}

} // namespace valtora::erpsim
