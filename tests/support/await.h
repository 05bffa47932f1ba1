#pragma once

// Runs a task to completion on a local event loop and answers its result, rethrowing its failure.
// QCoro::waitFor in 0.8 never returns when the awaited task throws, so tests use this instead.

#include <QCoro/QCoroTask>
#include <QEventLoop>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace valtora::test {

namespace detail {

template <typename T>
struct Outcome {
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
};

template <>
struct Outcome<void> {
    std::exception_ptr error;
    bool done = false;
};

template <typename T>
QCoro::Task<> drive(QCoro::Task<T> task, Outcome<T>& outcome, QEventLoop& loop)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
        } else {
            outcome.value.emplace(co_await std::move(task));
        }
    } catch (...) {
        outcome.error = std::current_exception();
    }
    outcome.done = true;
    loop.quit();
}

} // namespace detail

template <typename T>
T await(QCoro::Task<T> task)
{
    detail::Outcome<T> outcome;
    QEventLoop loop;
    auto driver = detail::drive(std::move(task), outcome, loop);
    if (!outcome.done) loop.exec();
    if (outcome.error) std::rethrow_exception(outcome.error);
    if constexpr (!std::is_void_v<T>) return std::move(*outcome.value);
}

} // namespace valtora::test
