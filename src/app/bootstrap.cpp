#include "app/bootstrap.h"

#include "app/app_state_observer.h"
#include "app/framework_error_hook.h"
#include "app/sqlite_pos_app.h"
#include "ui/widgets/fit_into_room.h"

#include <QApplication>
#include <QScreen>

#include <stdexcept>

namespace valtora {

QCoro::Task<std::unique_ptr<QWidget>> bootstrap(RootViewBuilder buildRootView)
{
    // Widgets need the application object main made; a core application cannot show them.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        throw std::logic_error("bootstrap needs the QApplication made by main.");
    }
    // From here on, what goes wrong inside the UI framework reaches the developer log.
    installFrameworkErrorHook();
    // Every state holder made below reports its changes to this one observer.
    AppStateObserver::install(std::make_shared<AppStateObserver>());
    // The root view (the start-up gate) is shown only once it exists.
    std::unique_ptr<QWidget> root = co_await buildRootView();
    if (!root) throw std::logic_error("The root view builder answered no view.");
    fitToScreen(*root);
    root->show();
    co_return root;
}

void fitToScreen(QWidget& window)
{
    const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    fitIntoRoom(window, screen->availableGeometry().size());
}

QCoro::Task<std::unique_ptr<QWidget>> buildSqlitePosApp()
{
    co_return std::make_unique<SqlitePosApp>();
}

} // namespace valtora
