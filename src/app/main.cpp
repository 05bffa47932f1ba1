#include "app/bootstrap.h"
#include "core/support/logging.h"

#include <QApplication>
#include <QLoggingCategory>

#include <memory>

namespace {

// Holds the root view in main's frame, which outlives the event loop.
QCoro::Task<> start(std::unique_ptr<QWidget>* root)
{
    try {
        *root = co_await valtora::bootstrap(valtora::buildSqlitePosApp);
    } catch (const std::exception& e) {
        qCCritical(valtora::logging::app) << "start-up failed:" << e.what();
        QCoreApplication::exit(1);
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Debug lines (one per state change, among others) are for a developer who asks for them with
    // QT_LOGGING_RULES, whose rules override this one.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    QApplication application(argc, argv);
    // The identity decides the per-user folders, so it is set before anything looks one up.
    QApplication::setOrganizationName(QStringLiteral("Valtora"));
    QApplication::setApplicationName(QStringLiteral("valtora_pos"));

    std::unique_ptr<QWidget> root;
    // From inside the event loop, so that a failed start can end it.
    QMetaObject::invokeMethod(
        &application, [&root] { start(&root); }, Qt::QueuedConnection);
    const int status = QApplication::exec();
    // The gate is disposed with the root view, while the application still exists.
    root.reset();
    return status;
}
