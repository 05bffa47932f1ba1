// Start-up on a terminal-sized operational file (the sale screen's 1,000,000 products), each side
// a process of its own started by this one and timed from the start of the process:
// - to the first window painted, against a bare program that shows one window of the same size;
// - to the sign-in screen painted, against a bare open of the same operational file and the same
//   encrypted recovery file with the same key, with the same checks (profile, quick check, foreign
//   key check; the key, "SELECT 1" and the quick check of the recovery file);
// - the longest stall of the UI thread from the event loop's first turn to the sign-in screen: the
//   lateness of a 1 ms timer, while the loading page is on screen.
// The till child is the real entry (bootstrap, root view, gate, wiring) with the gate's seams
// pointed at the copied file, a folder of the run's own and an in-memory secret store holding the
// key; the ERP address is a closed local port, which nothing before sign-in needs.

#include "bench_sales_catalogue.h"
#include "bench_support.h"
#include "bench_till.h"

#include "app/bootstrap.h"
#include "app/operational_database_gate_environment.h"
#include "app/sqlite_pos_app.h"
#include "core/database/recovery/recovery_database_opener.h"
#include "core/database/sqlite.h"
#include "support/doubles/memory_secret_store.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QPointer>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace valtora;

namespace valtora::bench {

namespace {

constexpr int startUpRuns = 3;

// The catalogue the sale screen benchmark builds: the same file, built once for both.
QString catalogue()
{
    return ensureSalesCatalogue(
        {QStringLiteral("sale-screen-1m.sqlite3"), "sale-screen-fixture-1", "sale screen", 1'000'000, false});
}

void say(const char* line)
{
    std::fputs(line, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Says "window" once the first frame of any window is out (the frame is flushed in the same pass
// as its paint events, so a zero timer after the first paint event runs after it), and "signin"
// likewise for the employee sign-in page. From the event loop's first turn to the sign-in page a
// 1 ms timer measures how late the UI thread serves it; "stall <ms>" follows "signin", then the
// loop ends.
class StartUpProbe final : public QObject {
public:
    explicit StartUpProbe(bool waitForSignIn) : waitForSignIn_(waitForSignIn)
    {
        tick_.setTimerType(Qt::PreciseTimer);
        tick_.setInterval(1);
        connect(&tick_, &QTimer::timeout, this, [this] {
            const qint64 now = clock_.nsecsElapsed();
            longest_ = std::max(longest_, now - last_ - 1'000'000);
            last_ = now;
        });
        qApp->installEventFilter(this);
        // From the event loop's first turn: the stall covers everything the start-up does on the
        // UI thread once it could serve events, the first frame included.
        if (waitForSignIn_) {
            QTimer::singleShot(0, this, [this] {
                clock_.start();
                last_ = 0;
                tick_.start();
            });
        }
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint) return false;
        if (!windowSeen_) {
            windowSeen_ = true;
            QTimer::singleShot(0, this, [this] {
                say("window");
                if (!waitForSignIn_) QCoreApplication::exit(0);
            });
        } else if (waitForSignIn_ && !signInSeen_ &&
                   watched->objectName() == QLatin1String("local_employee_login_page")) {
            signInSeen_ = true;
            QTimer::singleShot(0, this, [this] {
                tick_.stop();
                say("signin");
                const std::string stall = "stall " + std::to_string(std::max<qint64>(longest_, 0) / 1e6);
                say(stall.c_str());
                QCoreApplication::exit(0);
            });
        }
        return false;
    }

private:
    bool waitForSignIn_;
    bool windowSeen_ = false;
    bool signInSeen_ = false;
    QTimer tick_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
};

QCoro::Task<> startTill(std::unique_ptr<QWidget>* root, OperationalDatabaseGateEnvironment environment)
{
    try {
        *root = co_await bootstrap([environment]() -> QCoro::Task<std::unique_ptr<QWidget>> {
            co_return std::make_unique<SqlitePosApp>(environment);
        });
    } catch (const std::exception& e) {
        std::fprintf(stderr, "start-up failed: %s\n", e.what());
        QCoreApplication::exit(1);
    }
}

int tillChild(int argc, char** argv, const QString& database, const QString& folder)
{
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Valtora"));
    QApplication::setApplicationName(QStringLiteral("valtora_pos_bench"));
    StartUpProbe probe(true);

    OperationalDatabaseGateEnvironment environment;
    environment.applicationSupportFolder = [folder]() -> QCoro::Task<QString> { co_return folder; };
    environment.configuredDatabasePath = database;
    environment.erpBaseUrl = QStringLiteral("https://127.0.0.1:9/api");
    environment.trustedCaCertificates = [] { return QList<QSslCertificate>{}; };
    auto secrets = std::make_shared<MemorySecretStore>();
    secrets->put(QString::fromLatin1(recoveryKeyNamespace) + QStringLiteral(".database_key"),
                 QString::fromLatin1(tillRecoveryKey));
    environment.secretStore = [secrets] { return secrets; };

    std::unique_ptr<QWidget> root;
    QMetaObject::invokeMethod(
        &application, [&root, environment] { startTill(&root, environment); }, Qt::QueuedConnection);
    const int status = QApplication::exec();
    root.reset();
    return status;
}

int bareWindowChild(int argc, char** argv)
{
    QApplication application(argc, argv);
    StartUpProbe probe(false);
    QWidget window;
    window.resize(SqlitePosApp::defaultSize);
    window.show();
    return QApplication::exec();
}

void drain(sqlite::Connection& db, const char* sql)
{
    for (const auto& row : db.query(sql))
        (void)row;
}

int bareOpenChild(const QString& database, const QString& recovery)
{
    {
        auto db = sqlite::Connection::open(database.toStdString(), sqlite::OpenFlag::readWrite | sqlite::OpenFlag::noMutex);
        db.exec("PRAGMA foreign_keys = ON");
        db.exec("PRAGMA busy_timeout = 5000");
        drain(db, "PRAGMA journal_mode = WAL");
        drain(db, "PRAGMA quick_check");
        drain(db, "PRAGMA foreign_key_check");
    }
    {
        auto db = sqlite::Connection::open(recovery.toStdString(), sqlite::OpenFlag::readWrite | sqlite::OpenFlag::noMutex);
        db.exec("PRAGMA cipher_log_level = NONE");
        db.keyRawHex(tillRecoveryKey);
        drain(db, "SELECT 1");
        drain(db, "PRAGMA quick_check");
    }
    say("opened");
    return 0;
}

// ---- The parent -------------------------------------------------------------------------------

struct ChildRun {
    // Milliseconds from the start of the process to each line the child said, by its first word.
    std::map<std::string, double> at;
    double stallMs = -1;
};

ChildRun runChild(const QStringList& arguments)
{
    QProcess process;
    process.setProgram(QCoreApplication::applicationFilePath());
    process.setArguments(QStringList{QString::fromLatin1(tillChildFlag)} + arguments);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    ChildRun run;
    QElapsedTimer clock;
    clock.start();
    process.start();
    if (!process.waitForStarted(30000)) throw std::runtime_error("the child did not start");
    while (process.state() != QProcess::NotRunning || process.bytesAvailable() > 0) {
        if (!process.canReadLine() && !process.waitForReadyRead(120000) && !process.canReadLine()) break;
        const double ms = clock.nsecsElapsed() / 1e6;
        while (process.canReadLine()) {
            const QByteArray line = process.readLine().trimmed();
            const QList<QByteArray> words = line.split(' ');
            run.at.emplace(words.front().toStdString(), ms);
            if (words.front() == "stall" && words.size() > 1) run.stallMs = words[1].toDouble();
        }
    }
    process.waitForFinished(30000);
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw std::runtime_error("the child failed");
    return run;
}

struct StartUpFiles {
    QString database;
    QString folder;
    QString recovery;

    StartUpFiles()
    {
        const QString source = catalogue();
        const QString pid = QString::number(QCoreApplication::applicationPid());
        database = QDir(benchFolder()).filePath(QStringLiteral("till-start-up-%1.sqlite3").arg(pid));
        folder = QDir(benchFolder()).filePath(QStringLiteral("till-start-up-%1").arg(pid));
        recovery = QDir(folder).filePath(QString::fromLatin1(recoveryDatabaseFileName));
        removeDatabase(database);
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        if (!QFile::copy(source, database)) throw std::runtime_error("could not copy the catalogue");
        // Once untimed: the recovery file is made, the file switched to WAL and both read into the
        // page cache, as on every later start of a terminal.
        runChild({QStringLiteral("till"), database, folder});
    }

    ~StartUpFiles()
    {
        removeDatabase(database);
        QDir(folder).removeRecursively();
    }
};

StartUpFiles& files()
{
    static StartUpFiles instance;
    return instance;
}

// The runs of each side, made once and shared by the measures that read them. Alternating sides,
// so that the machine's load falls on both alike.
struct StartUpRuns {
    std::vector<ChildRun> till;
    std::vector<ChildRun> bareWindow;
    std::vector<ChildRun> bareOpen;

    StartUpRuns()
    {
        StartUpFiles& f = files();
        for (int i = 0; i < startUpRuns; ++i) {
            till.push_back(runChild({QStringLiteral("till"), f.database, f.folder}));
            bareWindow.push_back(runChild({QStringLiteral("window")}));
            bareOpen.push_back(runChild({QStringLiteral("open"), f.database, f.recovery}));
        }
    }
};

StartUpRuns& runs()
{
    static StartUpRuns instance;
    return instance;
}

void replay(benchmark::State& state, const std::vector<ChildRun>& runs, const char* line)
{
    std::size_t i = 0;
    std::vector<double> times;
    for (auto _ : state) {
        const ChildRun& run = runs[i++ % runs.size()];
        const auto found = run.at.find(line);
        if (found == run.at.end()) {
            state.SkipWithError("the child never said it");
            break;
        }
        times.push_back(found->second);
        state.SetIterationTime(found->second / 1000.0);
    }
    std::sort(times.begin(), times.end());
    if (!times.empty()) state.counters["median_ms"] = times[times.size() / 2];
}

void BM_StartUpToFirstWindowPainted(benchmark::State& state)
{
    replay(state, runs().till, "window");
}

void BM_BareWindowFirstPainted(benchmark::State& state)
{
    replay(state, runs().bareWindow, "window");
}

void BM_StartUpToSignInScreen(benchmark::State& state)
{
    const auto& till = runs().till;
    replay(state, till, "signin");
    double longest = 0;
    std::string each;
    for (const ChildRun& run : till) {
        longest = std::max(longest, run.stallMs);
        each += (each.empty() ? "" : " / ") + std::to_string(run.stallMs);
    }
    state.counters["longest_stall_ms"] = longest;
    reportLine("start-up: longest UI thread stall, event loop start to sign-in screen = " + std::to_string(longest) +
               " ms (runs: " + each + ") (target < 50 ms)");
}

void BM_BareOpenOfTheSameFilesWithTheSameChecks(benchmark::State& state)
{
    replay(state, runs().bareOpen, "opened");
}

} // namespace

int runTillChild(int argc, char** argv)
{
    const QString part = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    try {
        if (part == QLatin1String("window")) return bareWindowChild(argc, argv);
        if (part == QLatin1String("till") && argc > 4)
            return tillChild(argc, argv, QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4]));
        if (part == QLatin1String("open") && argc > 4)
            return bareOpenChild(QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4]));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "start-up child failed: %s\n", e.what());
        return 1;
    }
    std::fprintf(stderr, "unknown start-up child\n");
    return 2;
}

} // namespace valtora::bench

using namespace valtora::bench;

BENCHMARK(BM_StartUpToFirstWindowPainted)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareWindowFirstPainted)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartUpToSignInScreen)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareOpenOfTheSameFilesWithTheSameChecks)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
