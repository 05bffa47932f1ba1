#include "features/transactions/domain/layby_failures.h"

namespace valtora {

LaybyRejectedException::LaybyRejectedException(QString message, std::optional<int> statusCode)
    : std::runtime_error(message.toStdString()), message_(std::move(message)), statusCode_(statusCode)
{
}

LaybyOutcomeUnknownException::LaybyOutcomeUnknownException()
    : std::runtime_error("The outcome of the lay-by request is unknown.")
{
}

LaybyRequiresOnlineException::LaybyRequiresOnlineException()
    : std::runtime_error("The ERP is not online for lay-by operations.")
{
}

InvalidLaybyException::InvalidLaybyException() : LocalTransactionException("The lay-by is not eligible.") {}

LaybyFormatException::LaybyFormatException(const QString& message) : std::runtime_error(message.toStdString()) {}

} // namespace valtora
