#pragma once

// The set-up every kill test's parent shares (crash_run.h is what it shares with its children): the
// seed and the number of kills from the environment, printed first so that a failing run can be
// replayed with VALTORA_CRASH_SEED=<seed>; the random numbers the seed draws the kills' paces from;
// a folder of the run's own for the files the children work on; each child killed at its pace; and
// the words that name the seed and the kill in a failure.

#include "support/crash_run.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QtGlobal>

#include <random>

namespace valtora::test {

// The kills of a slower test when VALTORA_CRASH_KILLS does not say: 200 in CI, 40 elsewhere.
inline int fewerKillsOutsideCi()
{
    return qEnvironmentVariable("CI") == QLatin1String("true") ? 200 : 40;
}

class KillRun {
public:
    // `killsByDefault` when VALTORA_CRASH_KILLS does not say how many.
    explicit KillRun(CrashPacing pacing, int killsByDefault = 200)
        : seed(crashSeedFromEnvironment()),
          kills(qEnvironmentVariableIsSet("VALTORA_CRASH_KILLS") ? crashKillsFromEnvironment() : killsByDefault),
          random(seed), pacer_(random, pacing)
    {
        qInfo("crash seed %llu (replay with VALTORA_CRASH_SEED=%llu), %d kills", static_cast<unsigned long long>(seed),
              static_cast<unsigned long long>(seed), kills);
    }

    KillRun(const KillRun&) = delete;
    KillRun& operator=(const KillRun&) = delete;

    const quint64 seed;
    const int kills;
    // Draws every pace; a test may draw its own choices from it too, in the same order on a replay.
    std::mt19937_64 random;

    // Whether the run's folder could be made.
    bool ready() const { return folder_.isValid(); }
    QTemporaryDir& folder() { return folder_; }
    QString path(const QString& name) const { return folder_.filePath(name); }
    // The operational database file, by the name the terminal gives it.
    QString file() const { return path(QStringLiteral("valtora_pos.sqlite3")); }

    // erp-sim's CA in the run's folder, for the children to trust; "" when it could not be written.
    QString writeCa(const QByteArray& pem) const
    {
        const QString caFile = path(QStringLiteral("erp-ca.pem"));
        QFile ca(caFile);
        if (!ca.open(QIODevice::WriteOnly) || ca.write(pem) != pem.size()) return {};
        return caFile;
    }

    // Starts the child and kills it at the run's next pace.
    CrashKill killChild(const QString& program, const QStringList& arguments)
    {
        return runAndKillCrashChild(program, arguments, pacer_.next());
    }

    // A failure in the words every kill test uses, so that it names the seed to replay.
    QString at(int kill, const QString& what) const
    {
        return QStringLiteral("seed %1, kill %2: %3").arg(seed).arg(kill).arg(what);
    }
    QString after(int kill, const QString& what) const
    {
        return QStringLiteral("seed %1, after kill %2: %3").arg(seed).arg(kill).arg(what);
    }
    QString afterTheLastKill(const QString& what) const
    {
        return QStringLiteral("seed %1, after the last kill: %2").arg(seed).arg(what);
    }
    QString says(const QString& what) const { return QStringLiteral("seed %1: %2").arg(seed).arg(what); }

private:
    CrashPacer pacer_;
    QTemporaryDir folder_;
};

} // namespace valtora::test
