/*
 * Builds the return exceptions and their fixed log texts. Each constructor formats its text for
 * the base class first and only then moves its arguments into the fields, so the text and the
 * getters agree. Exceptions that wrap another failure hold its ReturnFailureCause by value, and
 * some of them repeat the cause's text in their own.
 */
#include "features/transactions/domain/return_failures.h"

namespace valtora {

namespace {

std::string invalidText(const QString& field, const QString& expected, const QString& actual)
{
    // The three values go in through one arg() call, so a "%1" inside a value is not taken for a
    // placeholder. Field "total", expected "10" and actual "9" give "total: expected=10;
    // actual=9".
    return QStringLiteral("%1: expected=%2; actual=%3").arg(field, expected, actual).toStdString();
}

std::string rejectedText(const std::optional<InvalidReturnException>& invalidData, const QString& message,
                         std::optional<int> statusCode, const QString& path)
{
    const QString status = statusCode ? QString::number(*statusCode) : QString();
    // A failed check takes precedence over the message, which is then left out of the text.
    const QString detail = invalidData ? invalidData->text() : message;
    // Without a status code and path their places stay blank: a failed check on "total" reads "ERP
    // : total: expected=10; actual=9".
    return QStringLiteral("ERP %1 %2: %3").arg(status, path, detail).toStdString();
}

} // namespace

// The base class is initialised before the members, so invalidText reads the strings while they
// are still intact. Moving them any earlier would leave the text empty or incomplete.
InvalidReturnException::InvalidReturnException(QString failedField, QString expected, QString actual)
    : LocalTransactionException(invalidText(failedField, expected, actual)), failedField_(std::move(failedField)),
      expected_(std::move(expected)), actual_(std::move(actual))
{
}

QString InvalidReturnException::text() const
{
    // The text is read back from what() and not formatted again, so the two cannot drift apart.
    return QString::fromStdString(what());
}

// The message is inserted last, so percent signs in SQLite's wording are not replaced by a later
// arg(). Code 5 with message "busy" gives "SQLite 5: busy".
ReturnStorageException::ReturnStorageException(int code, QString message)
    : LocalTransactionException(QStringLiteral("SQLite %1: %2").arg(code).arg(message).toStdString()), code_(code),
      message_(std::move(message))
{
}

OnlineReturnRejectedException::OnlineReturnRejectedException(std::optional<InvalidReturnException> invalidData,
                                                             QString message, std::optional<int> statusCode,
                                                             QString path)
    : NormalReturnException(rejectedText(invalidData, message, statusCode, path)),
      invalidData_(std::move(invalidData)), message_(std::move(message)), statusCode_(statusCode),
      path_(std::move(path))
{
}

OnlineReturnRejectedException OnlineReturnRejectedException::invalid(InvalidReturnException check)
{
    // The empty message, path and status mark this as a failed data check and not an answer from
    // the ERP; readers should look at invalidData() first.
    return OnlineReturnRejectedException(std::move(check), QString(), std::nullopt, QString());
}

OnlineReturnUnavailableException::OnlineReturnUnavailableException(QString path, QString errorKind)
    : NormalReturnException(QStringLiteral("ERP unavailable: %1 (%2)").arg(path, errorKind).toStdString()),
      path_(std::move(path)), errorKind_(std::move(errorKind))
{
}

OnlineReturnOutcomeUnknownException::OnlineReturnOutcomeUnknownException(ReturnFailureCause cause,
                                                                         QString returnInvoiceNo)
    : NormalReturnException(QStringLiteral("ERP return outcome unconfirmed: %1 (%2)")
                                .arg(returnInvoiceNo, cause.text)
                                .toStdString()),
      cause_(std::move(cause)), returnInvoiceNo_(std::move(returnInvoiceNo))
{
}

// The text is only the class name. The stage, the cause and the accepted result have to be read
// through the getters, or the log line says nothing of what failed.
OnlineReturnPersistenceException::OnlineReturnPersistenceException(ReturnResult result, ReturnFailureCause cause,
                                                                   ReturnFailureStage stage)
    : NormalReturnException("OnlineReturnPersistenceException"), result_(std::move(result)), cause_(std::move(cause)),
      stage_(stage)
{
}

// As with the persistence failure, what() is only the class name, so the details reach a log only
// through the getters.
ReturnOperationException::ReturnOperationException(ReturnFailureStage stage, ReturnFailureCause cause,
                                                   std::optional<QString> returnInvoiceNo)
    : NormalReturnException("ReturnOperationException"), stage_(stage), cause_(std::move(cause)),
      returnInvoiceNo_(std::move(returnInvoiceNo))
{
}

// Without a cause the text falls back to the class name and leaves out the invoice number, which
// is still available from returnInvoiceNo().
DebtorReturnOutcomeUnknownException::DebtorReturnOutcomeUnknownException(QString returnInvoiceNo,
                                                                         ReturnFailureCause cause)
    : std::runtime_error(cause.isNone() ? std::string("DebtorReturnOutcomeUnknownException")
                                        : QStringLiteral("Debtor return outcome unconfirmed: %1 (%2)")
                                              .arg(returnInvoiceNo, cause.text)
                                              .toStdString()),
      returnInvoiceNo_(std::move(returnInvoiceNo)), cause_(std::move(cause))
{
}

} // namespace valtora
