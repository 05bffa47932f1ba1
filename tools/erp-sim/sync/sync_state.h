#pragma once

#include "../store/erp_sim_tables.h"
#include "sync_commands.h"
#include "sync_devices.h"
#include "sync_downloads.h"
#include "sync_faults.h"
#include "sync_ledger.h"
#include "sync_uploads.h"
#include "sync_values.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace valtora::erpsim {

// The ERP's synchronisation side: the store's tables as it hands them out in change pages (any
// test or demo can seed them), and its parts by what they do: registered devices, the upload side
// with its ledger, the download pages, the command handlers and the faults a test scripts. Safe to
// use from any thread; every part takes the store's one lock, and handlers and rewrites run under
// it and may call any part, or any other area, again.
class ErpSimSync {
public:
    using Clock = ErpSimStore::Clock;

    // On a store of its own (a test of the synchronisation side alone, a demo seeding).
    explicit ErpSimSync(Clock clock);
    // On the simulator's one store, shared with every other area.
    explicit ErpSimSync(ErpSimStore& store);
    Q_DISABLE_COPY_MOVE(ErpSimSync)

    // The store this side reads and writes; the areas built on it share it.
    ErpSimStore& store() { return shared_; }
    const ErpSimStore& store() const { return shared_; }

    // ---- The tables, seeded by tests and demos ----
    qint64 putRow(const QString& table, const QString& guid, const QJsonObject& payload);
    bool deleteRow(const QString& table, const QString& guid);
    std::optional<ErpSimSyncRow> row(const QString& table, const QString& guid) const;
    QList<ErpSimSyncRow> rows(const QString& table) const;
    qint64 head(const QString& table) const;

    // ---- The parts ----
    ErpSimSyncDevices& devices() { return devices_; }
    const ErpSimSyncDevices& devices() const { return devices_; }
    ErpSimSyncUploads& uploads() { return uploads_; }
    const ErpSimSyncUploads& uploads() const { return uploads_; }
    const ErpSimSyncDownloads& downloads() const { return downloads_; }
    ErpSimSyncCommands& commands() { return commands_; }
    ErpSimSyncFaults& faults() { return faults_; }

private:
    ErpSimSync(std::unique_ptr<ErpSimStore> own, ErpSimStore* shared);

    std::unique_ptr<ErpSimStore> ownStore_; // set when the store is this side's own
    ErpSimStore& shared_;
    ErpSimSyncCommands commands_;
    ErpSimSyncFaults faults_;
    ErpSimSyncDevices devices_;
    ErpSimSyncUploads uploads_;
    ErpSimSyncDownloads downloads_;
};

} // namespace valtora::erpsim
