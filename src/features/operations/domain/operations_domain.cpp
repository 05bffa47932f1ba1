/*
 * Implements the helpers behind the operations' values and exceptions: joining a customer's name,
 * adding values, the shared empty lookup page and the texts of the enums. The text of an online
 * failure also goes into its exception's message, so changing it changes what that exception
 * reports.
 */
#include "features/operations/domain/invoice_lookup.h"
#include "features/operations/domain/operations_exceptions.h"
#include "features/operations/domain/rfid_tag.h"

#include <QStringList>

namespace valtora {

QString name(const std::optional<QString>& first, const std::optional<QString>& second)
{
    // Joining a list leaves no stray blank when a part is missing: " Ann " with an absent surname
    // gives "Ann".
    QStringList parts;
    for (const auto& part : {first, second}) {
        if (!part) continue;
        const QString trimmed = part->trimmed();
        if (!trimmed.isEmpty()) parts.append(trimmed);
    }
    return parts.join(QLatin1Char(' '));
}

double sum(const QList<double>& values)
{
    double total = 0.0;
    for (const double value : values)
        total += value;
    return total;
}

const InvoiceLookupResult& InvoiceLookupResult::empty()
{
    // One static object, so the returned reference stays valid after the call; callers that return
    // a result by value copy it.
    static const InvoiceLookupResult none;
    return none;
}

QString toText(RfidTagAction action)
{
    switch (action) {
    case RfidTagAction::rehab:
        return QStringLiteral("RfidTagAction.rehab");
    case RfidTagAction::disable:
        return QStringLiteral("RfidTagAction.disable");
    }
    // Reached only by a value outside the enumerators. Without a default case, compilers can warn
    // when a new one is not handled.
    return {};
}

QString toText(RfidMutationOutcome outcome)
{
    switch (outcome) {
    case RfidMutationOutcome::rehabbed:
        return QStringLiteral("RfidMutationOutcome.rehabbed");
    case RfidMutationOutcome::alreadyActive:
        return QStringLiteral("RfidMutationOutcome.alreadyActive");
    case RfidMutationOutcome::disabled:
        return QStringLiteral("RfidMutationOutcome.disabled");
    case RfidMutationOutcome::alreadyDisabled:
        return QStringLiteral("RfidMutationOutcome.alreadyDisabled");
    }
    return {};
}

QString toText(OnlineRfidRehabFailure failure)
{
    switch (failure) {
    case OnlineRfidRehabFailure::unavailable:
        return QStringLiteral("OnlineRfidRehabFailure.unavailable");
    case OnlineRfidRehabFailure::rejected:
        return QStringLiteral("OnlineRfidRehabFailure.rejected");
    case OnlineRfidRehabFailure::invalidResponse:
        return QStringLiteral("OnlineRfidRehabFailure.invalidResponse");
    }
    return {};
}

OnlineRfidRehabException::OnlineRfidRehabException(OnlineRfidRehabFailure failure)
    : std::runtime_error("OnlineRfidRehabException(" + toText(failure).toStdString() + ")"), failure_(failure)
{
}

// The base class is initialised first, so the message is built from `cause` before the member
// moves it away.
RfidRehabRefreshException::RfidRehabRefreshException(RfidMutationResult result, std::string cause, Retry retry)
    : std::runtime_error("RfidRehabRefreshException(" + cause + ")"), result_(std::move(result)),
      cause_(std::move(cause)), retry_(std::move(retry))
{
}

} // namespace valtora
