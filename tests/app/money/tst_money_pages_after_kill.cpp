// The money pages after a kill, through the terminal's own process: erp-sim and card-terminal-sim
// run as processes of their own; the terminal (till_after_kill_child, the application as the
// terminal starts it) drives a money page through its widgets to an approved card operation, the
// ERP is stopped (or loses its answer after booking, or refuses), the page sends its command and
// holds it, and the terminal is killed with SIGKILL. A stopped ERP starts again over the store it
// kept; the terminal starts again over the same files and keychain entry and finishes the command
// through the page's own widgets; then nothing is held and Sign out is enabled. The ledger: the card
// money card-terminal-sim moved for the command equals what erp-sim recorded of it. Every service is
// required: the test fails, never skips, without one.

#include "app/gate/gate_fixture.h"
#include "support/cups_pdf_queue.h"
#include "support/spawned_child.h"

#include "core/database/sqlite.h"

#include "erp-sim/erp_sim_kept_store.h"
#include "erp-sim/erp_simulator.h"
#include "erp-sim/store/erp_sim_invoices.h"
#include "erp-sim/store/erp_sim_store.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

#include <optional>

using namespace valtora;
using namespace valtora::test;

namespace {

constexpr int startMs = 60000;
// A start of the terminal: registration or sign-in, the first synchronisation, the page's work.
constexpr int tillMs = 240000;

quint16 freePort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0)) return 0;
    return probe.serverPort();
}

// Waits until the child wrote a line for which `wanted` holds (every line goes to `seen`); false
// when it ended or the time ran out first.
bool awaitLine(SpawnedChild& child, const std::function<bool(const QByteArray&)>& wanted, int timeoutMs,
               QByteArrayList* seen = nullptr)
{
    bool found = false;
    (void)QTest::qWaitFor(
        [&] {
            while (!found && child.canReadLine()) {
                const QByteArray line = child.readLine();
                if (seen) seen->append(line);
                found = wanted(line);
            }
            return found || child.outputClosed();
        },
        timeoutMs);
    return found;
}

// Card money as card-terminal-sim moved it, by its terminal transaction id: a purchase's amount, a
// refund's amount with its sign turned. Only the first request under an id moves money.
QMap<QString, double> cardMoney(const QByteArrayList& lines)
{
    static const QRegularExpression request(QStringLiteral("^#\\d+ (PURCHASE|REFUND) ([0-9.]+) id=(\\S+)$"));
    QMap<QString, double> moved;
    for (const QByteArray& line : lines) {
        const auto match = request.match(QString::fromUtf8(line).trimmed());
        if (!match.hasMatch() || moved.contains(match.captured(3))) continue;
        const double amount = match.captured(2).toDouble();
        moved.insert(match.captured(3), match.captured(1) == QLatin1String("PURCHASE") ? amount : -amount);
    }
    return moved;
}

// What the terminal process wrote, in full, for a failed check.
QString told(SpawnedChild& till, QByteArrayList& lines)
{
    while (till.canReadLine())
        lines.append(till.readLine());
    qWarning().noquote() << "The terminal process wrote:\n" << lines.join() << till.readAllStandardError();
    return QStringLiteral("the terminal process did not get there (its output is above)");
}

class Services {
public:
    explicit Services(const QTemporaryDir& root) : root_(root) {}

    QString file(const QString& name) const { return root_.filePath(name); }
    QString erpUrl() const { return QStringLiteral("https://127.0.0.1:%1").arg(erpPort_); }

    // card-terminal-sim, approving every payment, and erp-sim with the demo catalogue naming it.
    bool start(const QString& erpFault)
    {
        cardPort_ = freePort();
        erpPort_ = freePort();
        if (cardPort_ == 0 || erpPort_ == 0) return false;
        if (!card_
                 .start(QStringLiteral(VALTORA_CARD_TERMINAL_SIM),
                        {QStringLiteral("--port"), QString::number(cardPort_), QStringLiteral("--answer"),
                         QStringLiteral("approve")})
                 .isEmpty())
            return false;
        if (!awaitLine(
                card_, [](const QByteArray& line) { return line.contains("listening"); }, startMs))
            return false;
        return startErp(erpFault);
    }

