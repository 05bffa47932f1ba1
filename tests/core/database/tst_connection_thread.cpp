// The operational connection is opened without SQLite's mutex, so it belongs to the thread that
// opened it: a call from any other thread must end the process at once, saying which call, which
// connection and which two threads. Each case runs in a child process (this program, started
// again with --child), since the failure is an abort.

#include "support/schema_fixture.h"

#include "core/database/operational/operational_database.h"
#include "core/database/sqlite.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <thread>

using namespace valtora;

namespace {

constexpr const char* childFlag = "--child";
constexpr const char* foreignThreadName = "foreign-caller";

// Runs the work on a new thread that names itself, and waits for it.
void onForeignThread(const std::function<void()>& work)
{
    std::thread thread([&work] {
        pthread_setname_np(pthread_self(), foreignThreadName);
        work();
    });
    thread.join();
}

// One case of the child; answers the exit code when it was not ended by a failed check.
int runChildCase(const std::string& name, const QString& file)
{
    auto database = OperationalDatabaseFactory(file).open();
    sqlite::Connection& connection = database->connection();

    if (name == "owner") {
        // Every call below, made by the thread that opened the connection, passes.
        auto statement = connection.prepare("SELECT count(*) FROM config");
        statement.step();
        (void)statement.column(0);
        connection.immediateTransaction([&] { connection.execute("UPDATE config SET id = id WHERE 0"); });
    } else if (name == "prepare") {
        onForeignThread([&] { (void)connection.prepare("SELECT 1"); });
    } else if (name == "query") {
        onForeignThread([&] { (void)connection.query("SELECT count(*) FROM config"); });
    } else if (name == "transaction") {
        onForeignThread([&] { connection.immediateTransaction([] {}); });
    } else if (name == "step") {
        // A statement belongs to its connection's thread too, however it got elsewhere.
        auto statement = connection.prepare("SELECT count(*) FROM config");
        onForeignThread([&] { statement.step(); });
    } else if (name == "column") {
        auto statement = connection.prepare("SELECT count(*) FROM config");
        statement.step();
        onForeignThread([&] { (void)statement.column(0); });
    } else if (name == "finalize") {
        std::optional<sqlite::Statement> statement = connection.prepare("SELECT 1");
        onForeignThread([&] { statement.reset(); });
    } else if (name == "close") {
        onForeignThread([&] { database->close(); });
    } else if (name == "mutexed") {
        // A connection with SQLite's mutex, as the WAL checkpointer's own, may go between threads.
        database.reset();
        auto shared = sqlite::Connection::open(file.toStdString(), sqlite::OpenFlag::readWrite);
        auto statement = shared.prepare("SELECT count(*) FROM config");
        onForeignThread([&] {
            statement.step();
            (void)shared.query("SELECT 1");
        });
        statement.reset();
    } else {
        std::fprintf(stderr, "unknown case %s\n", name.c_str());
        return 2;
    }
    std::printf("finished\n");
    return 0;
}

struct ChildEnd {
    bool crashed = false;
    int exitCode = -1;
    QString output;
    QString errors;
};

QString readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
}

// Starts this program again on one case and waits for it. posix_spawn rather than QProcess: Qt
// starts children through clone(), which ThreadSanitizer's runtime cannot follow (its own check
// fails in the parent), and this test runs under it.
ChildEnd runChild(const QString& name, const QString& file, const QTemporaryDir& dir)
{
    const QByteArray program = QFile::encodeName(QCoreApplication::applicationFilePath());
    const QByteArray caseName = name.toLocal8Bit();
    const QByteArray databaseFile = QFile::encodeName(file);
    const QByteArray outputFile = QFile::encodeName(dir.filePath(QStringLiteral("child.out")));
    const QByteArray errorFile = QFile::encodeName(dir.filePath(QStringLiteral("child.err")));
    char* const argv[] = {const_cast<char*>(program.constData()), const_cast<char*>(childFlag),
                          const_cast<char*>(caseName.constData()), const_cast<char*>(databaseFile.constData()),
                          nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outputFile.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errorFile.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, program.constData(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ChildEnd end;
    if (spawned != 0) {
        end.errors = QStringLiteral("the child could not be started: %1").arg(QString::fromLocal8Bit(std::strerror(spawned)));
        return end;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    end.crashed = WIFSIGNALED(status);
    end.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    end.output = readFile(QString::fromLocal8Bit(outputFile));
    end.errors = readFile(QString::fromLocal8Bit(errorFile));
    return end;
}

class TestConnectionThread : public QObject {
    Q_OBJECT

private slots:
    void callFromAnotherThread_data()
    {
        QTest::addColumn<QString>("name");
        // The call the failure names; empty when the case must finish.
        QTest::addColumn<QString>("failingCall");

        QTest::newRow("owner thread") << "owner" << QString();
        QTest::newRow("prepare") << "prepare" << "Connection::prepare";
        QTest::newRow("query") << "query" << "Connection::prepare";
        QTest::newRow("transaction") << "transaction" << "Connection::exec";
        QTest::newRow("step of an owner's statement") << "step" << "Statement::step";
        QTest::newRow("column of an owner's statement") << "column" << "Statement::column";
        QTest::newRow("finalizing an owner's statement") << "finalize" << "Statement::~Statement";
        // The WAL checkpointer gives the commit hook back first, through the raw handle.
        QTest::newRow("closing the database") << "close" << "Connection::handle";
        QTest::newRow("connection with SQLite's mutex") << "mutexed" << QString();
    }

    void callFromAnotherThread()
    {
        if (!sqlite::ownerThreadChecked()) QSKIP("This build does not check the owner thread (VALTORA_THREAD_CHECKS).");
        QFETCH(QString, name);
        QFETCH(QString, failingCall);

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString file = test::copyInto(test::schemaAssetFile(), dir, QStringLiteral("valtora_pos.sqlite3"));

        const ChildEnd child = runChild(name, file, dir);
        const QString& output = child.output;
        const QString& errors = child.errors;

        if (failingCall.isEmpty()) {
            QVERIFY2(!child.crashed && child.exitCode == 0 && output.contains(QLatin1String("finished")),
                     qPrintable(QStringLiteral("the case failed (exit code %1): %2").arg(child.exitCode).arg(errors)));
            return;
        }
        QVERIFY2(child.crashed, qPrintable(QStringLiteral("the call from another thread went through (exit code %1, "
                                                         "output %2)")
                                              .arg(child.exitCode)
                                              .arg(output.trimmed())));
        QVERIFY2(!output.contains(QLatin1String("finished")), "the child went on after the call");
        const auto says = [&errors](const QString& text) {
            return errors.contains(text) ? QString() : QStringLiteral("the failure does not say \"%1\": %2").arg(text, errors);
        };
        for (const QString& expected :
             {QStringLiteral("FATAL: %1 called from thread").arg(failingCall),
              QStringLiteral("(\"%1\")").arg(QLatin1String(foreignThreadName)),
              QStringLiteral("on the SQLite connection to %1").arg(file),
              QStringLiteral("opened without SQLite's mutex and belongs to thread")}) {
            const QString problem = says(expected);
            QVERIFY2(problem.isEmpty(), qPrintable(problem));
        }
    }
};

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], childFlag) == 0) {
        QCoreApplication app(argc, argv);
        return runChildCase(argv[2], QString::fromLocal8Bit(argv[3]));
    }
    QCoreApplication app(argc, argv);
    TestConnectionThread test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_connection_thread.moc"
