#pragma once

#include <QString>
#include <QtGlobal>

namespace valtora {

// The employee signed in on the terminal.
struct LocalEmployee {
    qint64 id = 0;     // employee.id
    QString loginName; // employee.login_name as stored
    // First, middle and surname, each trimmed, the empty ones left out, joined by one blank; the
    // stored login name when all three are empty.
    QString displayName;

    friend bool operator==(const LocalEmployee&, const LocalEmployee&) = default;
};

} // namespace valtora
