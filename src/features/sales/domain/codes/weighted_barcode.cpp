#include "features/sales/domain/codes/weighted_barcode.h"

#include <string>

namespace valtora {

namespace {

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Digits, optionally followed by a point and more digits.
bool isQuantityText(QStringView text)
{
    qsizetype i = 0;
    const auto digits = [&text, &i] {
        const qsizetype start = i;
        while (i < text.size() && isAsciiDigit(text[i]))
            ++i;
        return i > start;
    };
    if (!digits()) return false;
    if (i == text.size()) return true;
    if (text[i] != u'.') return false;
    ++i;
    return digits() && i == text.size();
}

} // namespace

std::optional<WeightedBarcode> WeightedBarcode::parse(QStringView scannedText)
{
    const QStringView text = scannedText.trimmed();
    if (text.isEmpty() || (text[0] != u'W' && text[0] != u'w')) return std::nullopt;

    // The quantity holds no "-", so the barcode runs to the last one; a barcode may hold dashes.
    const qsizetype dash = text.lastIndexOf(u'-');
    if (dash < 2) return std::nullopt;
    const QStringView quantityText = text.sliced(dash + 1);
    if (!isQuantityText(quantityText)) return std::nullopt;

    const QString barcode = text.sliced(1, dash - 1).trimmed().toString();
    if (barcode.isEmpty()) return std::nullopt;

    const std::optional<Decimal> quantity = Decimal::parse(quantityText.toLatin1().toStdString());
    if (!quantity || quantity->signum() <= 0) return std::nullopt;

    return WeightedBarcode{.barcode = barcode, .quantity = *quantity, .text = text.toString()};
}

} // namespace valtora
