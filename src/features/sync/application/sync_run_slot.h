#pragma once

// What the engine's units ask of the engine: its one active-run slot and a run inside it. The
// engine implements it; a unit holds it beside the stores and the gateway it works with, and the
// life of the engine it belongs to.

#include "features/sync/domain/sync_device_identity.h"
#include "features/sync/domain/sync_enums.h"
#include "features/sync/domain/sync_run.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>
#include <set>
#include <string>

namespace valtora {

// Change pages ask for this many rows; lay-by renames and invoice refreshes go 50 numbers at a time.
inline constexpr int syncChangePageSize = 100;
inline constexpr int syncInvoiceChunkSize = 50;

// What one run downloads besides its upload.
struct SyncRunOptions {
    // None: every download table; empty: no download at all (an upload-only run).
    std::optional<std::set<std::string>> downloadTables;
    SyncRunMode mode = SyncRunMode::normal;
    SyncProgressCallback onProgress;
    bool refreshInvoiceCustomers = true;
    // Downloaded from "BOOTSTRAP" whatever their checkpoint says.
    std::set<std::string> snapshotTables;

    // A run that uploads and downloads nothing, and refreshes no customer.
    static SyncRunOptions uploadOnly();
    // A run that uploads, then downloads that one table only, and refreshes no customer.
    static SyncRunOptions downloadOnly(std::string table);
};

class SyncRunSlot {
public:
    virtual ~SyncRunSlot() = default;

    // Waits for the slot (however long a run holds it), then awaits the body while holding it; the
    // slot is freed however the body ends, and its failure passed on.
    virtual QCoro::Task<> holdSlot(std::function<QCoro::Task<>()> body) = 0;
    // One run (preparation, upload, lay-by renames, tables, customers) inside the caller's slot.
    virtual QCoro::Task<SyncRunResult> run(SyncDeviceIdentity identity, SyncRunOptions options) = 0;

protected:
    SyncRunSlot() = default;
    SyncRunSlot(const SyncRunSlot&) = default;
    SyncRunSlot& operator=(const SyncRunSlot&) = default;
};

// The life of the engine a unit belongs to. The unit goes with the engine, so an operation of a
// unit copies this before its first await and checks it after every one, before it touches the
// unit again.
class SyncEngineLife {
public:
    explicit SyncEngineLife(const QObject* engine) : engine_(engine) {}

    bool alive() const { return !engine_.isNull(); }
    // Throws SyncStateError "The synchronization engine has shut down." once the engine is gone.
    void ensure() const;

private:
    QPointer<const QObject> engine_;
};

} // namespace valtora
