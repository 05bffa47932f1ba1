#pragma once

// The work of the sale session's crash child, as a pure function of a state's number, so that the
// test can say which state a draft left on disk is. State n: the first 40 changes add the products
// 1 to 40; after that the changes alternate between removing the oldest line and adding the next
// product, so the cart is a window of at most 40 consecutive products.

#include "features/sales/domain/local_sales_draft.h"

#include <QList>
#include <QtGlobal>

#include <optional>

namespace valtora::test::session_crash {

inline constexpr qint64 window = 40;
inline const QString transactionUuid = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");

// The products on the cart in state n.
inline QList<qint64> productsOf(qint64 n)
{
    qint64 first = 1;
    qint64 last = n;
    if (n > window) {
        const qint64 j = n - window;
        first = (j + 1) / 2 + 1;
        last = window + j / 2;
    }
    QList<qint64> ids;
    for (qint64 id = first; id <= last; ++id)
        ids.append(id);
    return ids;
}

// The number of the state a draft holds (0 for none), or none when no state holds it.
inline std::optional<qint64> stateOf(const std::optional<LocalSalesDraft>& draft)
{
    if (!draft) return 0;
    if (draft->transactionUuid != transactionUuid || draft->lines.isEmpty()) return std::nullopt;
    QList<qint64> ids;
    for (const auto& line : draft->lines)
        ids.append(line.product.id);
    const qint64 first = ids.first();
    const qint64 count = ids.size();
    qint64 n = 0;
    if (first == 1 && count <= window) {
        n = count;
    } else if (count == window) {
        n = window + 2 * (first - 1);
    } else if (count == window - 1) {
        n = window + 2 * (first - 1) - 1;
    } else {
        return std::nullopt;
    }
    if (productsOf(n) != ids) return std::nullopt;
    return n;
}

} // namespace valtora::test::session_crash
