/*
 * Ties a transaction UUID to the request it first came with and to its running call. Callers pass
 * the key already trimmed, since nothing here trims it.
 */
#include "features/transactions/application/return_progress.h"

#include "features/transactions/domain/return_failures.h"

namespace valtora {

void ReturnProgress::admit(const QString& key, const QString& signature)
{
    const auto stored = signatures.constFind(key);
    if (stored != signatures.cend() && *stored != signature) {
        throw InvalidReturnException(QStringLiteral("transaction_uuid.request"),
                                     QStringLiteral("original return selection"), QStringLiteral("changed selection"));
    }
    signatures.insert(key, signature);
}

QCoro::Task<ReturnResult> ReturnProgress::admitAndRun(QString key, QString signature,
                                                      std::function<QCoro::Task<ReturnResult>()> work)
{
    // This runs inside the coroutine, so a changed request throws out of the awaited task, before
    // any work starts.
    admit(key, signature);
    co_return co_await inFlight.run(std::move(key), std::move(work));
}

bool ReturnProgress::keepHandedInNumber(const QString& key, const ReturnCommand& command)
{
    // The first number kept for a key stays; a later one does not replace it.
    if (numbered.contains(key) || !command.returnInvoiceNo || command.returnInvoiceNo->trimmed().isEmpty())
        return false;
    numbered.insert(key, command);
    return true;
}

} // namespace valtora