    // erp-sim over its kept store (made with the demo catalogue at the first start), with a fault
    // for one request when given.
    bool startErp(const QString& fault = {})
    {
        erp_ = std::make_unique<SpawnedChild>();
        QStringList arguments{QStringLiteral("--port"),
                              QString::number(erpPort_),
                              QStringLiteral("--demo"),
                              QStringLiteral("--card-terminal-port"),
                              QString::number(cardPort_),
                              QStringLiteral("--ca-out"),
                              file(QStringLiteral("erp-ca.pem")),
                              QStringLiteral("--store"),
                              file(QStringLiteral("erp-store.json"))};
        // erp-sim keeps no device sessions between runs: like the demo, every start provisions the
        // device afresh and the terminal's config row takes the new one.
        QFile::remove(file(QStringLiteral("provisioning.json")));
        arguments << QStringLiteral("--provision-out") << file(QStringLiteral("provisioning.json"));
        if (!fault.isEmpty()) arguments << QStringLiteral("--fault") << fault;
        if (!erp_->start(QStringLiteral(VALTORA_ERP_SIM), arguments).isEmpty()) return false;
        const bool listening = awaitLine(
            *erp_, [](const QByteArray& line) { return line.startsWith("https://"); }, startMs);
        if (!listening) qWarning().noquote() << erp_->readAllStandardError();
        return listening && QFile::exists(file(QStringLiteral("provisioning.json")));
    }

    // Stops erp-sim as its operator would; it writes its store on the way out.
    void stopErp()
    {
        erp_->terminateAndWait();
        erp_.reset();
    }

    QByteArrayList cardLines()
    {
        QByteArrayList lines;
        while (card_.canReadLine())
            lines.append(card_.readLine());
        return lines;
    }

private:
    const QTemporaryDir& root_;
    quint16 cardPort_ = 0;
    quint16 erpPort_ = 0;
    SpawnedChild card_;
    std::unique_ptr<SpawnedChild> erp_;
};

// The installation step: the operational database from the schema asset (the first time) with the
// config row of the device erp-sim provisioned.
void install(const QString& database, const QString& provisioningFile)
{
    QFile file(provisioningFile);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonObject config =
        QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("config")).toObject();
    if (!QFile::exists(database)) putOperationalDatabase(database);
    auto connection = sqlite::Connection::open(database.toStdString(), sqlite::OpenFlag::readWrite);
    sqlite::Params values;
    for (const char* column : {"company_id", "refresh_token", "device_id", "db_name", "db_host", "db_port"}) {
        const QJsonValue value = config.value(QLatin1String(column));
        values.push_back(value.isDouble() ? sqlite::Value(qint64(value.toDouble()))
                                          : sqlite::Value(value.toString().toStdString()));
    }
    // A registered terminal keeps the rest of its row (its branch and number).
    if (connection.query("SELECT 1 FROM config WHERE id = 1").empty()) {
        connection.execute("INSERT INTO config (id, company_id, refresh_token, device_id, db_name, db_host, db_port) "
                           "VALUES (1, ?, ?, ?, ?, ?, ?)",
                           values);
    } else {
        connection.execute("UPDATE config SET company_id = ?, refresh_token = ?, device_id = ?, db_name = ?, "
                           "db_host = ?, db_port = ? WHERE id = 1",
                           values);
    }
}

// The card transaction a payment row's "referrence" names: the id itself, or the "TXN:" part of a
// reference made of the card's evidence (a lay-by's instalment or refund: "RRN:… AUTH:… TXN:<id>").
QString cardIdOf(const QString& reference)
{
    for (const QString& part : reference.split(u' ', Qt::SkipEmptyParts))
        if (part.startsWith(QLatin1String("TXN:"))) return part.mid(4);
    return reference;
}

// What erp-sim recorded as paid with each card transaction, from the store it kept.
QMap<QString, double> erpCardMoney(const QString& storeFile, const QList<QString>& ids)
{
    erpsim::ErpSimulator erp;
    QMap<QString, double> recorded;
    if (!erpsim::loadKeptStore(erp, storeFile)) return recorded;
    for (const erpsim::ErpSimSyncRow& row : erp.store().tables.rows(erpsim::invoicetables::payment)) {
        const QString reference = cardIdOf(row.payload.value(QStringLiteral("referrence")).toString());
        if (!ids.contains(reference) || row.deleted) continue;
        recorded[reference] += row.payload.value(QStringLiteral("amount")).toDouble();
    }
    return recorded;
}

