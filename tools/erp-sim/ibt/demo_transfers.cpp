/*
 * Seeds the transfer side with demo data: supervisor codes, products the airport does not carry,
 * the airport's stores and three transfers between Rosebank and the airport. Descriptions, prices
 * and costs are read from the synchronised product table, so the catalogue must be in sync before
 * seedDemoTransfers runs. The returned DemoTransfers names the transfers by number, grouped by the
 * state in which they were seeded.
 */
#include "demo_transfers.h"

#include "../sync/sync_state.h"
#include "ibt_state.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>

#include <stdexcept>

namespace valtora::erpsim {

namespace {

constexpr qint64 rosebank = 1;
constexpr qint64 airport = 2;
// Every POS function a supervisor code may be asked for.
constexpr int posFunctions = 40;
// Stands for a whole brand: seedDemoTransfers looks up this product's brand and marks every
// product that shares it.
const QString notAtAirport = QStringLiteral("6009015830033");

QJsonObject productRow(const ErpSimSync& sync, qint64 id)
{
    for (const ErpSimSyncRow& candidate : sync.rows(QStringLiteral("product"))) {
        if (candidate.payload.value(QStringLiteral("id")).toInteger() == id) return candidate.payload;
    }
    // Stops the seeding rather than storing a transfer with a line missing. Transfers put before
    // the throw stay in the ledger.
    throw std::runtime_error("the demo catalogue has no product " + std::to_string(id));
}

QString money(double value)
{
    // Rounds for output only; sums are kept unrounded. Two lines of 2 at cost 5.01 each show VAT
    // 1.50 (1.503), yet their total shows 3.01 (3.006).
    return QString::number(value, 'f', 2);
}

// One transfer of `quantity` of each product, costed at the products' last cost.
void putTransfer(ErpSimIbt& ibt, const ErpSimSync& sync, const QString& number, qint64 from, qint64 to,
                 const QString& date, bool confirmed, const QList<qint64>& products, int quantity)
{
    QJsonArray details;
    double totalBt = 0;
    double vat = 0;
    int line = 0;
    for (const qint64 id : products) {
        const QJsonObject product = productRow(sync, id);
        const double cost = product.value(QStringLiteral("last_cost")).toVariant().toDouble();
        const double lineBt = cost * quantity;
        // Stock leaving the airport carries no VAT, other stock 15%: 4 pieces at 100.00 from
        // Rosebank give 400.00 before tax, 60.00 VAT and 460.00 in total.
        const double lineVat = from == airport ? 0.0 : lineBt * 0.15;
        totalBt += lineBt;
        vat += lineVat;
        // line is raised before use, so lines count from 1 and its final value is the header's
        // line count.
        details.append(QJsonObject{{QStringLiteral("line"), ++line},
                                   {QStringLiteral("productId"), id},
                                   {QStringLiteral("ean"), product.value(QStringLiteral("ean"))},
                                   {QStringLiteral("description"), product.value(QStringLiteral("description"))},
                                   {QStringLiteral("quantity"), quantity},
                                   {QStringLiteral("cost"), money(cost)},
                                   {QStringLiteral("price"), product.value(QStringLiteral("price"))},
                                   {QStringLiteral("totalBt"), money(lineBt)},
                                   {QStringLiteral("vat"), money(lineVat)},
                                   {QStringLiteral("totalAt"), money(lineBt + lineVat)},
                                   {QStringLiteral("confirmed"), confirmed}});
    }
    // Only two branches are known here: an id other than rosebank gets the airport's name and
    // shift number, so a third branch needs its own cases. The confirmed flag is the same on the
    // header and on each line.
    ibt.putTransfer(
        QJsonObject{{QStringLiteral("ibtNo"), number},
                    {QStringLiteral("shiftNo"),
                     from == rosebank ? QStringLiteral("SFTJHB011-000012") : QStringLiteral("SFTORT011-000007")},
                    {QStringLiteral("branchFromId"), from},
                    {QStringLiteral("branchFromName"),
                     from == rosebank ? QStringLiteral("Rosebank") : QStringLiteral("O.R. Tambo Duty Free")},
                    {QStringLiteral("branchToId"), to},
                    {QStringLiteral("branchToName"),
                     to == rosebank ? QStringLiteral("Rosebank") : QStringLiteral("O.R. Tambo Duty Free")},
                    {QStringLiteral("date"), date},
                    {QStringLiteral("lines"), line},
                    {QStringLiteral("confirmed"), confirmed},
                    {QStringLiteral("totalBt"), money(totalBt)},
                    {QStringLiteral("vat"), money(vat)},
                    {QStringLiteral("totalAt"), money(totalBt + vat)},
                    {QStringLiteral("reference"), QStringLiteral("Stock rebalance")}},
        details);
}

} // namespace

DemoTransfers seedDemoTransfers(ErpSimIbt& ibt, const ErpSimSync& sync, const DemoCatalogue& catalogue)
{
    QSet<int> every;
    for (int function = 1; function <= posFunctions; ++function)
        every.insert(function);
    for (const DemoLogin& login : catalogue.logins) {
        // A disabled login's code is not registered here, nor is an empty one; the others may
        // authorise functions 1 to 40.
        if (login.enabled && !login.authCode.isEmpty()) ibt.setAuthoriser(login.authCode, every);
    }

    // The brand the airport does not sell is not stocked there either.
    QJsonValue brand;
    for (const ErpSimSyncRow& row : sync.rows(QStringLiteral("product"))) {
        if (row.payload.value(QStringLiteral("ean")).toString() == notAtAirport)
            brand = row.payload.value(QStringLiteral("brand_id"));
    }
    if (!brand.isUndefined()) {
        for (const ErpSimSyncRow& row : sync.rows(QStringLiteral("product"))) {
            if (row.payload.value(QStringLiteral("brand_id")) == brand)
                ibt.setNotCarried(airport, row.payload.value(QStringLiteral("id")).toInteger());
        }
    }

    // Stock sent to the airport goes to one of its two stores.
    ibt.setOwnerBranches(airport, {{21, QStringLiteral("ORT01A"), QStringLiteral("Duty Free Pier A")},
                                   {22, QStringLiteral("ORT01B"), QStringLiteral("Duty Free Pier B")}});

    DemoTransfers out;
    // These lists must agree with the confirmed flags passed below: 000101 is confirmed and so
    // only sent, while 000102 is unconfirmed and therefore both sent from Rosebank and pending at
    // the airport.
    out.sentFromRosebank = {QStringLiteral("IBT-JHB01-000101"), QStringLiteral("IBT-JHB01-000102")};
    out.pendingAtAirport = {QStringLiteral("IBT-JHB01-000102")};
    out.pendingAtRosebank = {QStringLiteral("IBT-ORT01-000051")};
    putTransfer(ibt, sync, out.sentFromRosebank.at(0), rosebank, airport, QStringLiteral("2026-12-01T09:30:00Z"), true,
                {31, 32}, 4);
    putTransfer(ibt, sync, out.sentFromRosebank.at(1), rosebank, airport, QStringLiteral("2026-12-10T11:05:00Z"), false,
                {33, 45, 46}, 2);
    // The only transfer in the other direction, so the only one whose VAT is 0.00.
    putTransfer(ibt, sync, out.pendingAtRosebank.at(0), airport, rosebank, QStringLiteral("2026-12-12T07:45:00Z"),
                false, {31, 47}, 1);
    return out;
}

} // namespace valtora::erpsim
