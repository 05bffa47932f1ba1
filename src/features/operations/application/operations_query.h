#pragma once

// One question a back-office screen asks a port and what came of it: the question last asked,
// whether it is still out, and its answer or the failure it ended in. The screen renders the
// state and sends what the user asked for; a question it refuses itself (a blank value) ends in a
// failure of the same kind without reaching the port.

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>

#include <exception>
#include <functional>
#include <optional>
#include <utility>
#include <variant>

namespace valtora {

template <typename Request, typename Result, typename Failure> struct OperationsQueryState {
    // The question last sent to the port.
    std::optional<Request> request;
    bool loading = false;
    std::optional<Result> result;
    std::optional<Failure> failure;

    friend bool operator==(const OperationsQueryState&, const OperationsQueryState&) = default;
};

// What a refused question leaves of the last answer.
enum class LastAnswer { dropped, kept };

// The signal of every query (a template cannot declare one): the state was replaced whole, and
// state() holds the new one.
class OperationsQuerySignal : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

signals:
    void stateChanged();
};

// The state holder of a screen that asks one question at a time. It never throws: what the port
// throws becomes the state's failure through `failureOf`. An answer that arrives after the holder
// is gone changes nothing.
template <typename Request, typename Result, typename Failure> class OperationsQuery : public OperationsQuerySignal {
public:
    using State = OperationsQueryState<Request, Result, Failure>;
    // Asks the port; it may throw.
    using Ask = std::function<QCoro::Task<Result>(Request)>;
    // The failure the caught exception stands for.
    using FailureOf = std::function<Failure(const std::exception_ptr&)>;

    OperationsQuery(Ask ask, FailureOf failureOf, QObject* parent = nullptr)
        : OperationsQuerySignal(parent), ask_(std::move(ask)), failureOf_(std::move(failureOf))
    {
    }

    const State& state() const { return state_; }

    // Sends `request` in place of the last answer or failure; nothing while a question is out.
    void ask(Request request)
    {
        if (state_.loading) return;
        State next;
        next.request = request;
        next.loading = true;
        publish(std::move(next));
        QPointer<OperationsQuery> self(this);
        QCoro::connect(answer(ask_, failureOf_, std::move(request)), this, [self](Outcome outcome) {
            if (!self) return;
            State done = self->state_;
            done.loading = false;
            if (auto* result = std::get_if<Result>(&outcome))
                done.result = std::move(*result);
            else
                done.failure = std::get<Failure>(std::move(outcome));
            self->publish(std::move(done));
        });
    }

    // A question refused before it reached the port: the failure, with the last answer dropped or
    // kept beside it. Nothing while a question is out.
    void refuse(Failure failure, LastAnswer lastAnswer)
    {
        if (state_.loading) return;
        State next = state_;
        next.failure = std::move(failure);
        if (lastAnswer == LastAnswer::dropped) next.result.reset();
        publish(std::move(next));
    }

    // Back to no answer and no failure: what the next question asks has changed. Nothing while a
    // question is out.
    void clear()
    {
        if (state_.loading) return;
        State next = state_;
        next.result.reset();
        next.failure.reset();
        publish(std::move(next));
    }

    // Drops the last answer (what it answered has changed), keeping any failure. Nothing while a
    // question is out.
    void dropResult()
    {
        if (state_.loading) return;
        State next = state_;
        next.result.reset();
        publish(std::move(next));
    }

private:
    using Outcome = std::variant<Result, Failure>;

    // Takes what it uses by value: it may finish after the holder is gone.
    static QCoro::Task<Outcome> answer(Ask ask, FailureOf failureOf, Request request)
    {
        try {
            co_return Outcome(std::in_place_index<0>, co_await ask(std::move(request)));
        } catch (const std::exception&) {
            co_return Outcome(std::in_place_index<1>, failureOf(std::current_exception()));
        }
    }

    void publish(State next)
    {
        if (next == state_) return;
        state_ = std::move(next);
        emit stateChanged();
    }

    Ask ask_;
    FailureOf failureOf_;
    State state_;
};

} // namespace valtora
