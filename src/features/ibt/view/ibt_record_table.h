#pragma once

#include "features/ibt/domain/local_ibt_repository.h"

#include <functional>

class QObject;

namespace valtora {

class DataTable;

// Transfers in a narrow table (number, date, branches, lines, sale total, status) with a View button
// on each row, and a Confirm button beside it when `onConfirm` is given. The buttons' handlers run
// while `context` lives.
DataTable* ibtRecordTable(const QList<IbtRecord>& records, QObject* context,
                          const std::function<void(const IbtRecord&)>& onView,
                          const std::function<void(const QString&)>& onConfirm = {});

} // namespace valtora
