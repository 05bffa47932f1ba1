/*
 * Keeps one process-wide observer and sends it the state changes and errors that state holders
 * report. The header's templates pass type_info objects to the detail functions, which fetch the
 * installed observer, turn the types into short names and call onChange or onError; with no
 * observer installed they do nothing. The observer pointer is shared between threads under one
 * mutex, which is released before the observer is called.
 */
#include "app/app_state_observer.h"

#include "core/support/stack_trace.h"

#include <QDebug>

#include <cxxabi.h>

#include <cstdlib>
#include <mutex>

namespace valtora {

namespace {

// A function-local static is created on first use, so it is ready even for a call made during
// static initialisation.
std::mutex& observerMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Hold observerMutex while using the returned reference.
std::shared_ptr<AppStateObserver>& globalObserver()
{
    static std::shared_ptr<AppStateObserver> observer;
    return observer;
}

// Drops every leading qualification ("a::b::" and "(anonymous namespace)::") but none inside
// template arguments.
QString withoutNamespaces(const QString& name)
{
    // "valtora::Holder<std::string>" becomes "Holder<std::string>": start moves to 9 after the
    // first "::", while the second lies at depth 1 and is ignored.
    int depth = 0;
    qsizetype start = 0;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        if (c == QLatin1Char('<') || c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char('>') || c == QLatin1Char(')'))
            --depth;
        else if (depth == 0 && c == QLatin1Char(':') && i + 1 < name.size() && name.at(i + 1) == QLatin1Char(':')) {
            start = i + 2;
            ++i;
        }
    }
    return name.mid(start);
}

} // namespace

void AppStateObserver::onChange(const QString& holderType, const QString& previousStateType,
                                const QString& nextStateType)
{
    // No logger name: the developer log's default category, at debug level (one line per change is
    // a trace for a developer, off in the terminal unless QT_LOGGING_RULES turns it on).
    qDebug().noquote() << changeText(holderType, previousStateType, nextStateType);
}

void AppStateObserver::onError(const QString& holderType, const QString& errorType, const QString& stackTrace)
{
    QString text = errorText(holderType, errorType);
    if (!stackTrace.isEmpty()) text += QLatin1Char('\n') + stackTrace;
    qInfo().noquote() << text;
}

QString AppStateObserver::changeText(const QString& holderType, const QString& previousStateType,
                                     const QString& nextStateType)
{
    return QStringLiteral("onChange(") + holderType + QStringLiteral(", ") + previousStateType +
           QStringLiteral(" -> ") + nextStateType + QLatin1Char(')');
}

QString AppStateObserver::errorText(const QString& holderType, const QString& errorType)
{
    return QStringLiteral("onError(") + holderType + QStringLiteral(", ") + errorType + QLatin1Char(')');
}

std::shared_ptr<AppStateObserver> AppStateObserver::install(std::shared_ptr<AppStateObserver> observer)
{
    const std::lock_guard lock(observerMutex());
    // After the swap the parameter holds the old observer. It is handed to the caller, so its
    // destructor doesn't run under the lock.
    std::swap(globalObserver(), observer);
    return observer;
}

std::shared_ptr<AppStateObserver> AppStateObserver::installed()
{
    const std::lock_guard lock(observerMutex());
    // Returns a copy, which keeps the observer alive during a report even if another thread
    // replaces it.
    return globalObserver();
}

QString stateTypeName(const std::type_info& type)
{
    // The header passes typeid(void) for an error without a known type.
    if (type == typeid(void)) return QStringLiteral("unknown");
    int status = 0;
    // __cxa_demangle allocates with malloc, hence free. If it fails, the mangled name is used.
    const std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
    const QString name = status == 0 && demangled ? QString::fromUtf8(demangled.get()) : QString::fromUtf8(type.name());
    return withoutNamespaces(name);
}

namespace detail {

void reportStateChange(const std::type_info& holder, const std::type_info& previous, const std::type_info& next)
{
    if (const auto observer = AppStateObserver::installed()) {
        observer->onChange(stateTypeName(holder), stateTypeName(previous), stateTypeName(next));
    }
}

void reportStateError(const std::type_info& holder, const std::type_info& error)
{
    if (const auto observer = AppStateObserver::installed()) {
        // One frame for this function and one for the template that called it.
        observer->onError(stateTypeName(holder), stateTypeName(error), captureStackTrace(2));
    }
}

} // namespace detail

} // namespace valtora
