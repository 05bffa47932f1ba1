#pragma once

// What the transfer steps ask the employee, one modal dialog each. The controller asks through this
// port, so that tests answer it and the screen chooses the real dialogs.

#include "features/ibt/domain/ibt_record.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace valtora {

class IbtDialogs {
public:
    virtual ~IbtDialogs() = default;

    // A supervisor's code; none when the question was cancelled.
    virtual QCoro::Task<std::optional<QString>> authoriseSend() = 0;
    virtual QCoro::Task<std::optional<QString>> authoriseConfirmation() = 0;
    // Shows one transfer with its lines; completes once it is closed.
    virtual QCoro::Task<> showDetails(IbtRecord record) = 0;
};

} // namespace valtora
