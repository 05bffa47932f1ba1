// erp-sim: the ERP stand-in as a program, for the demo. Prints its base URL and serves on
// 127.0.0.1 until SIGINT or SIGTERM. With --demo it serves the demo catalogue, with
// --provision-out it writes what a terminal's installation needs to reach it as the demo device,
// and with --store it takes up the store a previous run left and leaves its own when it stops.

#include "demo_catalogue.h"
#include "demo_histories.h"
#include "erp_sim_kept_store.h"
#include "erp_simulator.h"
#include "ibt/demo_transfers.h"
#include "laybys/laybys_state.h"
#include "operations/erp_sim_reports_demo.h"
#include "operations/erp_sim_rfid_rehab.h"
#include "payments/erp_sim_debtor_payments.h"
#include "reprints/erp_sim_reprints.h"
#include "server/erp_sim_faults.h"
#include "sync/sync_state.h"
#include "transactions/returns_demo.h"
#include "transactions/returns_state.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QTextStream>
#include <QTimer>

#include <csignal>
#include <exception>
#include <optional>
#include <tuple>

namespace {

// The handler and the event loop share nothing but this flag. sig_atomic_t makes the write
// indivisible, and volatile makes each check read it again.
volatile std::sig_atomic_t stopRequested = 0;

// A fault given on the command line: "METHOD PATH KIND", KIND one of commit-then-drop (the work is
// done and the answer lost), close-without-answer (nothing is done, no answer) or a status (nothing
// is done, an error answer of that status). None when the text is not one.
std::optional<std::tuple<valtora::erpsim::Method, QString, valtora::erpsim::ErpSimFault>>
parseFault(const QString& text)
{
    using valtora::erpsim::ErpSimFault;
    using valtora::erpsim::Method;
    // Skipping empty parts allows several spaces between the words. "POST /some/path 503" gives
    // exactly three parts; a path containing a space gives four and is refused.
    const QStringList parts = text.split(u' ', Qt::SkipEmptyParts);
    if (parts.size() != 3 || !parts[1].startsWith(u'/')) return std::nullopt;
    std::optional<Method> method;
    // The name must match exactly, letter case included, since the loop compares it with
    // methodName() of each known method.
    for (const Method known : {Method::Get, Method::Post, Method::Put, Method::Delete, Method::Patch})
        if (parts[0] == QString::fromLatin1(valtora::erpsim::methodName(known))) method = known;
    if (!method) return std::nullopt;
    if (parts[2] == QLatin1String("commit-then-drop"))
        return std::tuple{*method, parts[1], ErpSimFault::commitThenDrop()};
    if (parts[2] == QLatin1String("close-without-answer"))
        return std::tuple{*method, parts[1], ErpSimFault::closeWithoutAnswer()};
    // What is neither of the two words must be a whole number from 400 to 599. "200" and "50x"
    // both give none, so a fault cannot stand for a successful answer.
    bool isStatus = false;
    const int status = parts[2].toInt(&isStatus);
    if (!isStatus || status < 400 || status > 599) return std::nullopt;
    return std::tuple{*method, parts[1], ErpSimFault::respond(status)};
}

// Has C linkage and an int parameter, as std::signal expects of its handler. The signal number is
// ignored, because both signals mean the same here.
extern "C" void requestStop(int)
{
    stopRequested = 1;
}

// QSaveFile writes to a temporary file and puts it in place on commit(). If the open or the write
// fails, commit() is not reached and a file already at the path stays as it was.
bool writeFile(const QString& path, const QByteArray& data)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.commit();
}

// The file holds the device's refresh token: it is readable by its owner only from the start, and
// appears whole (written beside, then renamed), so a script waiting for it never reads half of it.
bool writePrivateFile(const QString& path, const QByteArray& data)
{
    const QString partial = path + QStringLiteral(".partial");
    // NewOnly below refuses an existing file, so a partial file left by an interrupted run has to
    // go first.
    QFile::remove(partial);
    QFile file(partial);
    // The permissions are passed to open() so that the file is created with them. Setting them
    // afterwards would leave a moment in which others could read the token.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        return false;
    }
    // write() may just fill a buffer, so the result of flush() is needed as well to notice a full
    // disk before the file is renamed.
    const bool written = file.write(data) == data.size() && file.flush();
    file.close();
    // QFile::rename() does not replace an existing file, so the old one is removed first.
    QFile::remove(path);
    return written && QFile::rename(partial, path);
}

