// How the shift gateway tells an ERP it could not reach from one that refused: the failure kinds of
// the shared client, given by a client that fails as scripted.

#include "core/api/api_error.h"
#include "features/shift/data/online/http_online_shift_gateway.h"
#include "features/shift/domain/local_shift_exceptions.h"
#include "support/await.h"

#include <QtTest>

#include <functional>

using namespace valtora;
using valtora::test::await;

namespace {

// Stands in for the shared client, and no call to it ends in a response: a test either sets a
// function that builds the failure from the request sent, or leaves it empty and gets a plain
// std::runtime_error.
class FailingClient final : public HttpClient {
public:
    std::function<HttpFailure(const HttpRequest&)> failure;
    QCoro::Task<HttpResponse> send(HttpRequest request) override
    {
        if (failure) throw failure(request);
        throw std::runtime_error("The local store is gone.");
        // Not reached, but the co_return makes this function a coroutine. Without it the throws
        // above would leave the call itself instead of arriving when the task is awaited.
        co_return HttpResponse{};
    }
    void close() override {}
};

LocalShift shift()
{
    return LocalShift{.id = 1, .shiftNo = QStringLiteral("SFTJHB2Z-000041"), .startTime = QDateTime::currentDateTime()};
}

} // namespace

// The data table stores its columns through Qt's meta-type system; the macro has to stand outside
// any namespace.
Q_DECLARE_METATYPE(valtora::HttpFailureKind)

class TestHttpOnlineShiftGateway : public QObject {
    Q_OBJECT

private slots:
    void classifiesFailures_data()
    {
        QTest::addColumn<HttpFailureKind>("kind");
        QTest::addColumn<int>("status"); // 0: no response
        // True attaches an error holding a 409 to the failure while the response stays empty, so
        // the status can be learned from that error alone.
        QTest::addColumn<bool>("normalisedStatus");
        QTest::addColumn<bool>("unreachable");
        QTest::newRow("connection error") << HttpFailureKind::connectionError << 0 << false << true;
        QTest::newRow("connect time-out") << HttpFailureKind::connectionTimeout << 0 << false << true;
        QTest::newRow("send time-out") << HttpFailureKind::sendTimeout << 0 << false << true;
        QTest::newRow("receive time-out") << HttpFailureKind::receiveTimeout << 0 << false << true;
        // The unknown kind does not settle the matter by itself: with neither status nor response
        // it counts as unreachable, while a 409 in the error or a 502 response shows that
        // something answered.
        QTest::newRow("unknown, nothing known") << HttpFailureKind::unknown << 0 << false << true;
        QTest::newRow("unknown with a status") << HttpFailureKind::unknown << 0 << true << false;
        QTest::newRow("unknown with a response") << HttpFailureKind::unknown << 502 << false << false;
        QTest::newRow("error status") << HttpFailureKind::badResponse << 409 << false << false;
        // No response here either, yet this row and the next expect a refusal, so a missing
        // response is not enough to count as unreachable.
        QTest::newRow("cancelled") << HttpFailureKind::cancelled << 0 << false << false;
        QTest::newRow("bad certificate") << HttpFailureKind::badCertificate << 0 << false << false;
    }

    void classifiesFailures()
    {
        QFETCH(HttpFailureKind, kind);
        QFETCH(int, status);
        QFETCH(bool, normalisedStatus);
        QFETCH(bool, unreachable);
        FailingClient client;
        client.failure = [=](const HttpRequest& request) {
            std::optional<HttpResponse> response;
            // Status 0 leaves the optional empty; 502 gives a response with that code and no body.
            if (status) response = HttpResponse{.statusCode = status, .headers = {}, .rawBody = {}, .data = {}};
            HttpFailure failure(kind, request, response);
            if (normalisedStatus) {
                return failure.withError(NormalizedApiException(ApiError(QStringLiteral("CONFLICT"), QStringLiteral("x"),
                                                                         409, Recoverability::permanent)));
            }
            return failure;
        };
        HttpOnlineShiftGateway gateway(client);
        if (unreachable) {
            // Unreachable is reported as an empty result, not as an exception.
            QVERIFY(!await(gateway.closeShift({}, shift())));
        } else {
            QVERIFY_THROWS_EXCEPTION(OnlineShiftCloseException, await(gateway.closeShift({}, shift())));
        }
        // The slip only ever says unavailable for an HTTP failure.
        QVERIFY(!await(gateway.loadCloseSlip(QStringLiteral("SFTJHB2Z-000041"))));
    }

    void otherFailuresArePassedOn()
    {
        // With no failure function set, the client throws its std::runtime_error, which both
        // gateway calls must let through.
        FailingClient client;
        HttpOnlineShiftGateway gateway(client);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, await(gateway.closeShift({}, shift())));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, await(gateway.loadCloseSlip(QStringLiteral("SFTJHB2Z-000041"))));
    }
};

QTEST_GUILESS_MAIN(TestHttpOnlineShiftGateway)
#include "tst_http_online_shift_gateway.moc"
