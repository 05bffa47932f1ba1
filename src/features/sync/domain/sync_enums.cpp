/*
 * Translates the synchronisation enums to their upper-case wire texts and back. Reading ignores
 * ASCII case by passing the text through asciiUpper first. Unknown text is handled in two ways: an
 * operation or procedure command throws SyncFormatError, while an acknowledgement status falls
 * back to failed.
 */
#include "features/sync/domain/sync_enums.h"

#include "features/sync/domain/sync_errors.h"

#include <array>
#include <utility>

namespace valtora {

namespace {

// Serves both directions, so a command needs just one entry. One left out would be written as
// RECOVERY_APPLY_ROW by toWire and refused when read.
constexpr std::array<std::pair<SyncProcedureCommand, std::string_view>, 9> commandTexts{{
    {SyncProcedureCommand::updateBranchTerminal, "UPDATE_BRANCH_TERMINAL"},
    {SyncProcedureCommand::upsertCustomer, "UPSERT_CUSTOMER"},
    {SyncProcedureCommand::applyRfidTag, "APPLY_RFID_TAG"},
    {SyncProcedureCommand::sendIbt, "SEND_IBT"},
    {SyncProcedureCommand::postPayout, "POST_PAYOUT"},
    {SyncProcedureCommand::upsertShift, "UPSERT_SHIFT"},
    {SyncProcedureCommand::postQuotation, "POST_QUOTATION"},
    {SyncProcedureCommand::postInvoice, "POST_INVOICE"},
    {SyncProcedureCommand::recoveryApplyRow, "RECOVERY_APPLY_ROW"},
}};

} // namespace

// Changes only the letters a to z, whatever the locale; other bytes pass through, so "Send_Ibt"
// becomes "SEND_IBT".
std::string asciiUpper(std::string_view text)
{
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

std::string_view toWire(SyncOperation value)
{
    switch (value) {
    case SyncOperation::insert:
        return "INSERT";
    case SyncOperation::update:
        return "UPDATE";
    // The enumerator is named remove because delete is a C++ keyword; the wire text is still
    // DELETE.
    case SyncOperation::remove:
        return "DELETE";
    }
    // Reached only by a value that matches no case. Without a return here, control would run off
    // the end of the function, which is undefined behaviour.
    return "INSERT";
}

std::string_view toWire(SyncEntityDirection value)
{
    switch (value) {
    case SyncEntityDirection::none:
        return "NONE";
    case SyncEntityDirection::upload:
        return "UP";
    case SyncEntityDirection::download:
        return "DOWN";
    case SyncEntityDirection::both:
        return "BOTH";
    }
    return "NONE";
}

std::string_view toWire(SyncAcknowledgementStatus value)
{
    switch (value) {
    case SyncAcknowledgementStatus::synced:
        return "SYNCED";
    case SyncAcknowledgementStatus::conflict:
        return "CONFLICT";
    case SyncAcknowledgementStatus::failed:
        return "FAILED";
    }
    return "FAILED";
}

std::string_view toWire(SyncDirection value)
{
    // Whatever is not outbound is written as INBOUND.
    return value == SyncDirection::outbound ? "OUTBOUND" : "INBOUND";
}

std::string_view toWire(SyncLogStatus value)
{
    switch (value) {
    case SyncLogStatus::started:
        return "STARTED";
    case SyncLogStatus::success:
        return "SUCCESS";
    case SyncLogStatus::failed:
        return "FAILED";
    case SyncLogStatus::conflict:
        return "CONFLICT";
    case SyncLogStatus::skipped:
        return "SKIPPED";
    }
    // A value without a case is recorded as a failure, not as a success.
    return "FAILED";
}

std::string_view toWire(SyncProcedureCommand value)
{
    for (const auto& [command, text] : commandTexts) {
        if (command == value) return text;
    }
    return "RECOVERY_APPLY_ROW";
}

SyncOperation syncOperationFromWire(std::string_view text)
{
    const std::string upper = asciiUpper(text);
    if (upper == "INSERT") return SyncOperation::insert;
    if (upper == "UPDATE") return SyncOperation::update;
    if (upper == "DELETE") return SyncOperation::remove;
    // Quotes the text as it was received, not its upper-case form.
    throw SyncFormatError("Unsupported sync operation: " + std::string(text));
}

SyncAcknowledgementStatus syncAcknowledgementStatusFromWire(std::string_view text)
{
    const std::string upper = asciiUpper(text);
    if (upper == "SYNCED") return SyncAcknowledgementStatus::synced;
    if (upper == "CONFLICT") return SyncAcknowledgementStatus::conflict;
    // An empty or unknown text such as "ACCEPTED" counts as failed, so a row is never taken as
    // synced on a status this code does not recognise.
    return SyncAcknowledgementStatus::failed;
}

SyncProcedureCommand syncProcedureCommandFromWire(std::string_view text)
{
    const std::string upper = asciiUpper(text);
    for (const auto& [command, wire] : commandTexts) {
        if (wire == upper) return command;
    }
    // There is no fallback as in toWire: an unknown command is refused, not run as another one.
    throw SyncFormatError("Unsupported synchronization procedure command: " + std::string(text));
}

bool isHistoryDownload(SyncRunMode mode)
{
    // A new history mode has to be added here, or it will be treated as an ordinary run.
    return mode == SyncRunMode::invoiceHistory || mode == SyncRunMode::payoutHistory || mode == SyncRunMode::ibtHistory;
}

} // namespace valtora
