#include "features/sales/application/local_sales_draft_queue.h"

#include <QCoro/QCoroSignal>

#include <exception>

namespace valtora {

LocalSalesDraftQueue::LocalSalesDraftQueue(QObject* parent) : QObject(parent) {}

LocalSalesDraftQueue::~LocalSalesDraftQueue() = default;

void LocalSalesDraftQueue::enqueue(Operation operation)
{
    pending_.push_back(std::move(operation));
    if (running_) return;
    running_ = true;
    run(this); // runs until the queue is empty; the frame frees itself when it ends
}

QCoro::Task<> LocalSalesDraftQueue::run(LocalSalesDraftQueue* self)
{
    // The owner drains the queue before it goes (close), so `self` outlives this loop.
    while (!self->pending_.empty()) {
        Operation operation = std::move(self->pending_.front());
        self->pending_.pop_front();
        QString error;
        bool ok = true;
        try {
            co_await operation();
        } catch (const std::exception& e) {
            ok = false;
            error = QString::fromUtf8(e.what());
        } catch (...) {
            ok = false;
            error = QStringLiteral("unknown error");
        }
        if (!ok) emit self->failed(error);
    }
    self->running_ = false;
    emit self->drained();
}

QCoro::Task<> LocalSalesDraftQueue::drain()
{
    if (!running_) co_return;
    co_await qCoro(this, &LocalSalesDraftQueue::drained);
}

} // namespace valtora
