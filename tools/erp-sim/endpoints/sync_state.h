#pragma once

#include "sync_commands.h"
#include "sync_devices.h"
#include "sync_downloads.h"
#include "sync_faults.h"
#include "sync_ledger.h"
#include "sync_tables.h"
#include "sync_uploads.h"
#include "sync_values.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace valtora::erpsim {

// The ERP's synchronisation side: the tables it hands out in change pages (a generic store any
// test or demo can seed), and its parts by what they do: registered devices, the upload side with
// its ledger, the download pages, the command handlers and the faults a test scripts. Safe to use
// from any thread; every part takes the one lock, and handlers and rewrites run under it and may
// call any part again.
class ErpSimSync {
public:
    using Clock = ErpSimSyncShared::Clock;

    explicit ErpSimSync(Clock clock);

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
    ErpSimSyncShared shared_;
    ErpSimSyncCommands commands_;
    ErpSimSyncFaults faults_;
    ErpSimSyncDevices devices_;
    ErpSimSyncUploads uploads_;
    ErpSimSyncDownloads downloads_;
};

} // namespace valtora::erpsim
