#pragma once

// The payout and transfer histories of the demo: a few weeks of petty-cash payouts at every demo
// branch and transfers between the first two branches, kept in the ERP's pay_out, ibt_header and
// ibt_detail tables so that the terminal's optional history downloads have something to fetch.
// Seeded after the demo catalogue, whose branches and products it uses. Dated up to `today`, so that
// the payouts also fall in the terminal's 30-day reprint window.

#include "demo_catalogue.h"

#include <QDate>

namespace valtora::erpsim {

class ErpSimSync;

// Answers the number of history rows put.
int seedDemoHistories(ErpSimSync& sync, const DemoCatalogue& catalogue, const QDate& today);

} // namespace valtora::erpsim
