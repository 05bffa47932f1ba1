#include "ui/tasks/guarded_action.h"

#include "core/support/caught_error.h"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>

#include <optional>

namespace valtora {

namespace {

// Where the failure came from: the screen's control key, or its class when it has none.
QString whereOf(const QObject* context)
{
    if (!context) return QStringLiteral("a closed screen");
    const QString name = context->objectName();
    return name.isEmpty() ? QString::fromUtf8(context->metaObject()->className()) : name;
}

QCoro::Task<> guarded(QCoro::Task<> action, QPointer<QObject> context, QString where, LoggingCategoryFunction category,
                      ShowActionFailure show)
{
    std::optional<CaughtError> failure;
    try {
        co_await std::move(action);
    } catch (...) {
        failure = CaughtError::current();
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

void runGuardedAction(QObject* context, QCoro::Task<> action, LoggingCategoryFunction category, ShowActionFailure show)
{
    // The guard holds the context weakly: the action may outlive the screen that started it.
    QCoro::connect(guarded(std::move(action), QPointer<QObject>(context), whereOf(context), category, std::move(show)),
                   context, [] {});
}

} // namespace valtora
