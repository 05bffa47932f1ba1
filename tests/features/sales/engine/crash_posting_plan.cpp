/*
 * Derives each sale from its index alone, without random values or a clock, so the same index and
 * tag give the same cart, total and payments in any process. The kind is chosen first, since it
 * decides whether the jacket may be added and how the sale is settled.
 */
#include "crash_posting_plan.h"

#include "posting_fixture.h"

#include <QByteArray>

namespace valtora::test::posting {

QString crashSaleUuid(qint64 index)
{
    return QStringLiteral("crash-sale-%1").arg(index);
}

// In every six sales, remainder 2 is a debtor sale, 5 a quotation, and 0, 1, 3 and 4 are invoices.
LocalTransactionKind crashSaleKind(qint64 index)
{
    switch (index % 6) {
    case 2:
        return LocalTransactionKind::debtor;
    case 5:
        return LocalTransactionKind::quotation;
    default:
        return LocalTransactionKind::invoice;
    }
}

LocalCheckoutCommand crashSale(qint64 index, std::optional<std::pair<qint64, QString>> freeTag)
{
    const LocalTransactionKind kind = crashSaleKind(index);
    LocalCheckoutCommand sale = command(kind, crashSaleUuid(index));
    const QByteArray appleCount = QByteArray::number(1 + index % 3);
    const QByteArray giftPrice = QByteArray::number(1 + index % 50) + ".25";
    sale.lines = {line(apples, appleCount.constData()), line(giftCard, "1", giftPrice.constData())};
    Decimal total = dec("12.50") * dec(appleCount.constData()) + dec(giftPrice.constData());
    // A quotation never takes the tag, even when one is passed.
    if (freeTag && kind != LocalTransactionKind::quotation) {
        LocalSaleLine jacketLine = line(jacket, "1", "100");
        jacketLine.rfidTag = LocalRfidTag{.id = freeTag->first,
                                          .tagId = freeTag->second,
                                          .productId = jacket,
                                          .ean = QStringLiteral("800"),
                                          .boeRef = std::nullopt,
                                          .boeLine = std::nullopt};
        sale.lines.append(jacketLine);
        total = total + dec("100");
    }
    switch (kind) {
    case LocalTransactionKind::invoice: {
        // A card of 10.00 with no slip number, then cash 5.00 over what is left: three tender rows.
        sale.payments = {terminalCard("10.00"), cash("0")};
        // For index 0 without a tag the total is 12.50 + 1.25 = 13.75, so cash is 8.75 and the
        // change 5.00.
        sale.payments[1].amount = total - dec("10") + dec("5");
        break;
    }
    case LocalTransactionKind::debtor:
        sale.customer = debtor();
        break;
    case LocalTransactionKind::quotation:
        sale.quotationAuthorisationCode = QString::fromLatin1(supervisorCode);
        break;
    // crashSaleKind never returns this kind; the case keeps the switch complete.
    case LocalTransactionKind::layby:
        break;
    }
    return sale;
}

} // namespace valtora::test::posting
