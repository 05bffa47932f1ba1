#pragma once

#include "features/sales/domain/local_rfid_tag.h"

#include <QString>
#include <QtGlobal>

namespace valtora {

// An `rfid_tag` row as stored: its texts as read (trimmed, a missing one empty) and its state. The
// bill of entry is kept as stored until saleable() judges it for the branch.
struct StoredRfidTag {
    qint64 id = 0; // rfid_tag.id
    QString tagId;
    qint64 productId = 0;
    QString ean;
    QString boeRef;
    QString boeLine;
    bool enabled = true;
    bool disabled = false;
    bool sold = false;
    bool deleted = false;

    // Enabled, not disabled, not sold and not deleted. Whether it is at the right branch and its
    // product still exists is for the read to say.
    bool isFree() const { return enabled && !disabled && !sold && !deleted; }

    // The tag as a sale carries it. Only a duty-free branch keeps a bill of entry, and its line
    // counts only with a reference, and only when it reads as a whole number.
    LocalRfidTag saleable(bool vatBranch) const;

    friend bool operator==(const StoredRfidTag&, const StoredRfidTag&) = default;
};

} // namespace valtora
