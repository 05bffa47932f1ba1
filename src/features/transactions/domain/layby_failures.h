#pragma once

// The failures of lay-by operations. What the ERP did is told by the kind: a refusal and a want of
// an online ERP mean nothing was applied; an unknown outcome means a money request was sent and may
// have been applied. A supervisor code never enters any of them.

#include "till/local_transaction_exception.h"

#include <QString>

#include <optional>
#include <stdexcept>

namespace valtora {

// The ERP refused, or a check on the terminal refused before anything was sent (no status then).
class LaybyRejectedException final : public std::runtime_error {
public:
    explicit LaybyRejectedException(QString message, std::optional<int> statusCode = std::nullopt);

    const QString& message() const { return message_; }
    const std::optional<int>& statusCode() const { return statusCode_; }

private:
    QString message_;
    std::optional<int> statusCode_;
};

// A money request was sent and the terminal cannot tell whether the ERP applied it.
class LaybyOutcomeUnknownException final : public std::runtime_error {
public:
    LaybyOutcomeUnknownException();
};

// The ERP cannot be reached, or external synchronisation is not online; nothing was applied.
class LaybyRequiresOnlineException final : public std::runtime_error {
public:
    LaybyRequiresOnlineException();
};

// The terminal or the lay-by may not take lay-by operations.
class InvalidLaybyException final : public LocalTransactionException {
public:
    InvalidLaybyException();
};

// An ERP answer that cannot be read. Reads let it pass; money requests turn it into an unknown
// outcome.
class LaybyFormatException final : public std::runtime_error {
public:
    explicit LaybyFormatException(const QString& message);

    QString message() const { return QString::fromUtf8(what()); }
};

} // namespace valtora
