// Stopping ./scripts/demo: a Ctrl-C (INT) or a TERM to the script closes the terminal, the ERP
// stand-in, the card terminal stand-in and every helper started for them (the virtual screen, the
// private session bus and keyring). The script runs on the programs of this build (no installing,
// no building) with its stand-ins on free ports; every process it starts carries a marker in its
// environment, by which the test finds whatever is left.

#include <QDir>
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

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // As on a machine without a desktop: a virtual screen and a private session bus.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "QT_QPA_PLATFORM",
                                 "VALTORA_TEST_SERVICES"})
            environment.remove(QString::fromLatin1(name));
        environment.insert(QString::fromLatin1(markerName), QString::fromLatin1(marker));
        environment.insert(QStringLiteral("VALTORA_DEMO_BUILD"), QStringLiteral(VALTORA_BUILD_DIR));
        environment.insert(QStringLiteral("VALTORA_DEMO_PORT"), QString::number(freePort()));
        environment.insert(QStringLiteral("VALTORA_DEMO_CARD_PORT"), QString::number(freePort()));
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));

        // Whatever a failure leaves behind is ended when the test ends, by process id.
        struct Sweep {
            QByteArray marker;
            ~Sweep()
            {
                for (const Found& process : marked(marker))
                    ::kill(pid_t(process.pid), SIGKILL);
            }
        } sweep{marker};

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
};

QTEST_GUILESS_MAIN(TestDemoScript)
#include "tst_demo_script.moc"