// How many returns of the invoice erp-sim booked, from the store it kept.
int erpReturnsOf(const QString& storeFile, const QString& invoiceNo)
{
    erpsim::ErpSimulator erp;
    if (!erpsim::loadKeptStore(erp, storeFile)) return 0;
    int returns = 0;
    for (const erpsim::ErpSimSyncRow& row : erp.store().tables.rows(erpsim::invoicetables::header))
        if (!row.deleted && row.payload.value(QStringLiteral("original_invoice_no")).toString() == invoiceNo) ++returns;
    return returns;
}

} // namespace

class TestMoneyPagesAfterKill : public QObject {
    Q_OBJECT

private slots:
    void aHeldCommandIsFinishedFromItsPageAfterAKill_data()
    {
        QTest::addColumn<QString>("page");
        // Whether the page's command moves card money (a debtor return credits the account).
        QTest::addColumn<bool>("card");
        // How the ERP fails the command: empty, it is stopped while the command is about to be sent
        // and started again over its store after the kill; else erp-sim answers that request with
        // this fault once ("METHOD PATH KIND", its --fault) and stays up.
        QTest::addColumn<QString>("erpFault");
        // The invoice whose return the command is: the ERP books one return of it.
        QTest::addColumn<QString>("returned");
        QTest::newRow("payment on account by card")
            << QStringLiteral("account payment") << true << QString() << QString();
        // Refused by the ERP: the page releases the card charge.
        QTest::newRow("payment on account by card, refused")
            << QStringLiteral("account payment refused") << true
            << QStringLiteral("POST /api/office/debtor-payments/pay 422") << QString();
        QTest::newRow("lay-by instalment by card")
            << QStringLiteral("lay-by instalment") << true << QString() << QString();
        // Booked by the ERP, its answer lost: read back from the lay-by after the kill.
        QTest::newRow("lay-by instalment by card, its answer lost")
            << QStringLiteral("lay-by instalment lost") << true
            << QStringLiteral("POST /api/layby-payment commit-then-drop") << QString();
        QTest::newRow("lay-by refund by card") << QStringLiteral("lay-by refund") << true << QString() << QString();
        QTest::newRow("return by card refund")
            << QStringLiteral("return") << true << QString() << QStringLiteral("INVJHB1Z000101");
        // A debtor return never sent moved nothing and ends; one whose answer was lost is held.
        QTest::newRow("debtor return, its answer lost")
            << QStringLiteral("debtor return") << false
            << QStringLiteral("POST /api/native-pos/invoice/complete-sale commit-then-drop")
            << QStringLiteral("INVJHB1Z000102");
        QTest::newRow("sale by card") << QStringLiteral("sale card") << true << QString() << QString();
    }

