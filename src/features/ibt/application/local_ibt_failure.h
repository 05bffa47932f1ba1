#pragma once

// Why a transfer step failed, as a value the transfer screen words in English or Spanish.

#include <QString>

#include <exception>

namespace valtora {

enum class LocalIbtFailureKind {
    onlineRequired,
    outcomeUnknown,
    // The ERP took the send (or the confirmation) but the terminal's copy could not be written; the
    // detail is the transfer's number.
    sentNotSaved,
    confirmedNotSaved,
    // The ERP refused with a message of its own, the detail.
    rejected,
    invalidAuthoriser,
    invalidQuantity,
    rfidTagUnavailable,
    rfidTagPendingSync,
    sendInProgress,
    productNotAllowed,
    destinationNotAllowed,
    // The transfer asked for is not (or no longer) on this terminal.
    notFound,
    // Sent and stored, but its slips did not print; the detail is the transfer's number.
    slipsNotPrinted,
    // Anything else: a refusal without a message, a creation fault, a database error.
    failed,
};

struct LocalIbtFailure {
    LocalIbtFailureKind kind = LocalIbtFailureKind::failed;
    QString detail; // the ERP's message or the transfer's number, as the kind says

    bool operator==(const LocalIbtFailure&) const = default;
};

// The failure an exception of a transfer step stands for; anything unknown is `failed`.
LocalIbtFailure ibtFailureOf(const std::exception_ptr& error);

} // namespace valtora
