// The employee sign-in on the operational database with real bcrypt hashes at cost 10 and 12: the
// whole sign-in (query, checks, bcrypt on a worker thread, awaited on the event loop) against a bare
// crypt_rn of the same hash on the calling thread. While a sign-in runs, a 1 ms timer on the main
// loop records the longest gap between its ticks: the longest time the UI thread could not paint
// (target under 16 ms, one frame).

#include "bench_support.h"

#include "core/database/operational/operational_database.h"
#include "features/access/data/sqlite_local_access_repository.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <crypt.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

using namespace valtora;

namespace {

const char* const password = "correct horse battery staple";

std::string hashAtCost(int cost)
{
    char setting[CRYPT_GENSALT_OUTPUT_SIZE];
    if (crypt_gensalt_rn("$2b$", static_cast<unsigned long>(cost), nullptr, 0, setting, sizeof setting) == nullptr) {
        throw std::runtime_error("crypt_gensalt_rn failed");
    }
    auto work = std::make_unique<crypt_data>();
    std::memset(work.get(), 0, sizeof(crypt_data));
    const char* hashed = crypt_rn(password, setting, work.get(), sizeof(crypt_data));
    if (hashed == nullptr || hashed[0] == '*') throw std::runtime_error("crypt_rn failed");
    return hashed;
}

// An operational database holding one branch and 200 employees, one of whom signs in.
struct Setup {
    QTemporaryDir folder;
    std::unique_ptr<OperationalDatabase> database;
    std::string hash;

    explicit Setup(int cost) : hash(hashAtCost(cost))
    {
        const QString path = folder.filePath(QStringLiteral("valtora_pos.sqlite3"));
        if (!QFile::copy(QStringLiteral(VALTORA_SCHEMA_ASSET_FILE), path)) throw std::runtime_error("no schema asset");
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        database = OperationalDatabaseFactory(path).open();
        auto& db = database->connection();
        db.exec("PRAGMA foreign_keys = OFF");
        db.exec("INSERT INTO branch (id, branch_code, branch_name) VALUES (10, 'JHB', 'Main Street')");
        db.immediateTransaction([&] {
            auto insert =
                db.prepare("INSERT INTO employee (id, login_name, password, first_name, surname, branch_id, enabled) "
                           "VALUES (?, ?, ?, 'First', 'Last', 10, 1)");
            for (int i = 1; i <= 200; ++i)
                insert.execute({i, "employee" + std::to_string(i), hash});
        });
    }
};

QCoro::Task<> drive(QCoro::Task<LocalEmployee> task, bool& signedIn, bool& done, QEventLoop& loop)
{
    try {
        co_await std::move(task);
        signedIn = true;
    } catch (...) {
        signedIn = false;
    }
    done = true;
    loop.quit();
}

// One sign-in run on the main loop while a 1 ms timer ticks; answers the longest gap in ms.
double signInMeasuringStalls(SqliteLocalAccessRepository& repository)
{
    QEventLoop loop;
    QElapsedTimer clock;
    qint64 lastTick = 0;
    qint64 longestGap = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longestGap = std::max(longestGap, now - lastTick);
        lastTick = now;
    });

    bool signedIn = false;
    bool done = false;
    std::optional<QCoro::Task<>> driver;
    clock.start();
    ticker.start();
    // The sign-in starts from the loop, so its synchronous part (query and checks) counts too.
    QTimer::singleShot(0, &loop, [&] {
        driver.emplace(
            drive(repository.authenticateEmployee(QStringLiteral(" EMPLOYEE150 "), QString::fromLatin1(password)),
                  signedIn, done, loop));
    });
    loop.exec();
    ticker.stop();
    longestGap = std::max(longestGap, clock.nsecsElapsed() - lastTick);
    if (!signedIn) throw std::runtime_error("the benchmark employee was refused");
    return static_cast<double>(longestGap) / 1e6;
}

void signIn(benchmark::State& state, int cost)
{
    Setup setup(cost);
    SqliteLocalAccessRepository repository(*setup.database);
    double worstStall = 0;
    for (auto _ : state)
        worstStall = std::max(worstStall, signInMeasuringStalls(repository));
    state.counters["max_ui_stall_ms"] = worstStall;
}

void bareBcrypt(benchmark::State& state, int cost)
{
    const std::string hash = hashAtCost(cost);
    auto work = std::make_unique<crypt_data>();
    for (auto _ : state) {
        std::memset(work.get(), 0, sizeof(crypt_data));
        const char* hashed = crypt_rn(password, hash.c_str(), work.get(), sizeof(crypt_data));
        if (hashed == nullptr || hash != hashed) state.SkipWithError("bcrypt did not reproduce the hash");
        benchmark::DoNotOptimize(hashed);
    }
    // On the calling thread the whole check is one stall.
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    for (const int cost : {10, 12}) {
        const std::string suffix = "Cost" + std::to_string(cost);
        benchmark::RegisterBenchmark(("BM_SignIn" + suffix).c_str(), signIn, cost)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("BM_BareBcrypt" + suffix).c_str(), bareBcrypt, cost)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    return bench::runWithRatios(
        argc, argv,
        {{"BM_SignInCost10", "BM_BareBcryptCost10", "<= 1.1"}, {"BM_SignInCost12", "BM_BareBcryptCost12", "<= 1.1"}});
}
