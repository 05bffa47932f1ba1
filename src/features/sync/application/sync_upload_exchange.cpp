#include "features/sync/application/sync_upload_exchange.h"

#include "features/sync/domain/sync_errors.h"

#include <QCoro/QCoroSignal>
#include <QMetaObject>
#include <QObject>
#include <QScopeGuard>

#include <algorithm>
#include <functional>
#include <set>
#include <utility>

namespace valtora {

namespace {

const std::string incompleteAcknowledgement = "The synchronization API returned an incomplete batch acknowledgement.";

using Answer = QCoro::Task<std::vector<SyncAcknowledgement>>;

// The answer to the request `send` makes. The request is made inside this task, before its first
// await (so while everything `send` refers to is alive): a request that cannot even be made ends
// in a failed answer, as one the ERP refused does.
Answer requested(std::function<Answer()> send)
{
    co_return co_await send();
}

// Fires the signal once the answer is in, whatever it is.
template <typename Signal>
QCoro::Task<std::vector<SyncAcknowledgement>> watchAnswer(QCoro::Task<std::vector<SyncAcknowledgement>> answer,
                                                          std::shared_ptr<Signal> written)
{
    // An answer that comes before the request was seen written (a failure, a test transport) lets
    // a loop waiting for the request go on all the same.
    const auto answered = qScopeGuard([written] { written->fire(); });
    co_return co_await std::move(answer);
}

} // namespace

void checkBatchAcknowledgements(const std::vector<SyncQueueItem>& batch,
                                const std::vector<SyncAcknowledgement>& acknowledgements)
{
    if (acknowledgements.size() != batch.size()) throw SyncStateError(incompleteAcknowledgement);
    std::set<std::string> expected;
    for (const auto& item : batch)
        expected.insert(item.idempotencyKey);
    std::set<std::string> seen;
    for (const auto& acknowledgement : acknowledgements) {
        if (!expected.contains(acknowledgement.idempotencyKey)) throw SyncStateError(incompleteAcknowledgement);
        if (!seen.insert(acknowledgement.idempotencyKey).second) throw SyncStateError(incompleteAcknowledgement);
    }
}

bool SyncBatchAcknowledged::allSynced() const
{
    return std::all_of(acknowledgements.begin(), acknowledgements.end(),
                       [](const SyncAcknowledgement& a) { return a.status == SyncAcknowledgementStatus::synced; });
}

// Goes off once, queued, so that the waiting loop resumes from the event loop.
class SyncUploadExchange::WrittenSignal final : public QObject {
    Q_OBJECT

public:
    bool hasFired() const noexcept { return fired_; }

    void fire()
    {
        if (fired_) return;
        fired_ = true;
        QMetaObject::invokeMethod(this, &WrittenSignal::fired, Qt::QueuedConnection);
    }

signals:
    void fired();

private:
    bool fired_ = false;
};

SyncUploadExchange::SyncUploadExchange(const SyncUploadTransport& transport, const SyncDeviceIdentity& identity,
                                       std::vector<SyncQueueItem> items, std::optional<SyncPreparedBody> prepared)
    : items_(std::move(items)), written_(std::make_shared<WrittenSignal>())
{
    auto onWritten = [signal = std::weak_ptr<WrittenSignal>(written_)] {
        if (const auto alive = signal.lock()) alive->fire();
    };
    if (prepared) {
        for (std::size_t i = 0; i < items_.size() && i < prepared->itemTexts.size(); ++i)
            sentTexts_.emplace(items_[i].idempotencyKey, std::move(prepared->itemTexts[i]));
        answer_ = requested([&transport, body = std::move(prepared->body), onWritten]() mutable {
            return transport.uploadPrepared(std::move(body), std::move(onWritten));
        });
    } else {
        answer_ = requested([&transport, &identity, &items = items_, onWritten]() mutable {
            return transport.upload(identity, items, std::move(onWritten));
        });
    }
    // Started now, like the request: the answer is watched whether or not the run awaits it yet.
    answer_ = watchAnswer(std::move(answer_), written_);
}

SyncUploadExchange::SyncUploadExchange(SyncUploadExchange&&) noexcept = default;
SyncUploadExchange& SyncUploadExchange::operator=(SyncUploadExchange&&) noexcept = default;
SyncUploadExchange::~SyncUploadExchange() = default;

QCoro::Task<> SyncUploadExchange::written()
{
    const auto signal = written_;
    if (!signal->hasFired()) co_await qCoro(signal.get(), &WrittenSignal::fired);
}

QCoro::Task<SyncExchangeOutcome> SyncUploadExchange::outcome()
{
    std::optional<SyncStepFailure> failure;
    std::vector<SyncAcknowledgement> acknowledgements;
    try {
        acknowledgements = co_await std::move(answer_);
        checkBatchAcknowledgements(items_, acknowledgements);
    } catch (...) {
        failure = SyncStepFailure::current();
    }
    if (failure) co_return std::move(*failure);
    co_return SyncBatchAcknowledged{std::move(acknowledgements)};
}

} // namespace valtora

#include "sync_upload_exchange.moc"
