#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <deque>
#include <functional>

namespace valtora {

// The strictly serial chain of draft saves and deletes: an operation starts only when every
// operation queued before it has finished, so writes of the same draft never overlap and reach the
// store in the order they were queued. A failing operation is reported through `failed` and the
// chain goes on with the next one.
class LocalSalesDraftQueue : public QObject {
    Q_OBJECT

public:
    // Starts one draft operation and answers its task. It must not be a capturing lambda coroutine:
    // a plain function that passes its captures by value to a coroutine, which keeps them alive.
    using Operation = std::function<QCoro::Task<>()>;

    explicit LocalSalesDraftQueue(QObject* parent = nullptr);
    ~LocalSalesDraftQueue() override;

    void enqueue(Operation operation);

    // Completes once every operation queued so far, and any queued while waiting, has finished.
    QCoro::Task<> drain();

    bool isIdle() const { return !running_; }

signals:
    // An operation failed; `error` is the failure's text.
    void failed(const QString& error);
    void drained();

private:
    static QCoro::Task<> run(LocalSalesDraftQueue* self);

    std::deque<Operation> pending_;
    bool running_ = false;
};

} // namespace valtora
