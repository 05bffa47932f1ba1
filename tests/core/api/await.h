#pragma once

// Blocking waits for tests. QCoro::waitFor never returns when the awaited task throws (its helper
// coroutine swallows the exception and never quits the loop); await() settles the task first and
// rethrows its failure here.

#include <QCoro/QCoroTask>

#include <exception>
#include <optional>
#include <type_traits>

namespace valtora::test {

template <typename T> struct Settled {
    std::optional<T> value;
    std::exception_ptr error;
};

template <> struct Settled<void> {
    std::exception_ptr error;
};

template <typename T> QCoro::Task<Settled<T>> settle(QCoro::Task<T> task)
{
    Settled<T> settled;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
        } else {
            settled.value.emplace(co_await task);
        }
    } catch (...) {
        settled.error = std::current_exception();
    }
    co_return settled;
}

template <typename T> T await(QCoro::Task<T> task)
{
    auto settled = QCoro::waitFor(settle(std::move(task)));
    if (settled.error) std::rethrow_exception(settled.error);
    if constexpr (!std::is_void_v<T>) return std::move(*settled.value);
}

} // namespace valtora::test