    void aHeldCommandIsFinishedFromItsPageAfterAKill()
    {
        QFETCH(QString, page);
        QFETCH(bool, card);
        QFETCH(QString, erpFault);
        QFETCH(QString, returned);
        if (cupsPdfQueueMissing())
            QFAIL("No CUPS PDF queue \"ValtoraPDF\": run scripts/start-cups-pdf, or the tests through scripts/test.");
        QTemporaryDir root;
        QVERIFY(root.isValid());
        Services services(root);
        QVERIFY2(services.start(erpFault), "erp-sim or card-terminal-sim did not start");
        install(root.filePath(QStringLiteral("pos.sqlite3")), services.file(QStringLiteral("provisioning.json")));
        if (QTest::currentTestFailed()) return;

        qputenv("VALTORA_AFTER_KILL_FOLDER", root.path().toLocal8Bit());
        qputenv("VALTORA_AFTER_KILL_ERP", services.erpUrl().toLocal8Bit());
        qputenv("VALTORA_AFTER_KILL_CA", services.file(QStringLiteral("erp-ca.pem")).toLocal8Bit());
        qputenv("VALTORA_AFTER_KILL_KEYCHAIN",
                QStringLiteral("valtora-after-kill-%1").arg(QUuid::createUuid().toString(QUuid::Id128)).toLocal8Bit());
        qputenv("VALTORA_AFTER_KILL_PAGE", page.toLocal8Bit());

        // The terminal's debug lines only fill the log; its checks and warnings stay.
        qputenv("QT_LOGGING_RULES", "*.debug=false");
        // The system's default printer, which the print dialog offers for page receipts, is the PDF
        // queue, as in the demo.
        qputenv("PRINTER", cupsPdfQueue.toLocal8Bit());
        QByteArrayList tillLines;
        const auto said = [](const char* word) {
            return [word](const QByteArray& line) { return line.trimmed() == QByteArray("till: ") + word; };
        };
        {
            SpawnedChild till;
            QCOMPARE(till.start(QStringLiteral(VALTORA_TILL_AFTER_KILL), {QStringLiteral("hold")}), QString());
            if (!awaitLine(till, said("ready-to-send"), tillMs, &tillLines)) QFAIL(qPrintable(told(till, tillLines)));
            // The ERP goes away while the command is about to be sent (or fails it as scripted).
            if (erpFault.isEmpty()) services.stopErp();
            QFile done(root.filePath(QStringLiteral("parent-done")));
            QVERIFY(done.open(QIODevice::WriteOnly));
            done.close();
            if (!awaitLine(till, said("held"), tillMs, &tillLines)) QFAIL(qPrintable(told(till, tillLines)));
            till.killAndWait();
            QVERIFY(till.crashed());
        }

        if (erpFault.isEmpty()) {
            QVERIFY2(services.startErp(), "erp-sim did not start again over its store");
            install(root.filePath(QStringLiteral("pos.sqlite3")), services.file(QStringLiteral("provisioning.json")));
            if (QTest::currentTestFailed()) return;
        }
        // Asked for (VALTORA_AFTER_KILL_CAPTURE names a folder): the page holding the command, as the
        // cashier sees it in each language, before it is finished; each capture ends in a kill too.
        const QString captures = qEnvironmentVariable("VALTORA_AFTER_KILL_CAPTURE");
        for (const char* language : {"en", "es"}) {
            if (captures.isEmpty()) break;
            qputenv("VALTORA_AFTER_KILL_LANGUAGE", language);
            SpawnedChild till;
            QCOMPARE(till.start(QStringLiteral(VALTORA_TILL_AFTER_KILL), {QStringLiteral("capture")}), QString());
            if (!awaitLine(till, said("captured"), tillMs, &tillLines)) QFAIL(qPrintable(told(till, tillLines)));
            till.killAndWait();
        }
        qunsetenv("VALTORA_AFTER_KILL_LANGUAGE");
        {
            SpawnedChild till;
            QCOMPARE(till.start(QStringLiteral(VALTORA_TILL_AFTER_KILL), {QStringLiteral("finish")}), QString());
            if (!awaitLine(till, said("finished"), tillMs, &tillLines)) QFAIL(qPrintable(told(till, tillLines)));
            QTRY_VERIFY_WITH_TIMEOUT(till.outputClosed(), startMs);
            QCOMPARE(till.exitCode(), 0);
        }
        services.stopErp();

        if (!returned.isEmpty()) QCOMPARE(erpReturnsOf(services.file(QStringLiteral("erp-store.json")), returned), 1);

        // The card money the terminal moved for the command, in all, equals what the ERP recorded of it
        // (nothing for a command released: each charge was given back once); and every card
        // transaction the ERP recorded moved what it recorded.
        const QMap<QString, double> moved = cardMoney(services.cardLines());
        QVERIFY2(moved.isEmpty() != card, card ? "no card money moved" : "card money moved");
        const QMap<QString, double> recorded =
            erpCardMoney(services.file(QStringLiteral("erp-store.json")), moved.keys());
        double movedInAll = 0;
        double recordedInAll = 0;
        for (auto it = moved.cbegin(); it != moved.cend(); ++it) {
            qInfo().noquote() << QStringLiteral("card operation %1 moved %2 on the card terminal; the ERP recorded %3")
                                     .arg(it.key())
                                     .arg(it.value(), 0, 'f', 2)
                                     .arg(recorded.value(it.key()), 0, 'f', 2);
            movedInAll += it.value();
            recordedInAll += recorded.value(it.key());
            if (recorded.contains(it.key()))
                QVERIFY2(qFuzzyCompare(1.0 + recorded.value(it.key()), 1.0 + it.value()),
                         qPrintable(QStringLiteral("%1 moved %2 on the card terminal, the ERP recorded %3")
                                        .arg(it.key())
                                        .arg(it.value())
                                        .arg(recorded.value(it.key()))));
        }
        QCOMPARE(qRound64(movedInAll * 100), qRound64(recordedInAll * 100));
    }
};

QTEST_MAIN(TestMoneyPagesAfterKill)
#include "tst_money_pages_after_kill.moc"
