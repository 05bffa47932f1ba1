#pragma once

// The work of the transfer save crash test, shared by the child that does it and the test that
// checks what a killed child left. Round r is one save, in turn: a sent transfer "S-r" of
// sentLines lines whose first two carry tags (their rows at the branch go with the save), a
// downloaded transfer "D-r" of downloadedLines lines, and the confirmation of "D-(r-1)". A save is
// whole or absent, so the rounds done can be counted from the file.

#include "../ibt_fixtures.h"
#include "support/terminal_database.h"
#include "features/ibt/domain/ibt_commands.h"
#include "features/ibt/domain/ibt_record.h"

#include "core/database/sqlite.h"

#include <QString>

namespace valtora::test::ibt_crash {

constexpr int sentLines = 20;
constexpr int downloadedLines = 10;
constexpr int taggedLines = 2;
// Tag rows are seeded for this many rounds; a run of the test does far fewer.
constexpr int seededRounds = 3000;

enum class Save { sent, downloaded, confirmed };

inline Save saveOf(int round)
{
    return static_cast<Save>(round % 3);
}

inline QString sentNumber(int round)
{
    return QStringLiteral("S-%1").arg(round);
}

inline QString downloadedNumber(int round)
{
    return QStringLiteral("D-%1").arg(round);
}

inline QString tagOf(int round, int line)
{
    return QStringLiteral("T%1").arg(round * 10 + line, 23, 10, QLatin1Char('0'));
}

inline CreateIbtCommand sentCommand(int round)
{
    QList<IbtDraftLine> lines;
    for (int n = 1; n <= sentLines; ++n) {
        IbtDraftLine line{ibtProduct(n, "6009014800563", "9.99"), dec("1"), std::nullopt};
        if (n <= taggedLines) line.tag = IbtRfidTag{round * 10 + n, tagOf(round, n), n, QString()};
        lines.append(line);
    }
    return ibtCommand(lines);
}

inline IbtRecord downloadedRecord(int round)
{
    IbtRecord record;
    record.ibtNo = downloadedNumber(round);
    record.branchFromId = 11;
    record.branchToId = TerminalDatabase::branchId;
    record.date = QDateTime(QDate(2026, 3, 1), QTime(8, 0), Qt::UTC);
    record.lineCount = downloadedLines;
    record.totalBt = dec("10");
    for (int n = 1; n <= downloadedLines; ++n) {
        IbtLine line;
        line.line = n;
        line.productId = n;
        line.quantity = dec("1");
        line.totalBt = dec("1");
        record.lines.append(line);
    }
    return record;
}

// The rounds whose saves the file holds.
inline int roundsDone(sqlite::Connection& db)
{
    return static_cast<int>(db.query("SELECT (SELECT count(*) FROM ibt_header) + (SELECT count(*) FROM ibt_confirm)")
                                .front()
                                .at(0)
                                .integer());
}

} // namespace valtora::test::ibt_crash
