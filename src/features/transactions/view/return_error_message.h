#pragma once

#include "features/transactions/domain/return_failure_value.h"
#include "features/transactions/domain/return_types.h"
#include "l10n/app_localizations.h"

#include <QString>

namespace valtora {

// The text the cashier is shown for any failure of a return, in the language of `localizations`:
// the failure caught, the original invoice number, the stage the caller was in and the command's
// transaction UUID.
QString returnErrorMessage(const AppLocalizations& localizations, const ReturnFailure& failure,
                           const QString& originalInvoiceNo, ReturnFailureStage stage,
                           const QString& transactionUuid = QString());

// What a failure inside a return came from, in the language of `localizations` (an SQLite error,
// a failed data check, the ERP's refusal, an unreachable ERP, ...); empty without a cause.
QString returnFailureDetail(const AppLocalizations& localizations, const ReturnFailureCause& cause);

} // namespace valtora
