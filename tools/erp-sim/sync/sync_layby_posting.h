#pragma once

#include "../store/erp_sim_tables.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

namespace valtora::erpsim {

// The ERP posts an uploaded lay-by (a POST_INVOICE of type "LBY") under a lay-by number of its
// own ("LB", the branch id, "-" and a five-digit sequence per branch) and keeps it as invoice
// history: the header under the GUID the terminal uploaded (with the terminal's transaction
// UUID), and its lines and payments under new GUIDs, numbered after the ERP's number. The lay-by is
// dated when the ERP posts it (`postedAt`, kept as local time as the terminal writes its dates) unless
// the payload names a date; its payments carry the lay-by's customer and shift. Answers the ERP's
// number. The header carries `id`, the invoice header id the lay-by routes take, kept with the
// row so that it stays the lay-by's id after a restart over the kept store.
QString postLaybyInvoice(const QJsonObject& operation, qint64 branchId, const QDateTime& postedAt, qint64 id,
                         ErpSimSyncTables& tables);

} // namespace valtora::erpsim
