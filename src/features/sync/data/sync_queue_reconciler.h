#pragma once

// Builds and repairs the upload queue: referential integrity, stale claims, the table-direction
// policy, retirement of items that are no longer current, and one procedure command per pending
// aggregate, keyed so that a command is resent under the same key for as long as its rows keep
// their versions.

#include "core/database/sqlite.h"
#include "features/sync/data/sync_aggregate_reader.h"
#include "features/sync/data/sync_payload_builder.h"
#include "features/sync/data/sync_schema.h"
#include "features/sync/data/sync_table_catalog.h"
#include "features/sync/domain/sync_device_identity.h"
#include "features/sync/domain/sync_procedure_config.h"
#include "features/sync/domain/sync_source_member.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace valtora {

class SyncQueueReconciler {
public:
    // Answers a new version 4 UUID in its 36-character lower-case form.
    using UuidSource = std::function<std::string()>;

    // A queue row the reconcile wrote with the document it now holds: what the selection needs of
    // it without parsing it again.
    struct QueuedCommand {
        std::int64_t id = 0;
        SyncProcedureCommand command = SyncProcedureCommand::recoveryApplyRow;
        int priorityClass = 0;
        // Whether the row is the identity's device's and branch's.
        bool inScope = false;
    };

    SyncQueueReconciler(sqlite::Connection& connection, SyncTableCatalog& catalog, SyncAggregateReader& aggregates,
                        SyncPayloadBuilder& payloads, SyncSchema& schema, UuidSource newUuid);

    // Runs inside the caller's transaction, every change stamped `now`; answers the rows queued.
    std::vector<QueuedCommand> reconcile(const SyncDeviceIdentity& identity, const std::string& now);

    // device:COMMAND:rootGuid:table:guid:version|table:guid:version|...
    static std::string procedureKey(const std::string& deviceId, SyncProcedureCommand command,
                                    const std::string& rootGuid, const std::vector<SyncSourceMember>& members);

private:
    void checkReferentialIntegrity();
    void reconcileProcedure(const SyncProcedureConfig& procedure, const SyncDeviceIdentity& identity,
                            const std::string& now);
    // The members of the root's aggregate when a command is to be queued for it: none when it is
    // held back for a return, has nothing to upload, or fails validation (then it is marked so).
    std::optional<std::vector<SyncSourceMember>> membersToQueue(const SyncProcedureConfig& procedure,
                                                                const sqlite::Row& root);
    // A pending aggregate of a sale procedure whose command is made on a worker thread.
    struct PendingSale;
    void queueSales(const SyncProcedureConfig& procedure, const SyncDeviceIdentity& identity,
                    const std::vector<sqlite::Row>& roots, const std::string& now);
    void queueCommand(const SyncProcedureConfig& procedure, const SyncDeviceIdentity& identity,
                      const std::vector<SyncSourceMember>& members, nlohmann::ordered_json payload,
                      const sqlite::Row& root, const std::string& now);
    // The queued command's text: the envelope (command, local id, members) around the payload.
    static std::string commandDocument(const SyncProcedureConfig& procedure,
                                       const std::vector<SyncSourceMember>& members, nlohmann::ordered_json payload,
                                       const sqlite::Row& root);
    void writeCommand(const SyncProcedureConfig& procedure, const SyncDeviceIdentity& identity,
                      const std::vector<SyncSourceMember>& members, const std::string& document,
                      const sqlite::Row& root, const std::string& now);
    // The key of an APPLY_RFID_TAG command: the key of the newest open item of the same tag
    // version, unless the ERP refused that key; otherwise a new key with a fresh UUID.
    std::string rfidOperationKey(std::int64_t serverVersion, const SyncDeviceIdentity& identity,
                                 std::int64_t localVersion, SyncOperation operation, const std::string& tagGuid);

    sqlite::Connection& connection_;
    SyncTableCatalog& catalog_;
    SyncAggregateReader& aggregates_;
    SyncPayloadBuilder& payloads_;
    SyncSchema& schema_;
    UuidSource newUuid_;
    std::vector<QueuedCommand> queued_;
};

} // namespace valtora
