#pragma once

// The transfer screen's state: what is loaded, the history filters, the draft of a new transfer
// and what the last step came to. Replaced whole at every step.

#include "features/ibt/application/local_ibt_failure.h"
#include "features/ibt/domain/ibt_commands.h"
#include "features/ibt/domain/ibt_record.h"
#include "features/ibt/domain/ibt_scan.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace valtora {

enum class IbtStatusFilter { all, confirmed, pending };

// A step that went through, told in the message line.
struct LocalIbtCompletion {
    enum class Kind { sentAndPrinted, confirmed };
    Kind kind = Kind::sentAndPrinted;
    QString ibtNo;

    bool operator==(const LocalIbtCompletion&) const = default;
};

struct LocalIbtState {
    QList<IbtBranch> destinations;
    QList<IbtRecord> history;
    QList<IbtRecord> pending;
    // The draft of a new transfer.
    QList<IbtDraftLine> draftLines;
    QList<IbtBranch> ownerBranches;
    std::optional<qint64> ownerBranchId;
    std::optional<IbtBranch> destination;
    // The history filters; the search text belongs to its field.
    IbtStatusFilter statusFilter = IbtStatusFilter::all;
    std::optional<qint64> destinationFilter;
    std::optional<QDate> fromDate;
    std::optional<QDate> toDate;
    bool loading = true;
    bool pendingLoading = false;
    std::optional<LocalIbtFailure> pendingFailure; // of the last load of the transfers awaiting receipt
    bool busy = false;
    // The message line: the last step's failure, else the last completion; a step sets one and
    // clears the other.
    std::optional<LocalIbtFailure> failure;
    std::optional<LocalIbtCompletion> completion;

    // A destination is chosen, the draft has lines, an owner branch is chosen when the destination
    // has some, and no step runs.
    bool canSend() const
    {
        return destination.has_value() && !draftLines.isEmpty() && !busy &&
               (ownerBranches.isEmpty() || ownerBranchId.has_value());
    }

    bool operator==(const LocalIbtState&) const = default;
};

} // namespace valtora
