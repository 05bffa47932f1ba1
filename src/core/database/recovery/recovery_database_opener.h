#pragma once

#include "core/database/money_journal_identity.h"
#include "core/database/recovery/app_database.h"
#include "core/database/recovery/database_key_store.h"
#include "core/storage/secret_store.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace valtora {

inline constexpr const char* recoveryDatabaseFileName = "valtora_sales_recovery.sqlite";
inline constexpr const char* recoveryKeyNamespace = "valtora_pos.sales_recovery";

// What the start-up gate calls for the sales-recovery database: gets or creates the key, opens
// "valtora_sales_recovery.sqlite" in the folder and forces it open with "SELECT 1", so the key,
// the cipher check and the schema upgrade run now; then runs SQLite's quick check over the
// (small) file. Answers the open database.
//
// A database that the stored key cannot open must not stop the till on every start, and the
// only thing it can hold is the snapshot of one unfinished sale. So when the stored key is
// malformed, SQLite finds the file undecryptable (a lost, damaged or replaced key), the file is
// damaged, or its schema is not the one its version claims, the file and its -journal, -wal and
// -shm companions are renamed to "<file>.unreadable-<UTC yyyyMMddTHHmmssZ>" (never deleted; a
// "-2", "-3"... suffix when that name is taken), a new key replaces the stored one, a new empty
// database is made with it, and the event is logged at critical level under "valtora_pos".
//
// The recovery database also holds the till's money journal, so a journal it no longer has is never
// taken for an empty one: whenever a database is made in place of one that existed, a row of
// "journal_loss_entries" says so (when, why, where the old file was moved), and the till holds on it
// until a supervisor acknowledges it. That is the mend above, and a file missing or empty while its
// key was kept in the secret store (the key is only ever made together with a database). A file
// and its key lost together look like a first start; what tells them apart is the journal the
// operational database recorded (`recorded`): every database holds the identity of its journal
// ("journal_identity_entries", made at its first opening), and a database whose journal is not the
// recorded one stands in place of a lost journal, whichever of the file and the key went. A missing
// file beside a key made now and no journal recorded is a first start. One lost journal is recorded
// once (the row names it), however often the till starts before it is acknowledged. Should the row
// not be written, a file made by this opening is removed again, and
// RecoveryDatabaseLossNotRecordedException passes on.
//
// Everything else passes on unchanged and moves no file: failures of the secret store, a library
// without SQLCipher, and failures of the environment (I/O, a full disk, a file locked by another
// process, missing permissions), which a retry may get past and a new file would not cure. A
// failure of the new database passes on too; the mend is tried once per call.
//
// The secret store must outlive the task. `utcNow` is a seam for tests (default: the system
// clock). The caller records the journal of the database answered (`journal`) where `recorded`
// came from, after this call: the loss, when there was one, is then already written.
struct OpenedRecoveryDatabase {
    std::unique_ptr<AppDatabase> database;
    MoneyJournalIdentity journal;
};

QCoro::Task<OpenedRecoveryDatabase> openRecoveryDatabase(QString folder, DatabaseKeyStore keyStore,
                                                         SecretStore& secrets,
                                                         std::optional<MoneyJournalIdentity> recorded,
                                                         std::function<QDateTime()> utcNow = {});

// The name an unreadable file is moved to at the given time, before any clash is resolved.
QString unreadableRecoveryFileName(const QString& file, const QDateTime& at);

} // namespace valtora
