// Stopping ./scripts/demo: a Ctrl-C (INT) or a TERM to the script closes the terminal, the ERP
// stand-in, the card terminal stand-in and every helper started for them (the virtual screen, the
// private session bus and keyring). The script runs on the programs of this build (no installing,
// no building) with its stand-ins on free ports; every process it starts carries a marker in its
// environment, by which the test finds whatever is left.

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

#include <csignal>
#include <sys/types.h>

namespace {

constexpr const char* markerName = "VALTORA_DEMO_TEST_MARK";

struct Found {
    qint64 pid;
    QString command;
    QString program; // the executable's path
};

QString commandOf(const QString& pid)
{
    QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!file.open(QIODevice::ReadOnly)) return {};
    QByteArray line = file.readAll();
    line.replace('\0', ' ');
    return QString::fromLocal8Bit(line).trimmed();
}

bool isZombie(const QString& pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly)) return true;
    const QByteArray stat = file.readAll();
    const int end = stat.lastIndexOf(')');
    return end < 0 || stat.mid(end + 2, 1) == "Z";
}

// The living processes whose environment holds the marker.
QList<Found> marked(const QByteArray& marker)
{
    QList<Found> found;
    const QByteArray entry = QByteArray(markerName) + '=' + marker;
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 id = pid.toLongLong(&number);
        if (!number || id == QCoreApplication::applicationPid()) continue;
        QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
        if (!environ.open(QIODevice::ReadOnly)) continue;
        if (!environ.readAll().split('\0').contains(entry) || isZombie(pid)) continue;
        found.append({id, commandOf(pid), QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid))});
    }
    return found;
}

QString describe(const QList<Found>& processes)
{
    QStringList lines;
    for (const Found& process : processes)
        lines.append(QStringLiteral("%1 %2").arg(process.pid).arg(process.command));
    return lines.join(QLatin1Char('\n'));
}

quint16 freePort()
{
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost)) return 0;
    return server.serverPort();
}

// The environment of a demo run as on a machine without a desktop: a virtual screen and a private
// session bus, the programs of this build and the stand-ins on free ports; every process carries
// the marker.
QProcessEnvironment demoEnvironment(const QTemporaryDir& home, const QByteArray& marker)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "QT_QPA_PLATFORM",
                             "VALTORA_TEST_SERVICES", "VALTORA_KEPT_DATA"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QString::fromLatin1(markerName), QString::fromLatin1(marker));
    environment.insert(QStringLiteral("VALTORA_DEMO_BUILD"), QStringLiteral(VALTORA_BUILD_DIR));
    environment.insert(QStringLiteral("VALTORA_DEMO_PORT"), QString::number(freePort()));
    environment.insert(QStringLiteral("VALTORA_DEMO_CARD_PORT"), QString::number(freePort()));
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    return environment;
}

// The terminal's process among the marked ones; 0 when it does not run.
qint64 terminalOf(const QByteArray& marker)
{
    for (const Found& process : marked(marker))
        if (process.program.endsWith(QLatin1String("/src/app/valtora_pos"))) return process.pid;
    return 0;
}

// Whatever a failure leaves behind is ended when the test ends, by process id.
struct Sweep {
    QByteArray marker;
    ~Sweep()
    {
        for (const Found& process : marked(marker))
            ::kill(pid_t(process.pid), SIGKILL);
    }
};

// The files under `folder` whose names begin with `name`, paths relative to the folder.
QStringList filesNamed(const QString& folder, const QString& name)
{
    QStringList found;
    QDirIterator files(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        if (QFileInfo(path).fileName().startsWith(name)) found.append(QDir(folder).relativeFilePath(path));
    }
    found.sort();
    return found;
}

// Whether the process holds a file open whose name begins with `name`: the terminal keeps its
// recovery database open from its start-up on.
bool holdsOpen(qint64 pid, const QString& name)
{
    const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
    for (const QString& fd : QDir(fds).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
        if (QFileInfo(QFile::symLinkTarget(fds + QLatin1Char('/') + fd)).fileName().startsWith(name)) return true;
    return false;
}

QByteArray headOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.read(16); // an encrypted database's salt
}

} // namespace