// What the installation writes into the terminal's config row, and the base URL the terminal's
// build must name.
QByteArray provisioning(const QUrl& baseUrl, const valtora::erpsim::DemoDeviceProvisioning& device)
{
    // The keys are the config row's column names, so they must match the terminal's database, not
    // the names of the C++ members.
    const QJsonObject config{{QStringLiteral("company_id"), device.companyId},
                             {QStringLiteral("refresh_token"), device.refreshToken},
                             {QStringLiteral("device_id"), device.deviceId},
                             {QStringLiteral("db_name"), device.tenant.databaseName},
                             {QStringLiteral("db_host"), device.tenant.databaseHost},
                             {QStringLiteral("db_port"), device.tenant.databasePort}};
    return QJsonDocument(
               QJsonObject{{QStringLiteral("erpApiBaseUrl"), baseUrl.toString()}, {QStringLiteral("config"), config}})
        .toJson();
}

// The published side of the demo catalogue, as README.md's Demo section shows it.
void printGuide(QTextStream& out, const valtora::erpsim::DemoCatalogue& catalogue)
{
    // Terminals carry just a branch id, so the inner loop looks up the branch's name and code. An
    // id without a branch prints an empty name.
    out << "Terminals (branch id, terminal number):\n";
    for (const auto& terminal : catalogue.terminals) {
        QString branch;
        for (const auto& candidate : catalogue.branches) {
            if (candidate.id == terminal.branchId)
                branch = candidate.name + QStringLiteral(" (") + candidate.code + u')';
        }
        out << "  " << terminal.branchId << ' ' << terminal.terminalNo << "  " << branch << ": " << terminal.note
            << '\n';
    }
    out << "Logins (login, password, branch id, supervisor code):\n";
    for (const auto& login : catalogue.logins) {
        // The dash holds the supervisor code's place, so a login without one still has the same
        // number of columns.
        out << "  " << login.loginName << ' ' << login.password << ' ' << login.branchId << ' '
            << (login.authCode.isEmpty() ? QStringLiteral("-") : login.authCode) << "  " << login.role << '\n';
    }
    out << "Barcodes (code, branch id, outcome):\n";
    for (const auto& barcode : catalogue.barcodes) {
        // Two outcomes are tested by name; whatever is left prints as "sells", so a new kind of
        // outcome would need its own case here.
        const char* outcome = barcode.outcome == valtora::erpsim::DemoBarcode::Outcome::refused      ? "refused"
                              : barcode.outcome == valtora::erpsim::DemoBarcode::Outcome::asksForTag ? "asks for a tag"
                                                                                                     : "sells";
        out << "  " << barcode.code << ' ' << barcode.branchId << ' ' << outcome << "  " << barcode.what << '\n';
    }
    out.flush();
}

} // namespace

