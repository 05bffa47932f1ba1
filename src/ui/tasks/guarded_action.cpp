#include "ui/tasks/guarded_action.h"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>

#include <cxxabi.h>

#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <typeinfo>

namespace valtora {

namespace {

// What the catch learned of the failure, for the log.
struct ActionFailure {
    QString type;
    QString text;
};

QString typeName(const std::type_info& type)
{
    int status = 0;
    const std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
    return QString::fromUtf8(status == 0 && demangled ? demangled.get() : type.name());
}

// Where the failure came from: the screen's control key, or its class when it has none.
QString whereOf(const QObject* context)
{
    if (!context) return QStringLiteral("a closed screen");
    const QString name = context->objectName();
    return name.isEmpty() ? QString::fromUtf8(context->metaObject()->className()) : name;
}

QCoro::Task<> guarded(QCoro::Task<> action, QPointer<QObject> context, QString where,
                      LoggingCategoryFunction category, ShowActionFailure show)
{
    std::optional<ActionFailure> failure;
    try {
        co_await std::move(action);
    } catch (const std::exception& error) {
        failure = ActionFailure{typeName(typeid(error)), QString::fromUtf8(error.what())};
    } catch (...) {
        failure = ActionFailure{QStringLiteral("unknown"), QStringLiteral("Unknown error.")};
    }
    if (!failure) co_return;
    qCCritical(category).noquote() << "An action of" << where << "failed." << failure->type + QStringLiteral(":")
                                   << failure->text;
    if (context && show) show(unexpectedActionFailureText());
}

} // namespace

QString unexpectedActionFailureText()
{
    return QCoreApplication::translate("GuardedAction", "Something went wrong. Try again.");
}

void runGuardedAction(QObject* context, QCoro::Task<> action, LoggingCategoryFunction category,
                      ShowActionFailure show)
{
    // The guard holds the context weakly: the action may outlive the screen that started it.
    QCoro::connect(guarded(std::move(action), QPointer<QObject>(context), whereOf(context), category, std::move(show)),
                   context, [] {});
}

} // namespace valtora
