#pragma once

#include <QDate>

namespace valtora::erpsim {

class ErpSimReports;
class ErpSimSync;

// The demo's report data and stock, over the demo catalogue already in `sync`: the catalogue's
// categories and groups as the filters; sale lines of this month up to `today` at Rosebank, by the
// demo's cashiers, some of them to the customers D000001 (Nkosi) and C000001 (Khumalo); and the
// stock of the plain product (EAN 6009014800563, supplier reference SR-000031, two sizes) at three
// branches, one of them holding more on lay-by than on hand.
void seedDemoReports(ErpSimReports& reports, const ErpSimSync& sync, const QDate& today);

} // namespace valtora::erpsim
