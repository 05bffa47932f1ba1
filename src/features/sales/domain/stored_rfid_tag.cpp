/*
 * Turns a stored tag into the one a sale carries.
 */
#include "features/sales/domain/stored_rfid_tag.h"

namespace valtora {

LocalRfidTag StoredRfidTag::saleable(bool vatBranch) const
{
    LocalRfidTag tag{
        .id = id, .tagId = tagId, .productId = productId, .ean = ean, .boeRef = std::nullopt, .boeLine = std::nullopt};
    if (vatBranch || boeRef.isEmpty()) return tag;
    tag.boeRef = boeRef;
    bool ok = false;
    // Stored "3" gives 3; "3a" fails, leaving the reference without a line.
    const qint64 line = boeLine.toLongLong(&ok, 10);
    if (ok) tag.boeLine = line;
    return tag;
}

} // namespace valtora