class TestDemoScript : public QObject {
    Q_OBJECT

private slots:
    void aSignalStopsEverything_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("Ctrl-C (INT)") << SIGINT;
        QTest::newRow("TERM") << SIGTERM;
    }

    void aSignalStopsEverything()
    {
        QFETCH(int, signal);
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QByteArray marker = QUuid::createUuid().toByteArray(QUuid::WithoutBraces);

        // As on a machine without a desktop: a virtual screen and a private session bus.
        const QProcessEnvironment environment = demoEnvironment(home, marker);
        const Sweep sweep{marker};

        QProcess demo;
        demo.setProcessEnvironment(environment);
        demo.setProcessChannelMode(QProcess::MergedChannels);
        demo.start(QStringLiteral("bash"), {QStringLiteral(VALTORA_SOURCE_DIR "/scripts/demo")});
        QVERIFY(demo.waitForStarted());

        // Everything is up once the terminal itself runs.
        const auto terminalRuns = [&marker] {
            for (const Found& process : marked(marker))
                if (process.program.endsWith(QLatin1String("/src/app/valtora_pos"))) return true;
            return false;
        };
        QTRY_VERIFY2_WITH_TIMEOUT(terminalRuns() || demo.state() == QProcess::NotRunning,
                                  "the terminal did not start", 60000);
        QVERIFY2(demo.state() == QProcess::Running, demo.readAll().constData());
        const QList<Found> started = marked(marker);
        QVERIFY2(started.size() >= 4, qPrintable(describe(started))); // script, terminal, both stand-ins

        QCOMPARE(::kill(pid_t(demo.processId()), signal), 0);
        QVERIFY2(demo.waitForFinished(30000), "the script did not end");
        QTRY_VERIFY2_WITH_TIMEOUT(marked(marker).isEmpty(),
                                  qPrintable(QStringLiteral("left running:\n") + describe(marked(marker))), 10000);

    }

    // Every run keeps what a till keeps: without a desktop session the private keyring and the
    // terminal's data folder stay beside the database it writes, so after a run's terminal was
    // killed, `--keep` opens the same sales-recovery database with the key the keyring kept (held
    // card money and the sale in progress live there), instead of a terminal whose journal is lost.
    // A run without --keep starts all of them afresh.
    void keepKeepsTheKeyringAndTheRecoveryDatabase()
    {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QByteArray marker = QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
        const QProcessEnvironment environment = demoEnvironment(home, marker);
        const Sweep sweep{marker};
        const QString kept = QStringLiteral(VALTORA_BUILD_DIR "/demo-terminal/private-data");
        const QString recoveryName = QStringLiteral("valtora_sales_recovery.sqlite");
        QDir(kept).removeRecursively();

        // One run of the script until its terminal runs and has opened its recovery database.
        const auto start = [&](QProcess& demo, const QStringList& arguments) {
            demo.setProcessEnvironment(environment);
            demo.setProcessChannelMode(QProcess::MergedChannels);
            demo.start(QStringLiteral("bash"), QStringList{QStringLiteral(VALTORA_SOURCE_DIR "/scripts/demo")} + arguments);
            QVERIFY(demo.waitForStarted());
            QTRY_VERIFY2_WITH_TIMEOUT(terminalOf(marker) != 0 || demo.state() == QProcess::NotRunning,
                                      "the terminal did not start", 60000);
            QVERIFY2(demo.state() == QProcess::Running, demo.readAll().constData());
        };

        QProcess first;
        start(first, {});
        if (QTest::currentTestFailed()) return;
        QTRY_VERIFY_WITH_TIMEOUT(holdsOpen(terminalOf(marker), recoveryName), 60000);
        QString recovery;
        for (const QString& found : filesNamed(kept, recoveryName))
            if (QFileInfo(found).fileName() == recoveryName) recovery = kept + QLatin1Char('/') + found;
        QVERIFY2(!recovery.isEmpty(), qPrintable(filesNamed(kept, recoveryName).join(QLatin1Char(' '))));
        QTRY_VERIFY_WITH_TIMEOUT(headOf(recovery).size() == 16, 30000);
        const QByteArray salt = headOf(recovery);
        QVERIFY2(!filesNamed(kept, QStringLiteral("login.keyring")).isEmpty(), "the keyring is not kept");

        // The terminal is killed; the script ends with it.
        QCOMPARE(::kill(pid_t(terminalOf(marker)), SIGKILL), 0);
        QVERIFY2(first.waitForFinished(30000), "the script did not end after its terminal");
        QTRY_VERIFY2_WITH_TIMEOUT(marked(marker).isEmpty(),
                                  qPrintable(QStringLiteral("left running:\n") + describe(marked(marker))), 10000);

        // Started again with --keep: the same database, opened with the kept key.
        QProcess second;
        start(second, {QStringLiteral("--keep")});
        if (QTest::currentTestFailed()) return;
        QTRY_VERIFY_WITH_TIMEOUT(holdsOpen(terminalOf(marker), recoveryName), 60000);
        QVERIFY2(QFileInfo::exists(recovery), "the kept recovery database is gone");
        QCOMPARE(filesNamed(kept, recoveryName + QStringLiteral(".unreadable")), QStringList());
        QVERIFY2(headOf(recovery) == salt, second.readAll().constData());
        QCOMPARE(::kill(pid_t(second.processId()), SIGTERM), 0);
        QVERIFY2(second.waitForFinished(30000), "the script did not end");

        // Without --keep everything starts afresh: a new recovery database, kept beside the new
        // terminal database.
        QProcess third;
        start(third, {});
        if (QTest::currentTestFailed()) return;
        QTRY_VERIFY_WITH_TIMEOUT(holdsOpen(terminalOf(marker), recoveryName), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(headOf(recovery).size() == 16, 30000);
        QVERIFY2(headOf(recovery) != salt, "a run without --keep took up the kept recovery database");
        QCOMPARE(::kill(pid_t(third.processId()), SIGTERM), 0);
        QVERIFY2(third.waitForFinished(30000), "the script did not end");
        QTRY_VERIFY2_WITH_TIMEOUT(marked(marker).isEmpty(),
                                  qPrintable(QStringLiteral("left running:\n") + describe(marked(marker))), 10000);
    }
};

QTEST_GUILESS_MAIN(TestDemoScript)
#include "tst_demo_script.moc"
