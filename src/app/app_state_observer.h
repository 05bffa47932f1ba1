#pragma once

// The one application-wide observer of state holders. A state holder (a controller that owns one
// state value and replaces it whole on every step) reports each replacement and each error it
// meets through reportStateChange and reportStateError; the installed observer writes them to the
// developer log. bootstrap installs it before the root view exists, so every holder is covered.

#include <QString>

#include <exception>
#include <memory>
#include <typeinfo>

namespace valtora {

class AppStateObserver {
public:
    AppStateObserver() = default;
    virtual ~AppStateObserver() = default;
    AppStateObserver(const AppStateObserver&) = delete;
    AppStateObserver& operator=(const AppStateObserver&) = delete;

    // Logs "onChange(<holder>, <previous state> -> <next state>)", each a type name.
    virtual void onChange(const QString& holderType, const QString& previousStateType, const QString& nextStateType);
    // Logs "onError(<holder>, <error>)", each a type name, followed by the stack trace.
    virtual void onError(const QString& holderType, const QString& errorType, const QString& stackTrace);

    // The texts logged, without the stack trace.
    static QString changeText(const QString& holderType, const QString& previousStateType,
                              const QString& nextStateType);
    static QString errorText(const QString& holderType, const QString& errorType);

    // Makes `observer` the global one (none: reports go nowhere) and answers the one it replaces.
    static std::shared_ptr<AppStateObserver> install(std::shared_ptr<AppStateObserver> observer);
    static std::shared_ptr<AppStateObserver> installed();
};

// The name a type is logged under: the demangled dynamic type without its namespaces
// ("valtora::LocalAccessController" is "LocalAccessController").
QString stateTypeName(const std::type_info& type);

namespace detail {
void reportStateChange(const std::type_info& holder, const std::type_info& previous, const std::type_info& next);
void reportStateError(const std::type_info& holder, const std::type_info& error);
} // namespace detail

// What a state holder calls after replacing its state. The types are read from the objects, so a
// state that is one of several classes is logged under the class it is.
template <typename Holder, typename Previous, typename Next>
void reportStateChange(const Holder& holder, const Previous& previous, const Next& next)
{
    detail::reportStateChange(typeid(holder), typeid(previous), typeid(next));
}

// What a state holder calls when it meets an error it handles itself (it still shows it as state).
// The stack trace logged is the reporting call's: C++ errors carry none of their own.
template <typename Holder> void reportStateError(const Holder& holder, const std::exception& error)
{
    detail::reportStateError(typeid(holder), typeid(error));
}

// The same for an error caught as an exception_ptr (catch (...)); an error that is not a
// std::exception is logged as "unknown".
template <typename Holder> void reportStateError(const Holder& holder, const std::exception_ptr& error)
{
    try {
        if (error) std::rethrow_exception(error);
    } catch (const std::exception& e) {
        detail::reportStateError(typeid(holder), typeid(e));
        return;
    } catch (...) {
    }
    detail::reportStateError(typeid(holder), typeid(void));
}

} // namespace valtora
