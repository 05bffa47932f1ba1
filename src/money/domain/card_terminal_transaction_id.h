#pragma once

#include <QString>
#include <QtGlobal>

namespace valtora {

// The longest transaction id the terminal takes.
inline constexpr qsizetype maxCardTerminalTransactionIdLength = 30;

// The transaction id as the terminal accepts it: trimmed; an id longer than 30 characters keeps
// only its ASCII letters and digits, cut to the first 30 (a UUID becomes its first 30 hex digits).
// The journal keeps an operation under this form, the one the terminal knows it by.
QString cardTerminalTransactionId(const QString& id);

} // namespace valtora
