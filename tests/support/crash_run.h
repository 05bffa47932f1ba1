#pragma once

// Settings shared by the kill-at-random-points tests: the seed (printed by each test, replayed with
// VALTORA_CRASH_SEED) and the number of kills (VALTORA_CRASH_KILLS, 200 by default).

#include <QRandomGenerator>
#include <QString>
#include <QtGlobal>

namespace valtora::test {

inline quint64 crashSeedFromEnvironment()
{
    bool ok = false;
    const quint64 seed = qEnvironmentVariable("VALTORA_CRASH_SEED").toULongLong(&ok);
    return ok ? seed : QRandomGenerator::global()->generate64();
}

inline int crashKillsFromEnvironment()
{
    bool ok = false;
    const int kills = qEnvironmentVariable("VALTORA_CRASH_KILLS").toInt(&ok);
    return ok && kills > 0 ? kills : 200;
}

} // namespace valtora::test
