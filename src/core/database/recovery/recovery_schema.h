#pragma once

// The schema of the sales-recovery database and the steps that bring an older file to it.

#include "core/database/sqlite.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace valtora::recovery {

inline constexpr std::int64_t currentSchemaVersion = 11;

// Every table, in the order a new file creates them.
inline constexpr std::array<std::string_view, 16> tableNames = {
    "shift_cache_entries",
    "product_cache_entries",
    "sale_outbox_entries",
    "cart_draft_entries",
    "sale_session_draft_entries",
    "frozen_sale_recovery_entries",
    "posted_sale_result_entries",
    "receipt_attempt_entries",
    "legacy_outbox_retirement_entries",
    "posting_lease_entries",
    "posting_attempt_entries",
    "payment_evidence_entries",
    "money_command_entries",
    "card_operation_entries",
    "journal_loss_entries",
    "journal_identity_entries",
};

// Reads user_version and brings the file to the current version in one transaction: a new file
// (version 0) gets every table, versions 1 to 9 run each later step in order, a version above the
// current one runs no step. Any failure rolls the whole change back, so the stored version is
// never raised past a step that did not complete. Answers the version that was found.
std::int64_t bringToCurrentSchema(sqlite::Connection& connection);

} // namespace valtora::recovery
