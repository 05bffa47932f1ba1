#pragma once

#include <stdexcept>
#include <string>

namespace valtora {

// The base of the failures of returns and of account and lay-by payments that the operational
// database or a local check raises. It has no text of its own.
class LocalTransactionException : public std::runtime_error {
protected:
    explicit LocalTransactionException(const std::string& text) : std::runtime_error(text) {}
};

} // namespace valtora
