#pragma once

// One helper for every kill-at-random-points test, both sides of it.
//
// The child works on a file without end and says on stdout what it has done: "ready" once it is at
// work, then "done <mark>" each time a piece of work (a page, a posting) is committed. The parent
// paces each kill by those reports, not by the clock: it waits for a random number of them, then a
// random delay within about one piece of work, and kills. On a loaded machine the child is slower
// and the parent waits longer, so every run kills at the same points of the work and makes the
// same progress, however busy the machine is.
//
// The seed (printed by each test, replayed with VALTORA_CRASH_SEED) draws every pace; the number
// of kills is VALTORA_CRASH_KILLS, 200 by default. After each kill the test checks the file the
// child left.
//
// Only Qt Core is used here, so that the children include it as well. The children start through
// posix_spawn (spawned_child.h), not QProcess, so that the parents run under ThreadSanitizer too.

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QtGlobal>

#include "support/spawned_child.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <functional>
#include <optional>
#include <random>
#include <thread>

namespace valtora::test {

// ---- The child's side --------------------------------------------------------------------------

// The child is at work: the file is open and whatever a restart does first is done.
inline void reportCrashChildReady()
{
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
}

// One piece of work is committed; `mark` says which (a cursor, a sale's index), so the parent can
// check after the kill that the file still holds it.
inline void reportCrashProgress(long long mark)
{
    std::printf("done %lld\n", mark);
    std::fflush(stdout);
}

// A till whose page is left holding money waits there, as a cashier would, until it is killed: it
// goes on saying it got as far as `mark`, so that the kill's pace goes on too.
[[noreturn]] inline void waitHeldAtCrashMark(long long mark)
{
    for (;;) {
        reportCrashProgress(mark);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// The child's whole run, from its main: with another number of arguments than `arguments` it
// prints its `usage` and ends with 1; else it works (`work` reads the arguments from argv and
// reports as above) until it is killed. A failure it did not expect ends it with 2, said on stderr,
// which the parent shows; `work` answers the code of a child that stops on its own.
inline int runCrashChild(int argc, char** argv, const char* usage, int arguments, const std::function<int()>& work)
{
    QCoreApplication app(argc, argv);
    if (argc != arguments + 1) {
        std::fprintf(stderr, "usage: %s\n", usage);
        return 1;
    }
    try {
        return work();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s failed: %s\n", argv[0], e.what());
        return 2;
    }
}

// ---- The parent's side -------------------------------------------------------------------------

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

// How a test wants its kills spread.
struct CrashPacing {
    // A kill waits for minReports to maxReports reports...
    int minReports = 1;
    int maxReports = 4;
    // ...then up to this long, about one piece of work, so that it lands anywhere in the next one.
    std::chrono::microseconds maxDelay{5'000};
    // Whether an early kill may also come before the child is ready (while it opens the file and
    // does what a restart does first); it then comes up to maxStartDelay after the start.
    bool earlyKillsBeforeReady = false;
    std::chrono::microseconds maxStartDelay{25'000};
};

// When one kill comes.
struct CrashPace {
    // Not waiting for the child to be ready (early kills only).
    bool beforeReady = false;
    // Reports to wait for; 0 for an early kill, which comes during the child's first piece of work.
    int reports = 0;
    // Then this long.
    std::chrono::microseconds delay{0};
};

// Draws the paces of a run from its seed. One kill in every four, at a random place other than the
// first, is early: it waits for no report. Every other kill waits for at least minReports, so that
// a run of K kills is sure to see at least minReports * (K - ceil(K / 4)) reports, however slow the
// child: the tests' "the run made progress" checks hold by construction.
class CrashPacer {
public:
    CrashPacer(std::mt19937_64& random, CrashPacing pacing) : random_(random), pacing_(pacing) {}

    CrashPace next()
    {
        const int place = kill_++ % 4;
        if (place == 0) earlyPlace_ = std::uniform_int_distribution<int>(1, 3)(random_);
        CrashPace pace;
        if (place == earlyPlace_) {
            pace.beforeReady = pacing_.earlyKillsBeforeReady && std::uniform_int_distribution<int>(0, 1)(random_) == 1;
            pace.delay = draw(pace.beforeReady ? pacing_.maxStartDelay : pacing_.maxDelay);
            return pace;
        }
        pace.reports = std::uniform_int_distribution<int>(pacing_.minReports, pacing_.maxReports)(random_);
        pace.delay = draw(pacing_.maxDelay);
        return pace;
    }

private:
    std::chrono::microseconds draw(std::chrono::microseconds most)
    {
        return std::chrono::microseconds(std::uniform_int_distribution<long long>(0, most.count())(random_));
    }

    std::mt19937_64& random_;
    CrashPacing pacing_;
    int kill_ = 0;
    int earlyPlace_ = 0;
};

// What one killed child did before the kill.
struct CrashKill {
    // "" when the child was killed at work as paced; else what went wrong.
    QString problem;
    // The reports it made (at least the pace's), and the mark of its last one.
    int reports = 0;
    std::optional<long long> lastMark;
};

namespace detail {

// Reads the child's complete lines; counts its reports and notes when it said it was ready.
struct CrashChildLines {
    bool ready = false;
    int reports = 0;
    std::optional<long long> lastMark;
    QString strange;

    void read(SpawnedChild& child)
    {
        while (child.canReadLine()) {
            const QByteArray line = child.readLine().trimmed();
            if (line == "ready") {
                ready = true;
            } else if (line.startsWith("done ")) {
                bool ok = false;
                const long long mark = line.mid(5).toLongLong(&ok);
                if (!ok && strange.isEmpty()) strange = QString::fromLocal8Bit(line);
                lastMark = mark;
                ++reports;
            } else if (strange.isEmpty()) {
                strange = QString::fromLocal8Bit(line);
            }
        }
    }
};

// Runs the event loop (a test may serve the child meanwhile) until `done` holds, the child ends,
// or the deadline passes; answers whether `done` held.
inline bool serveUntil(SpawnedChild& child, CrashChildLines& lines, const std::function<bool()>& done,
                       QDeadlineTimer deadline)
{
    QEventLoop loop;
    // Connected after the child's own reading, so the loop ends with what came already read in.
    QObject::connect(child.outputNotifier(), &QSocketNotifier::activated, &loop, &QEventLoop::quit);
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    for (;;) {
        lines.read(child);
        if (done()) return true;
        if (!child.running() || deadline.hasExpired()) return false;
        timeout.start(static_cast<int>(qMax<qint64>(1, deadline.remainingTime())));
        loop.exec();
    }
}

// Waits `delay` with the event loop running, to the microsecond.
inline void serveFor(std::chrono::microseconds delay)
{
    const auto whole = std::chrono::duration_cast<std::chrono::milliseconds>(delay);
    if (whole.count() > 0) {
        QEventLoop loop;
        QTimer::singleShot(whole, Qt::PreciseTimer, &loop, &QEventLoop::quit);
        loop.exec();
    }
    std::this_thread::sleep_for(delay - whole);
}

} // namespace detail

// Starts the child, waits as the pace says and kills it with SIGKILL. The child inherits the test's
// environment, and with it the small AddressSanitizer quarantine of a kill test (KILL_TEST in
// tests/CMakeLists.txt). The waits run the event loop, so a test may serve the child meanwhile.
inline CrashKill runAndKillCrashChild(const QString& program, const QStringList& arguments, const CrashPace& pace)
{
    // However loaded the machine, a child that reports nothing for this long is stuck.
    constexpr std::chrono::seconds stuck{60};
    CrashKill result;
    SpawnedChild child;
    result.problem = child.start(program, arguments);
    if (!result.problem.isEmpty()) return result;

    detail::CrashChildLines lines;
    const auto waitFor = [&](const std::function<bool()>& done) {
        return detail::serveUntil(child, lines, done, QDeadlineTimer(stuck));
    };
    bool paced = true;
    if (!pace.beforeReady) {
        paced = waitFor([&lines] { return lines.ready; });
        for (int report = lines.reports + 1; paced && report <= pace.reports; ++report)
            paced = waitFor([&lines, report] { return lines.reports >= report; });
    }
    if (paced) detail::serveFor(pace.delay);

    const bool stillRunning = child.running();
    child.killAndWait();
    lines.read(child);
    result.reports = lines.reports;
    result.lastMark = lines.lastMark;
    if (!lines.strange.isEmpty()) {
        result.problem = QStringLiteral("the child said \"%1\"").arg(lines.strange);
    } else if (!stillRunning || !child.crashed()) {
        result.problem = QStringLiteral("the child ended by itself (code %1): %2")
                             .arg(child.exitCode())
                             .arg(QString::fromLocal8Bit(child.readAllStandardError()));
    } else if (!paced) {
        result.problem =
            QStringLiteral("the child made %1 of %2 reports %3, then nothing for %4 s")
                .arg(lines.reports)
                .arg(pace.reports)
                .arg(lines.ready ? QStringLiteral("after it was ready") : QStringLiteral("and never said it was ready"))
                .arg(stuck.count());
    }
    return result;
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
