#include "app/framework_error_hook.h"

#include "core/support/stack_trace.h"

#include <QtGlobal>

#include <atomic>
#include <cstring>

namespace valtora {

namespace {

std::atomic<QtMessageHandler> previousHandler{nullptr};

void frameworkErrorHook(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    const QtMessageHandler previous = previousHandler.load();
    const bool frameworkError =
        (type == QtWarningMsg || type == QtCriticalMsg) && isFrameworkCategory(context.category);
    // Skips this hook and Qt's own message plumbing up to the reporting call as far as they are
    // known; a frame too many is harmless, one too few hides nothing either.
    const QString text = frameworkError ? frameworkErrorLogText(message, captureStackTrace(1)) : message;
    if (previous) previous(type, context, text);
}

} // namespace

bool isFrameworkCategory(const char* category)
{
    if (category == nullptr) return true;
    constexpr const char* own = "valtora_pos";
    const std::size_t length = std::strlen(own);
    if (std::strncmp(category, own, length) != 0) return true;
    return category[length] != '\0' && category[length] != '.';
}

QString frameworkErrorLogText(const QString& description, const QString& stackTrace)
{
    QString text = QStringLiteral("Framework error: ") + description;
    if (!stackTrace.isEmpty()) text += QLatin1Char('\n') + stackTrace;
    return text;
}

void installFrameworkErrorHook()
{
    if (previousHandler.load() != nullptr) return;
    const QtMessageHandler previous = qInstallMessageHandler(frameworkErrorHook);
    if (previous == frameworkErrorHook) return;
    previousHandler.store(previous);
}

} // namespace valtora
