#pragma once

// The application's entry steps, between main's QApplication and the first window.

#include <QCoro/QCoroTask>
#include <QWidget>

#include <functional>
#include <memory>

namespace valtora {

using RootViewBuilder = std::function<QCoro::Task<std::unique_ptr<QWidget>>()>;

// Runs the start-up steps in order and answers the root view, shown:
// 1. the UI toolkit must be up: a QApplication exists (main makes it, with the application's
//    identity, before any platform service, asset or folder is looked up);
// 2. installs the framework error hook (installFrameworkErrorHook);
// 3. installs AppStateObserver as the one global observer of state holders;
// 4. awaits the builder and shows the view it answers, fitted to its screen.
// Throws std::logic_error without a QApplication and passes on a failure of the builder.
QCoro::Task<std::unique_ptr<QWidget>> bootstrap(RootViewBuilder buildRootView);

// Shrinks a window that would not fit its screen's available area to that area (a 1280 x 800 window
// on an 800 x 600 screen opened with its edges and buttons out of reach); one that fits is left as
// it is.
void fitToScreen(QWidget& window);

// The builder main hands to bootstrap: the root view SqlitePosApp with the terminal's own
// environment.
QCoro::Task<std::unique_ptr<QWidget>> buildSqlitePosApp();

} // namespace valtora
