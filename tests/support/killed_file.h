#pragma once

// The parent's side of the kill tests that check a database file after each kill.
//
// The parent opens the file the way any second program of the terminal would: read-write, never
// create. That first connection after the kill recovers the write-ahead log, and its close copies
// the log back, exactly as the product's own open and close do. The product's start-up checks
// (quick_check, foreign keys, schema) do not run here: the test's integrity_check is the stricter
// one, and the next child's start (or the test's last open, after the kills) runs the product's
// open on the very file the parent checked. Each of those checks reads the whole file, which
// grows with every kill; the product's open need not run twice a kill.

#include "core/database/operational/operational_database.h"
#include "core/database/sqlite.h"

#include <QFile>
#include <QString>

#include <exception>

namespace valtora::test {

inline sqlite::Connection openAfterKill(const QString& file)
{
    sqlite::Connection db =
        sqlite::Connection::open(QFile::encodeName(file).toStdString(), sqlite::OpenFlag::readWrite);
    db.exec("PRAGMA busy_timeout = 5000");
    // The checks read every page of the file after every kill. Under the address sanitizer each page
    // that a large cache keeps is a fresh allocation, filled and faulted in, then quarantined at the
    // close; a small cache reads the file through a few page buffers it reuses. What is read and
    // checked is the same.
    db.exec("PRAGMA cache_size = 16");
    return db;
}

// The terminal's own open of the file the last kill left, which no child opened after it: ""
// when it opens, else why not.
inline QString openAsTheTerminalDoes(const QString& file)
{
    try {
        OperationalDatabaseFactory(file).open()->close();
        return {};
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    }
}

} // namespace valtora::test
