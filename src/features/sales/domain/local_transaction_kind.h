#pragma once

#include <QString>

namespace valtora {

// The kind of a posted sale document.
enum class LocalTransactionKind {
    invoice,   // a paid sale
    quotation, // a priced offer: no tenders, no stock or tag effect
    layby,     // a lay-by with deposit tenders
    debtor,    // a sale charged to a debtor's account
};

// "LocalTransactionKind." and the value's name, as the text form is stored and compared elsewhere.
inline QString toText(LocalTransactionKind kind)
{
    switch (kind) {
    case LocalTransactionKind::invoice:
        return QStringLiteral("LocalTransactionKind.invoice");
    case LocalTransactionKind::quotation:
        return QStringLiteral("LocalTransactionKind.quotation");
    case LocalTransactionKind::layby:
        return QStringLiteral("LocalTransactionKind.layby");
    case LocalTransactionKind::debtor:
        return QStringLiteral("LocalTransactionKind.debtor");
    }
    return QString();
}

} // namespace valtora
