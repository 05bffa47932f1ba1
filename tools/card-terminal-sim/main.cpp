// Runs the card terminal stand-in on loopback for manual testing of the point of sale:
//   card-terminal-sim [--port 45001] [--answer approve|decline|silence|hang-up]
// Every request is printed; every request gets the chosen answer.

#include "card_terminal_sim.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

using namespace valtora;

// Bad options end the program with exit code 2 and a port that cannot be opened with 1; after that
// the result is whatever the event loop returns.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("card-terminal-sim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Card payment terminal stand-in listening on 127.0.0.1."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("TCP port to listen on."),
                                        QStringLiteral("port"), QStringLiteral("45001"));
    const QCommandLineOption answerOption(QStringLiteral("answer"),
                                          QStringLiteral("How to answer: approve, decline, silence or hang-up."),
                                          QStringLiteral("answer"), QStringLiteral("approve"));
    parser.addOption(portOption);
    parser.addOption(answerOption);
    parser.process(app);

    QTextStream err(stderr);
    bool portOk = false;
    const uint port = parser.value(portOption).toUInt(&portOk);
    // The range is checked while the value is still a uint: the later cast to quint16 would turn
    // 65536 into 0 and ask for a different port. Empty, negative or non-numeric text has already
    // cleared portOk.
    if (!portOk || port > 65535) {
        err << "Invalid port: " << parser.value(portOption) << Qt::endl;
        return 2;
    }
    const QString choice = parser.value(answerOption);
    CardTerminalSimAnswer answer;
    if (choice == QLatin1String("approve")) {
        answer = CardTerminalSimAnswer::approved();
    } else if (choice == QLatin1String("decline")) {
        answer = CardTerminalSimAnswer::declined();
    } else if (choice == QLatin1String("silence")) {
        answer = CardTerminalSimAnswer::silence();
    } else if (choice == QLatin1String("hang-up")) {
        answer = CardTerminalSimAnswer::hangUp();
    } else {
        err << "Unknown answer: " << choice << Qt::endl;
        return 2;
    }

    CardTerminalSim sim;
    // Set before listening starts, so the first connection already gets the chosen answer.
    sim.setDefaultAnswer(answer);
    if (!sim.listen(static_cast<quint16>(port))) {
        err << "Cannot listen on 127.0.0.1:" << port << Qt::endl;
        return 1;
    }
    QTextStream out(stdout);
    out << "Card terminal stand-in listening on 127.0.0.1:" << sim.port() << Qt::endl;
    // The lambda holds out by reference, so the stream must stay alive while requests arrive;
    // exec() blocks inside main and sees to that. Amount and transaction id are printed where the
    // request has them, and Qt::endl flushes, so a line shows at once even when stdout is a pipe.
    QObject::connect(&sim, &CardTerminalSim::requestReceived, &sim, [&out](const CardTerminalSimRequest& request) {
        out << "#" << request.connection << ' ' << request.transactionType;
        if (!request.amount.isEmpty()) out << ' ' << request.amount;
        if (!request.transactionId.isEmpty()) out << " id=" << request.transactionId;
        out << Qt::endl;
    });
    return QCoreApplication::exec();
}
