#pragma once

#include "sync_tables.h"

#include <QJsonObject>
#include <QString>

namespace valtora::erpsim {

// The ERP posts an uploaded lay-by (a POST_INVOICE of type "LBY") under a lay-by number of its
// own ("LB", the branch id, "-" and a five-digit sequence per branch) and keeps it as invoice
// history: the header under the GUID the terminal uploaded (with the terminal's transaction
// UUID), and its lines and payments under new GUIDs, numbered after the ERP's number. Answers the
// ERP's number.
QString postLaybyInvoice(const QJsonObject& operation, qint64 branchId, ErpSimSyncTables& tables);

} // namespace valtora::erpsim
