// A program that uses the HTTP client the way the till does and then ends: an answer read over a
// loopback socket, the client released after the last turn of the event loop, the application
// destroyed. It then looks at its own threads: a network thread still running past the application
// would crash the program on its way out at its next timer. Exits 0 when none is left.

#include "core/api/network_http_client.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>

#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

using namespace valtora;

namespace {

int networkThreadsRunning()
{
    int running = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile name(tasks.filePath(task + QStringLiteral("/comm")));
        if (name.open(QIODevice::ReadOnly) && name.readAll().startsWith("QNetworkAccessM")) ++running;
    }
    return running;
}

} // namespace

int main(int argc, char** argv)
{
    {
        QCoreApplication app(argc, argv);
        QTcpServer server;
        if (!server.listen(QHostAddress::LocalHost)) return 2;
        QObject::connect(&server, &QTcpServer::newConnection, &server, [&server] {
            QTcpSocket* socket = server.nextPendingConnection();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                if (!socket->readAll().contains("\r\n\r\n")) return;
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n{}");
            });
        });

        auto client = std::make_unique<NetworkHttpClient>(
            HttpClientOptions{QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort())), {}, {}});
        HttpRequest request;
        request.path = QStringLiteral("/api/ping");
        const HttpResponse response = QCoro::waitFor(client->send(request));
        if (response.statusCode != 200) return 3;
        if (networkThreadsRunning() == 0) return 4; // the client never started its network thread
        client.reset();
    }
    // A thread that has finished its work may take a moment more to leave the process's list.
    int left = networkThreadsRunning();
    for (int i = 0; i < 100 && left > 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        left = networkThreadsRunning();
    }
    std::fprintf(stderr, "network threads left after the application: %d\n", left);
    return left == 0 ? 0 : 1;
}
