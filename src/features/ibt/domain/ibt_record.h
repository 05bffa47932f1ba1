#pragma once

// A transfer between two branches as the ERP decided it, and its lines. Copies kept in the
// operational database read back as the same records.

#include "core/support/decimal.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace valtora {

struct IbtLine {
    qint64 line = 0; // counted from 1
    qint64 productId = 0;
    QString ean;
    QString description;
    Decimal quantity;
    Decimal cost;
    Decimal price;
    Decimal totalBt;
    Decimal vat;
    Decimal totalAt;
    bool confirmed = false;
    // The RFID tag row sent on this line; absent whenever the received or stored value is not positive.
    std::optional<qint64> rfidTagId;

    bool operator==(const IbtLine&) const = default;
};

struct IbtRecord {
    qint64 id = 0; // the ERP's id in ERP answers, ibt_header.id in local copies
    QString ibtNo;
    QString shiftNo;
    qint64 branchFromId = 0;
    QString branchFromName;
    qint64 branchToId = 0;
    QString branchToName;
    // A date that cannot be read is 1970-01-01T00:00:00 UTC.
    QDateTime date;
    qint64 lineCount = 0; // as the header declares it; kept when `lines` is empty (history lists)
    bool confirmed = false;
    Decimal totalBt;
    Decimal vat;
    Decimal totalAt;
    QString reference;
    QList<IbtLine> lines;

    bool operator==(const IbtRecord&) const = default;
};

// The date a transfer carries when its own cannot be read.
inline QDateTime unreadableIbtDate()
{
    return QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
}

} // namespace valtora
