#include "features/sales/domain/bill_of_entry_barcode.h"

namespace valtora {

namespace {

constexpr qint64 maxBoeLine = 2147483647;

bool isAsciiDigits(QStringView text)
{
    if (text.isEmpty()) return false;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9') return false;
    }
    return true;
}

} // namespace

std::optional<BillOfEntryBarcode> BillOfEntryBarcode::parse(QStringView scannedText)
{
    const QStringView text = scannedText.trimmed();
    const qsizetype first = text.indexOf(u'-');
    const qsizetype last = text.lastIndexOf(u'-');
    if (first < 1 || last <= first) return std::nullopt;

    const QStringView barcode = text.first(first);
    const QStringView reference = text.sliced(first + 1, last - first - 1).trimmed();
    const QStringView line = text.sliced(last + 1);
    if (!isAsciiDigits(barcode) || reference.isEmpty() || !isAsciiDigits(line)) return std::nullopt;

    // Leading zeros are allowed, so the length alone does not bound the value; stop as soon as the
    // running value passes the limit rather than risk an overflow.
    qint64 boeLine = 0;
    for (const QChar c : line) {
        boeLine = boeLine * 10 + (c.unicode() - u'0');
        if (boeLine > maxBoeLine) return std::nullopt;
    }
    return BillOfEntryBarcode{.barcode = barcode.toString(), .boeRef = reference.toString(), .boeLine = boeLine};
}

} // namespace valtora
