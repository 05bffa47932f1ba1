// The card terminal's address as the ERP's device row holds it: a host alone is reached on the
// terminal's own port; "host:port" names the port, as a stand-in on a port the system assigned
// does; a port that cannot be one fails before anything connects.

#include "card_terminal_sim.h"
#include "support/await.h"

#include "money/data/card_terminal/kavo_card_payment_terminal.h"
#include "money/domain/card_terminal_exception.h"

#include <QTcpServer>
#include <QtTest>

#include <chrono>
#include <memory>

using namespace valtora;
using namespace std::chrono_literals;

namespace {

// A port on which nothing listens: taken from the system, then released.
quint16 closedPort()
{
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0)) return 1;
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

QString outcomeOf(QCoro::Task<CardPaymentEvidence> task)
{
    try {
        const CardPaymentEvidence evidence = test::await(std::move(task));
        return evidence.approved() ? QStringLiteral("approved") : QStringLiteral("declined");
    } catch (const CardTerminalException&) {
        return QStringLiteral("failed");
    }
}

} // namespace

class TestCardTerminalAddress : public QObject {
    Q_OBJECT

    std::unique_ptr<CardTerminalSim> sim_;

private slots:
    void init()
    {
        sim_ = std::make_unique<CardTerminalSim>();
        QVERIFY(sim_->listen(0));
    }

    void cleanup() { sim_.reset(); }

    // `address` with "PORT" standing for the stand-in's port; `terminalPort` "sim" for the same, or
    // "closed" for a port on which nothing listens.
    void theAddressNamesThePort_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("terminalPort");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<int>("requests");
        QTest::newRow("a host alone, on the terminal's port") << "127.0.0.1"
                                                              << "sim"
                                                              << "approved" << 1;
        QTest::newRow("a host and the stand-in's port") << "127.0.0.1:PORT"
                                                        << "closed"
                                                        << "approved" << 1;
        QTest::newRow("blanks around host and port") << "  127.0.0.1:PORT "
                                                     << "closed"
                                                     << "approved" << 1;
        QTest::newRow("port zero") << "127.0.0.1:0"
                                   << "sim"
                                   << "failed" << 0;
        QTest::newRow("a port out of range") << "127.0.0.1:70000"
                                             << "sim"
                                             << "failed" << 0;
        QTest::newRow("a port that is no number") << "127.0.0.1:card"
                                                  << "sim"
                                                  << "failed" << 0;
        QTest::newRow("a port without a host") << ":PORT"
                                               << "sim"
                                               << "failed" << 0;
    }

    void theAddressNamesThePort()
    {
        QFETCH(QString, address);
        QFETCH(QString, terminalPort);
        QFETCH(QString, outcome);
        QFETCH(int, requests);
        const quint16 port = terminalPort == QLatin1String("sim") ? sim_->port() : closedPort();
        const KavoCardPaymentTerminal terminal(port, 30s, 30s);
        const QString host = QString(address).replace(QStringLiteral("PORT"), QString::number(sim_->port()));
        QCOMPARE(outcomeOf(terminal.purchase(*Decimal::parse("12.50"), host, QStringLiteral("SALE1P0"))), outcome);
        QCOMPARE(sim_->requests().size(), requests);
    }
};

QTEST_GUILESS_MAIN(TestCardTerminalAddress)
#include "tst_card_terminal_address.moc"
