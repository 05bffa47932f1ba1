#pragma once

// The endless bar a back-office page shows under its content while one of its steps runs.

#include <QString>

class QProgressBar;

namespace valtora {

// A bar without end and without text, named by the page's control key `key`.
QProgressBar* busyBar(const QString& key);

} // namespace valtora
