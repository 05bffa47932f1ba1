#pragma once

// The actions a screen starts and does not await: a button's step, a page's first load, a dialog's
// lookup. Nothing above the screen awaits them, so a failure their own step did not turn into
// state would escape into the event loop. The guard runs such an action; a failure that comes out
// of it is logged under the screen's category, with the screen it came from, and the screen is
// given a fixed text to show in place of the action's outcome.

#include <QCoro/QCoroTask>
#include <QLoggingCategory>
#include <QString>

#include <functional>
#include <type_traits>
#include <utility>

class QObject;

namespace valtora {

// A logging category as Qt's category macros declare it (`logging::localSales`).
using LoggingCategoryFunction = const QLoggingCategory& (*)();

// What the screen does with the text of a failure its action did not expect.
using ShowActionFailure = std::function<void(const QString& text)>;

// The text a screen shows for such a failure, in the application's language.
QString unexpectedActionFailureText();

// Starts `action` on behalf of `context`. An exception that comes out of it is logged under
// `category` and, while `context` is alive, handed to `show` (when given) with
// unexpectedActionFailureText(); it never escapes. A context gone before the failure is only logged.
void runGuardedAction(QObject* context, QCoro::Task<> action, LoggingCategoryFunction category,
                      ShowActionFailure show = {});

namespace detail {
template <typename T> QCoro::Task<> withoutValue(QCoro::Task<T> action)
{
    co_await std::move(action);
}
} // namespace detail

// The same for an action that answers a value nobody reads.
template <typename T>
    requires(!std::is_void_v<T>)
void runGuardedAction(QObject* context, QCoro::Task<T> action, LoggingCategoryFunction category,
                      ShowActionFailure show = {})
{
    runGuardedAction(context, detail::withoutValue(std::move(action)), category, std::move(show));
}

} // namespace valtora
