#pragma once

// How the sale asks for a supervisor's code.

#include "ui/dialogs/supervisor_code_dialog.h"

namespace valtora {

// The code for a guarded action of the sale, asked with `prompt`. The dialog checks nothing: an
// empty code is handed on too, and the sale controller refuses it.
inline SupervisorCodeRequest saleAuthorisationRequest(const QString& prompt)
{
    SupervisorCodeRequest request;
    request.prompt = prompt;
    request.acceptsEmptyCode = true;
    request.keys.dialog = QStringLiteral("authorisation_dialog");
    request.keys.prompt = QStringLiteral("authorisation_prompt");
    request.keys.field = QStringLiteral("authorisation_code_input");
    request.keys.cancel = QStringLiteral("authorisation_cancel");
    request.keys.confirm = QStringLiteral("authorisation_confirm");
    return request;
}

} // namespace valtora
