#pragma once

#include <QString>

namespace valtora {

// The hook through which errors of the UI framework reach the developer log. Qt reports what goes
// wrong inside it (a painter on a device it cannot paint, a layout fault, a failed platform call)
// as warning or critical messages; the hook writes each one to the log as "Framework error: "
// followed by Qt's description and the stack trace of the place that reported it. The application
// goes on running and nothing is shown to the user. The terminal's own categories ("valtora_pos"
// and below) and every debug or info message pass unchanged, and fatal messages are left to Qt.
//
// Installed once by bootstrap; installing again does nothing. The log it writes to is the message
// handler that was in place before (Qt's own output unless a test installed another).
void installFrameworkErrorHook();

// Whether a logging category belongs to the framework rather than to the terminal.
bool isFrameworkCategory(const char* category);

// The text the hook logs for one framework message.
QString frameworkErrorLogText(const QString& description, const QString& stackTrace);

} // namespace valtora
