#pragma once

// The enumerations of synchronisation with their stored and wire texts.

#include <string>
#include <string_view>

namespace valtora {

// "INSERT", "UPDATE", "DELETE" (sync_queue.operation, sync_log.operation, upload items).
enum class SyncOperation { insert, update, remove };

// "NONE", "UP", "DOWN", "BOTH": which way the table machinery moves a table's rows.
enum class SyncEntityDirection { none, upload, download, both };

// "SYNCED", "CONFLICT", "FAILED": the ERP's verdict on one uploaded command.
enum class SyncAcknowledgementStatus { synced, conflict, failed };

// "INBOUND", "OUTBOUND" (sync_log.direction).
enum class SyncDirection { inbound, outbound };

// "STARTED", "SUCCESS", "FAILED", "CONFLICT", "SKIPPED" (sync_log.status).
enum class SyncLogStatus { started, success, failed, conflict, skipped };

// State of the synchronisation controller; disabled is never set.
enum class SyncConnectionStatus { disabled, idle, syncing, online, offline, failed };

enum class SyncRunMode { normal, downloadBackfill, invoiceHistory, payoutHistory, ibtHistory };

enum class SyncRunPhase { preparing, uploading, downloading };

// The procedure commands. upsertCustomer is only ever read back from old queue rows;
// recoveryApplyRow names legacy queue rows without an envelope whose table is no procedure root.
enum class SyncProcedureCommand {
    updateBranchTerminal,
    upsertCustomer,
    applyRfidTag,
    sendIbt,
    postPayout,
    upsertShift,
    postQuotation,
    postInvoice,
    recoveryApplyRow,
};

enum class ExternalSyncState { online, offline, notConfigured };

std::string_view toWire(SyncOperation value);
std::string_view toWire(SyncEntityDirection value);
std::string_view toWire(SyncAcknowledgementStatus value);
std::string_view toWire(SyncDirection value);
std::string_view toWire(SyncLogStatus value);
std::string_view toWire(SyncProcedureCommand value);

// The upper-cased text must be one of the three wire texts; anything else throws SyncFormatError
// "Unsupported sync operation: " followed by the text as received.
SyncOperation syncOperationFromWire(std::string_view text);

// "SYNCED" and "CONFLICT" in any case are themselves; every other text is failed.
SyncAcknowledgementStatus syncAcknowledgementStatusFromWire(std::string_view text);

// The command whose wire text equals the upper-cased text; anything else throws SyncFormatError
// "Unsupported synchronization procedure command: " followed by the text.
SyncProcedureCommand syncProcedureCommandFromWire(std::string_view text);

// True for the three history downloads, false for normal and downloadBackfill runs.
bool isHistoryDownload(SyncRunMode mode);

// ASCII upper case, as the wire readers compare.
std::string asciiUpper(std::string_view text);

} // namespace valtora
