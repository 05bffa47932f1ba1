#pragma once

#include "core/support/shared_calls.h"
#include "features/transactions/domain/return_types.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <functional>

namespace valtora {

// What a return workflow remembers per trimmed transaction UUID, in memory only, so that one return
// is posted at most once however often it is handed in: the request it came with, the stages that
// succeeded, and the call still running.
struct ReturnProgress {
    QHash<QString, QString> signatures;
    QHash<QString, ReturnCommand> numbered;
    QHash<QString, ReturnResult> provisional;
    QHash<QString, ReturnResult> posted;
    QHash<QString, ReturnResult> saved;
    QSet<QString> refreshed;
    SharedCalls<ReturnResult> inFlight;

    // Remembers the request of the UUID; a UUID handed in again with another request throws
    // InvalidReturnException ("transaction_uuid.request").
    void admit(const QString& key, const QString& signature);
    // Remembers the request of the UUID (see admit), then runs `work` for it, or joins the UUID's
    // call still running, so that a double press posts once.
    QCoro::Task<ReturnResult> admitAndRun(QString key, QString signature,
                                          std::function<QCoro::Task<ReturnResult>()> work);
    // Keeps the number a command handed in again after a restart comes with: the number reserved
    // for it then, which the ERP may already hold. False when it comes without one or a number is
    // kept already.
    bool keepHandedInNumber(const QString& key, const ReturnCommand& command);
};

} // namespace valtora
