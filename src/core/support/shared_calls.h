#pragma once

// One run per key: a call made while another with the same key is still running waits for that run
// and takes its result or its failure, instead of starting the work a second time. The money
// workflows key their calls by the command's transaction UUID, so a double click or a second
// window never sends the same money twice at once.

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace valtora {

// Announces that a shared run has ended; its result or failure is set before.
class SharedCallEnd : public QObject {
    Q_OBJECT

signals:
    void finished();
};

template <typename Result> class SharedCalls {
public:
    bool running(const QString& key) const { return calls_.contains(key); }

    QCoro::Task<Result> run(QString key, std::function<QCoro::Task<Result>()> work)
    {
        if (const std::shared_ptr<Call> running = calls_.value(key)) {
            co_await qCoro(&running->end, &SharedCallEnd::finished);
            if (running->failure) std::rethrow_exception(running->failure);
            // A copy of its own: QCoro 0.8 moves from a non-const lvalue handed to co_return, and
            // the result is shared with every call that waited.
            Result shared = *running->result;
            co_return shared;
        }

        const auto call = std::make_shared<Call>();
        calls_.insert(key, call);
        try {
            call->result = co_await work();
        } catch (...) {
            // Kept for the calls that wait, then thrown here as well.
            call->failure = std::current_exception();
        }
        calls_.remove(key);
        emit call->end.finished();
        if (call->failure) std::rethrow_exception(call->failure);
        Result result = *call->result;
        co_return result;
    }

private:
    struct Call {
        SharedCallEnd end;
        std::optional<Result> result;
        std::exception_ptr failure;
    };

    QHash<QString, std::shared_ptr<Call>> calls_;
};

} // namespace valtora
