#pragma once

// The transfer side of the demo: the supervisor codes of the demo logins with the POS functions
// they authorise, the products of the brand the airport does not carry, and a few transfers
// between Rosebank and the airport, one awaiting confirmation at each branch. Seeded after the
// demo catalogue, from whose rows it takes the products.

#include "../demo_catalogue.h"

#include <QString>
#include <QStringList>

namespace valtora::erpsim {

class ErpSimIbt;

struct DemoTransfers {
    QStringList sentFromRosebank;  // transfer numbers, in ledger order
    QStringList pendingAtRosebank; // sent by the airport, not yet confirmed
    QStringList pendingAtAirport;  // sent by Rosebank, not yet confirmed
};

// Throws std::runtime_error when the catalogue lacks the products the transfers name.
DemoTransfers seedDemoTransfers(ErpSimIbt& ibt, const ErpSimSync& sync, const DemoCatalogue& catalogue);

} // namespace valtora::erpsim
