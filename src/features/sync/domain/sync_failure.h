#pragma once

// A failed synchronisation run or configuration, as the screens show it: what kind of failure it
// was and what the words need (the ERP's own refusal with its HTTP status, a table). The controller
// makes it where it catches the failure; the failure's technical text goes to the log and the
// journal only, never into this value.

#include <optional>
#include <string>
#include <utility>

namespace valtora {

struct SyncFailure {
    enum class Kind {
        // The ERP answered with an error status: `statusCode` and the ERP's own `erpMessage`.
        erpRefused,
        // No answer from the ERP, or an answer the terminal cannot use.
        erpUnavailable,
        // The ERP's readiness answer says this terminal may not synchronise now.
        notReady,
        // A download's page did not move on from the cursor of `table` (a history download's when
        // `history`).
        cursorStalled,
        // Anything else: the terminal's own database, its bookkeeping, a programming fault.
        other,
    };

    Kind kind = Kind::other;
    std::optional<int> statusCode;
    std::string erpMessage;
    std::string table;
    bool history = false;

    static SyncFailure erpRefused(int statusCode, std::string erpMessage)
    {
        return {Kind::erpRefused, statusCode, std::move(erpMessage), {}, false};
    }
    static SyncFailure cursorStalled(std::string table, bool history)
    {
        return {Kind::cursorStalled, std::nullopt, {}, std::move(table), history};
    }
    static SyncFailure of(Kind kind) { return {kind, std::nullopt, {}, {}, false}; }

    friend bool operator==(const SyncFailure&, const SyncFailure&) = default;
};

} // namespace valtora
