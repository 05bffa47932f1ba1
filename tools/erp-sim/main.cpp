// erp-sim: the ERP stand-in as a program, for the demo. Prints its base URL and serves on
// 127.0.0.1 until SIGINT or SIGTERM.

#include "erp_simulator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSaveFile>
#include <QTextStream>
#include <QTimer>

#include <csignal>
#include <exception>

namespace {

volatile std::sig_atomic_t stopRequested = 0;

extern "C" void requestStop(int)
{
    stopRequested = 1;
}

bool writeFile(const QString& path, const QByteArray& data)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.commit();
}

} // namespace

int main(int argc, char* argv[])
{
    using valtora::erpsim::ErpSimJournalEntry;
    using valtora::erpsim::ErpSimulator;

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("erp-sim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Local HTTPS stand-in for the ERP server (127.0.0.1 only)."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port to listen on (default 8443)."),
                                        QStringLiteral("N"), QStringLiteral("8443"));
    const QCommandLineOption caOutOption(QStringLiteral("ca-out"),
                                         QStringLiteral("Write the CA certificate (PEM) for clients to trust."),
                                         QStringLiteral("FILE"));
    parser.addOption(portOption);
    parser.addOption(caOutOption);
    parser.process(app);

    QTextStream out(stdout);
    QTextStream err(stderr);
    bool portOk = false;
    const uint port = parser.value(portOption).toUInt(&portOk);
    if (!portOk || port == 0 || port > 65535) {
        err << "erp-sim: --port takes a number from 1 to 65535\n";
        return 2;
    }

    try {
        ErpSimulator simulator;
        if (!simulator.listen(static_cast<quint16>(port))) {
            err << "erp-sim: cannot listen on 127.0.0.1:" << port << '\n';
            return 1;
        }
        if (parser.isSet(caOutOption) && !writeFile(parser.value(caOutOption), simulator.caCertificate().toPem())) {
            err << "erp-sim: cannot write " << parser.value(caOutOption) << '\n';
            return 1;
        }

        // One line per request: method, path and status; never headers, bodies or tokens.
        QObject::connect(&simulator, &ErpSimulator::requestFinished, [&out](const ErpSimJournalEntry& entry) {
            out << valtora::erpsim::methodName(entry.method) << ' ' << entry.path << ' '
                << (entry.outcome == ErpSimJournalEntry::Outcome::dropped ? QStringLiteral("dropped")
                                                                          : QString::number(entry.status))
                << Qt::endl;
        });

        out << simulator.baseUrl().toString() << Qt::endl;

        std::signal(SIGINT, requestStop);
        std::signal(SIGTERM, requestStop);
        // Only a flag may be touched in a signal handler; the event loop looks at it now and then.
        QTimer stopCheck;
        QObject::connect(&stopCheck, &QTimer::timeout, &app, [] {
            if (stopRequested != 0) QCoreApplication::quit();
        });
        stopCheck.start(100);
        return app.exec();
    } catch (const std::exception& error) {
        err << "erp-sim: " << error.what() << '\n';
        return 1;
    }
}
