#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

namespace valtora {

// A saleable RFID tag: a free tag of this branch, not yet sold, enabled and not disabled.
struct LocalRfidTag {
    qint64 id = 0; // rfid_tag.id
    QString tagId; // the 24-character tag code
    qint64 productId = 0;
    QString ean;
    std::optional<QString> boeRef; // bill-of-entry reference; never present at a VAT branch
    std::optional<qint64> boeLine; // bill-of-entry line; only present together with boeRef

    friend bool operator==(const LocalRfidTag&, const LocalRfidTag&) = default;
};

} // namespace valtora
