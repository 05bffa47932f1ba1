#pragma once

// Settings shared by the kill-at-random-points tests: the seed (printed by each test, replayed with
// VALTORA_CRASH_SEED) and the number of kills (VALTORA_CRASH_KILLS, 200 by default); and the steps
// of one kill: start the child, kill it, check the file it leaves.

#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QtGlobal>

#include <exception>
#include <functional>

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

// Starts the child and waits until it has written its first line (it is at work) or ended; answers
// "" or what went wrong. The child never reaches a leak check (it is killed), so it keeps ASan's
// fast unwinder whatever the test runs with. The wait runs the event loop, so a test may serve the
// child meanwhile.
inline QString startCrashChild(QProcess& child, const QString& program, const QStringList& arguments)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("ASAN_OPTIONS"));
    child.setProcessEnvironment(environment);
    child.setProgram(program);
    child.setArguments(arguments);
    child.start();
    if (!child.waitForStarted(10'000)) return child.errorString();
    const bool ready =
        QTest::qWaitFor([&child] { return child.canReadLine() || child.state() != QProcess::Running; }, 20'000);
    return ready ? QString() : QStringLiteral("the child never got ready");
}

// Kills the child with SIGKILL; answers "" when it was still at work and died of the kill, else
// how it ended by itself.
inline QString killCrashChild(QProcess& child)
{
    const bool stillRunning = child.state() == QProcess::Running;
    child.kill();
    child.waitForFinished(10'000);
    if (stillRunning && child.exitStatus() == QProcess::CrashExit) return {};
    return QStringLiteral("the child ended by itself (code %1): %2")
        .arg(child.exitCode())
        .arg(QString::fromLocal8Bit(child.readAllStandardError()));
}

// The first violation the check finds in the file a killed child left ("" when all holds), or why
// the file could not be checked at all.
inline QString checkAfterKill(const std::function<QString()>& check)
{
    try {
        return check();
    } catch (const std::exception& e) {
        return QStringLiteral("the file could not be checked: ") + QString::fromLocal8Bit(e.what());
    }
}

} // namespace valtora::test
