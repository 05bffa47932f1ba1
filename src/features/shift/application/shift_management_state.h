/*
 * Holds the shift management screen's state as a value that is replaced rather than edited. A
 * Changes object names what differs, and copyWith() applies it to a copy, values first and
 * clearing flags last, so fields not mentioned carry over.
 */
#pragma once

#include "features/shift/domain/local_payout.h"
#include "features/shift/domain/shift_totals.h"
#include "till/local_shift.h"

#include <QList>

#include <optional>

namespace valtora {

// Reasons an operation did not succeed. The controller uses database for exceptions it does not
// recognise; onlineRequired means the close could not be carried out online, onlineClose that the
// ERP refused it.
enum class ShiftManagementFailure { invalidPayout, invalidAuthoriser, shiftNotOpen, database, onlineClose, onlineRequired };

// Remarks on work that is done: even the two about printing leave the payout saved or the shift
// closed.
enum class ShiftManagementNotice { payoutSaved, payoutPrintFailed, closeSlipUnavailable, closePrintFailed };

// What the shift management screen shows.
struct ShiftManagementState {
    LocalShift shift;
    std::optional<ShiftTotals> totals;
    std::optional<PayoutSummary> payoutSummary;
    // Empty before a list was loaded and also when the loaded list has no shifts.
    QList<ClosedShiftSummary> closedShifts;
    std::optional<ShiftReconciliation> reconciliation;
    bool isBusy = false;
    std::optional<ShiftManagementFailure> failure;
    std::optional<ShiftManagementNotice> notice;
    // Kept apart from the notice because a failed batch and a slip problem can follow the same
    // close.
    bool bankBatchCloseFailed = false;

    // A given value replaces its field; the flags clear theirs whatever value is given (clearNotice
    // also clears the bank-batch flag).
    struct Changes {
        std::optional<LocalShift> shift;
        // An empty value means unchanged, so totals once set can be replaced through Changes but
        // not removed.
        std::optional<ShiftTotals> totals;
        std::optional<PayoutSummary> payoutSummary;
        std::optional<QList<ClosedShiftSummary>> closedShifts;
        std::optional<ShiftReconciliation> reconciliation;
        std::optional<bool> isBusy;
        std::optional<ShiftManagementFailure> failure;
        std::optional<ShiftManagementNotice> notice;
        std::optional<bool> bankBatchCloseFailed;
        bool clearFailure = false;
        bool clearNotice = false;
        bool clearReconciliation = false;
    };

    ShiftManagementState copyWith(const Changes& changes) const
    {
        ShiftManagementState next = *this;
        if (changes.shift) next.shift = *changes.shift;
        if (changes.totals) next.totals = changes.totals;
        if (changes.payoutSummary) next.payoutSummary = changes.payoutSummary;
        if (changes.closedShifts) next.closedShifts = *changes.closedShifts;
        if (changes.reconciliation) next.reconciliation = changes.reconciliation;
        if (changes.isBusy) next.isBusy = *changes.isBusy;
        if (changes.failure) next.failure = changes.failure;
        if (changes.notice) next.notice = changes.notice;
        if (changes.bankBatchCloseFailed) next.bankBatchCloseFailed = *changes.bankBatchCloseFailed;
        // Flags come after the values: a failure given together with clearFailure ends up empty.
        if (changes.clearFailure) next.failure.reset();
        if (changes.clearReconciliation) next.reconciliation.reset();
        if (changes.clearNotice) {
            next.notice.reset();
            next.bankBatchCloseFailed = false;
        }
        return next;
    }

    // Compares every field, new ones included; a new field must still be added to Changes and
    // copyWith() by hand.
    friend bool operator==(const ShiftManagementState&, const ShiftManagementState&) = default;
};

} // namespace valtora
