#pragma once

// The payout and transfer histories of the demo: a few weeks of petty-cash payouts at every demo
// branch and transfers between the first two branches, kept in the ERP's pay_out, ibt_header and
// ibt_detail tables so that the terminal's optional history downloads have something to fetch.
// Seeded after the demo catalogue, whose branches and products it uses.

#include "demo_catalogue.h"

namespace valtora::erpsim {

class ErpSimSync;

// Answers the number of history rows put.
int seedDemoHistories(ErpSimSync& sync, const DemoCatalogue& catalogue);

} // namespace valtora::erpsim
