#pragma once

// The transfer screen's words for what a step came to, in the application's language. Texts from
// the ERP inside them are kept as received; the screen shows them as plain text.

#include "features/ibt/application/local_ibt_state.h"

#include <QString>

namespace valtora {

QString ibtFailureText(const LocalIbtFailure& failure);
QString ibtCompletionText(const LocalIbtCompletion& completion);

} // namespace valtora