// Checks the options first, then seeds, takes up the kept store, queues the faults, listens and
// writes the files, and saves the store once the event loop ends. Exit code 2 means an option was
// wrong; 1 means something failed while starting, running or saving.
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
    const QCommandLineOption demoOption(QStringLiteral("demo"),
                                        QStringLiteral("Serve the demo catalogue (branches, terminals, employees, "
                                                       "products, customers). Without it the tables are empty."));
    const QCommandLineOption productsOption(
        QStringLiteral("products"),
        QStringLiteral("Number of products of the demo catalogue (default %1, at least %2); implies --demo. "
                       "Benchmarks use hundreds of thousands.")
            .arg(valtora::erpsim::DemoCatalogueOptions::defaultProducts)
            .arg(valtora::erpsim::DemoCatalogueOptions::minimumProducts),
        QStringLiteral("N"));
    const QCommandLineOption provisionOutOption(
        QStringLiteral("provision-out"),
        QStringLiteral("Accept a demo device and write its provisioning (JSON: the ERP base URL and the "
                       "terminal's config row columns, with a fresh refresh token) to FILE, readable by its "
                       "owner only. Written last, once the server listens."),
        QStringLiteral("FILE"));
    const QCommandLineOption storeOption(
        QStringLiteral("store"),
        QStringLiteral("Keep the ERP's store (its tables with their row versions, and the upload ledger) in FILE: "
                       "taken up at the start when FILE exists, in place of the demo catalogue's tables, and "
                       "written when erp-sim stops, whole or not at all. For a terminal that keeps its "
                       "database between runs."),
        QStringLiteral("FILE"));
    const QCommandLineOption cardTerminalPortOption(
        QStringLiteral("card-terminal-port"),
        QStringLiteral("Port of the card terminal stand-in the demo's card terminals name (default 45001); "
                       "implies --demo."),
        QStringLiteral("N"));
    const QCommandLineOption faultOption(
        QStringLiteral("fault"),
        QStringLiteral("Answer the next request to an endpoint with a fault, once: \"METHOD PATH KIND\", KIND "
                       "commit-then-drop (done, the answer lost), close-without-answer (not done, no answer) or "
                       "an HTTP status from 400 to 599 (not done, an error answer). PATH is the request's path or "
                       "the endpoint's pattern. May be given more than once; faults are not kept in --store."),
        QStringLiteral("FAULT"));
    const QCommandLineOption guideOption(
        QStringLiteral("demo-guide"),
        QStringLiteral("Print the demo's terminals, logins, supervisor codes and barcodes, then exit."));
    parser.addOption(portOption);
    parser.addOption(caOutOption);
    parser.addOption(guideOption);
    parser.addOption(demoOption);
    parser.addOption(productsOption);
    parser.addOption(provisionOutOption);
    parser.addOption(storeOption);
    parser.addOption(cardTerminalPortOption);
    parser.addOption(faultOption);
    // Ends the program itself for --help and for unknown options, so the code below sees known
    // options, though their values are still unchecked.
    parser.process(app);

    QTextStream out(stdout);
    QTextStream err(stderr);
    // The default of 8443 passes through the same check as a given port. The upper limit matters
    // later: 65536 cast to quint16 would turn into 0.
    bool portOk = false;
    const uint port = parser.value(portOption).toUInt(&portOk);
    if (!portOk || port == 0 || port > 65535) {
        err << "erp-sim: --port takes a number from 1 to 65535\n";
        return 2;
    }
    // Starts with the defaults. Each option below overwrites its own field after its value has
    // been checked, and both the guide and the seeding use the result.
    valtora::erpsim::DemoCatalogueOptions demo;
    if (parser.isSet(productsOption)) {
        bool productsOk = false;
        demo.products = parser.value(productsOption).toInt(&productsOk);
        if (!productsOk || demo.products < valtora::erpsim::DemoCatalogueOptions::minimumProducts) {
            err << "erp-sim: --products takes a number of at least "
                << valtora::erpsim::DemoCatalogueOptions::minimumProducts << '\n';
            return 2;
        }
    }
    if (parser.isSet(cardTerminalPortOption)) {
        bool cardPortOk = false;
        const uint cardPort = parser.value(cardTerminalPortOption).toUInt(&cardPortOk);
        if (!cardPortOk || cardPort == 0 || cardPort > 65535) {
            err << "erp-sim: --card-terminal-port takes a number from 1 to 65535\n";
            return 2;
        }
        demo.cardTerminalPort = static_cast<quint16>(cardPort);
    }
    // The product count and the card terminal port mean nothing without the catalogue, so giving
    // either one switches it on. --demo-guide does not need it.
    const bool seedDemo =
        parser.isSet(demoOption) || parser.isSet(productsOption) || parser.isSet(cardTerminalPortOption);
    // Answered before a simulator exists, so the guide prints without opening a port or touching a
    // store file.
    if (parser.isSet(guideOption)) {
        printGuide(out, valtora::erpsim::describeDemoCatalogue(demo));
        return 0;
    }

    // Covers the simulator's whole life, so an exception from building, seeding or listening ends
    // in a message and exit code 1 instead of terminating the process.
    try {
        ErpSimulator simulator;
        if (seedDemo) {
            QElapsedTimer seeding;
            seeding.start();
            // Comes first among the seeding steps, because the transfers and histories are built
            // from the catalogue it returns.
            const valtora::erpsim::DemoCatalogue catalogue = seedDemoCatalogue(simulator.sync(), demo);
            seedDemoTransfers(simulator.ibt(), simulator.sync(), catalogue);
            valtora::erpsim::seedDemoHistories(simulator.sync(), catalogue, QDate::currentDate());
            valtora::erpsim::seedDemoReturns(simulator.returns());
            valtora::erpsim::seedDemoLaybys(simulator.store());
            valtora::erpsim::seedDemoReprints(simulator.reprints(), simulator.shifts(), simulator.state().nowUtc());
            valtora::erpsim::seedDemoDebtorPayments(simulator.debtorPayments(), simulator.store(), simulator.reprints(),
                                                    simulator.state().nowUtc());
            valtora::erpsim::seedDemoReports(simulator.reports(), simulator.sync(), QDate::currentDate());
            valtora::erpsim::seedDemoRfidRehab(simulator.rfidRehab(), simulator.sync());
            // Progress and errors go to stderr. That keeps stdout for the base URL and the request
            // lines, so a script can take the URL from the first line.
            err << "erp-sim: demo catalogue of " << catalogue.products << " products in " << catalogue.tables.size()
                << " tables, seeded in " << seeding.elapsed() << " ms" << Qt::endl;
        }
        // Empty when --store is not given; the same value decides at the end whether anything is
        // saved.
        const QString storeFile = parser.value(storeOption);
        if (!storeFile.isEmpty()) {
            // A store that cannot be taken up stops the start: serving a fresh one would write it
            // over the kept file at the end.
            try {
                // Runs after the seeding because a kept store replaces the demo's tables; the
                // other order would put demo rows over the kept ones. A false result is not an
                // error: the run goes on with what it has.
                if (valtora::erpsim::loadKeptStore(simulator, storeFile))
                    err << "erp-sim: took up the store kept in " << storeFile << Qt::endl;
            } catch (const std::exception& error) {
                err << "erp-sim: cannot take up the kept store: " << error.what() << '\n';
                return 1;
            }
        }
        // Queued before listening, so that even the first request can meet its fault. One
        // malformed text stops the start, even if others before it were accepted.
        for (const QString& text : parser.values(faultOption)) {
            const auto fault = parseFault(text);
            if (!fault) {
                err << "erp-sim: --fault takes \"METHOD PATH KIND\", not \"" << text << "\"\n";
                return 2;
            }
            simulator.faults().push(std::get<0>(*fault), std::get<1>(*fault), std::get<2>(*fault));
        }
        // The port is opened before any file is written, so a script that waits for one of the
        // files finds the server already listening.
        if (!simulator.listen(static_cast<quint16>(port))) {
            err << "erp-sim: cannot listen on 127.0.0.1:" << port << '\n';
            return 1;
        }
        // The file is written only if the option was given: without it the && stops before
        // writeFile() is called.
        if (parser.isSet(caOutOption) && !writeFile(parser.value(caOutOption), simulator.caCertificate().toPem())) {
            err << "erp-sim: cannot write " << parser.value(caOutOption) << '\n';
            return 1;
        }
        // The device is accepted just when its provisioning is asked for, because the refresh
        // token has to reach the terminal through this file.
        if (parser.isSet(provisionOutOption)) {
            const auto device = valtora::erpsim::provisionDemoDevice(simulator.state());
            if (!writePrivateFile(parser.value(provisionOutOption), provisioning(simulator.baseUrl(), device))) {
                err << "erp-sim: cannot write " << parser.value(provisionOutOption) << '\n';
                return 1;
            }
        }

        // One line per request: method, path and status; never headers, bodies or tokens.
        QObject::connect(&simulator, &ErpSimulator::requestFinished, [&out](const ErpSimJournalEntry& entry) {
            // A dropped request has no status that reached the client, so the word stands in its
            // place. Qt::endl flushes each line, which lets a reader on a pipe follow along. The
            // stream is captured by reference and is declared before the simulator, so it outlives
            // it.
            out << valtora::erpsim::methodName(entry.method) << ' ' << entry.path << ' '
                << (entry.outcome == ErpSimJournalEntry::Outcome::dropped ? QStringLiteral("dropped")
                                                                          : QString::number(entry.status))
                << Qt::endl;
        });

        // Printed after the files are written, so whoever reads the URL can rely on the
        // certificate and the provisioning being there.
        out << simulator.baseUrl().toString() << Qt::endl;

        // Until here a signal has its default effect and ends the process at once, without saving
        // the store.
        std::signal(SIGINT, requestStop);
        std::signal(SIGTERM, requestStop);
        // Only a flag may be touched in a signal handler; the event loop looks at it now and then.
        QTimer stopCheck;
        QObject::connect(&stopCheck, &QTimer::timeout, &app, [] {
            if (stopRequested != 0) QCoreApplication::quit();
        });
        // A check every 100 ms means a stop takes effect about a tenth of a second after the
        // signal at the latest, when the loop is idle.
        stopCheck.start(100);
        const int status = app.exec();
        // Reached because the signal ends the event loop through quit() and not the process. A
        // process that is killed outright skips this step and loses the run's changes to the
        // store.
        if (!storeFile.isEmpty()) {
            try {
                // Has its own catch so that the message says the store was not kept. The exit code
                // becomes 1 even though serving went well, which lets a script notice the loss.
                valtora::erpsim::saveKeptStore(simulator, storeFile);
            } catch (const std::exception& error) {
                err << "erp-sim: the store was not kept: " << error.what() << '\n';
                return 1;
            }
        }
        // quit() makes exec() return 0, so a stop by signal counts as success.
        return status;
    } catch (const std::exception& error) {
        err << "erp-sim: " << error.what() << '\n';
        return 1;
    }
}
