#pragma once

// What the transfer screen holds while it is shown; its tabs render from it.

#include "features/ibt/domain/local_ibt_repository.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace valtora {

enum class IbtStatusFilter { all, confirmed, pending };

// What the page holds while it is shown. The five editable texts live in their fields.
struct LocalIbtPageState {
    int selectedTab = 0; // 0 History, 1 Create IBT, 2 Confirm IBT
    QList<IbtBranch> destinations;
    QList<IbtRecord> history;
    QList<IbtRecord> pending;
    // The draft of the Create IBT tab.
    QList<IbtDraftLine> draftLines;
    QList<IbtBranch> ownerBranches;
    std::optional<qint64> ownerBranchId;
    std::optional<IbtBranch> destination;
    // The history filters.
    IbtStatusFilter statusFilter = IbtStatusFilter::all;
    std::optional<qint64> destinationFilter;
    std::optional<QDate> fromDate;
    std::optional<QDate> toDate;
    bool loading = true;
    bool pendingLoading = false;
    std::optional<QString> pendingError; // the text of the last pending load's failure
    bool busy = false;
};

} // namespace valtora
