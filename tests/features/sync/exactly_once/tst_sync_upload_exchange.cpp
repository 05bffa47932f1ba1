// One batch's exchange with the upload endpoint when the request cannot even be made (its body
// fails to build) or its answer fails: the exchange ends in a failure value with the error's text,
// raising it gives the error as it was thrown, and a loop waiting for the request to be written
// goes on all the same.

#include "features/sync/application/sync_upload_exchange.h"
#include "features/sync/domain/sync_errors.h"
#include "support/await.h"

#include <QtTest>

#include <stdexcept>

using namespace valtora;

namespace {

enum class Fault { uploadThrows, preparedThrows, answerFails };

QCoro::Task<std::vector<SyncAcknowledgement>> failingAnswer()
{
    throw SyncStateError("The ERP refused the batch.");
    co_return {};
}

// A transport that fails the way it is told to.
class FaultyTransport final : public SyncUploadTransport {
public:
    explicit FaultyTransport(Fault fault) : fault_(fault) {}

    QCoro::Task<std::vector<SyncAcknowledgement>> upload(const SyncDeviceIdentity&, const std::vector<SyncQueueItem>&,
                                                         std::function<void()>) const override
    {
        if (fault_ == Fault::uploadThrows) throw SyncStateError("The batch's body could not be made.");
        return failingAnswer();
    }

    QByteArray uploadRequestBody(const SyncDeviceIdentity&, const std::vector<std::string>&) const override
    {
        return {};
    }

    QCoro::Task<std::vector<SyncAcknowledgement>> uploadPrepared(QByteArray, std::function<void()>) const override
    {
        if (fault_ == Fault::preparedThrows) throw SyncStateError("The prepared request could not be sent.");
        return failingAnswer();
    }

private:
    Fault fault_;
};

} // namespace

Q_DECLARE_METATYPE(Fault)

class TstSyncUploadExchange : public QObject {
    Q_OBJECT

private slots:
    void aRequestThatFailsEndsInAFailureValue_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<bool>("prepared");
        QTest::addColumn<QString>("text");
        QTest::newRow("body not made") << Fault::uploadThrows << false
                                       << QStringLiteral("The batch's body could not be made.");
        QTest::newRow("prepared request not sent")
            << Fault::preparedThrows << true << QStringLiteral("The prepared request could not be sent.");
        QTest::newRow("answer failed") << Fault::answerFails << false << QStringLiteral("The ERP refused the batch.");
    }

    void aRequestThatFailsEndsInAFailureValue()
    {
        QFETCH(Fault, fault);
        QFETCH(bool, prepared);
        QFETCH(QString, text);
        const FaultyTransport transport(fault);
        SyncQueueItem item;
        item.id = 1;
        item.idempotencyKey = "sale-1";
        std::optional<SyncPreparedBody> body;
        if (prepared) body = SyncPreparedBody{QByteArray("{}"), {"{}"}};

        SyncUploadExchange exchange(transport, SyncDeviceIdentity{"dev-1", 20, 10}, {item}, std::move(body));
        // Nothing was written, yet a loop waiting for the request is not left hanging.
        test::await(exchange.written());
        const SyncExchangeOutcome outcome = test::await(exchange.outcome());

        const auto* failure = std::get_if<SyncStepFailure>(&outcome);
        QVERIFY2(failure != nullptr, "a failed request was taken for an answer");
        QCOMPARE(QString::fromStdString(failure->text), text);
        QVERIFY_THROWS_EXCEPTION(SyncStateError, failure->raise());
    }
};

QTEST_GUILESS_MAIN(TstSyncUploadExchange)
#include "tst_sync_upload_exchange.moc"
