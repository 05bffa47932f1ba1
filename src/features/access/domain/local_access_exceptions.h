#pragma once

#include <stdexcept>

namespace valtora {

// The failures of the access repository. They carry no data: the access controller turns the kind
// into what the registration or sign-in page shows, and a login name or password never reaches one.
class LocalAccessException : public std::runtime_error {
protected:
    using std::runtime_error::runtime_error;
};

// The branch id or terminal number is not positive, or no terminal row known to the ERP exists for
// them.
class InvalidTerminalRegistrationException final : public LocalAccessException {
public:
    InvalidTerminalRegistrationException()
        : LocalAccessException("The branch id and terminal number do not name a usable terminal.")
    {
    }
};

// The branch is not an undeleted branch of the operational database (not downloaded yet).
class BranchNotAvailableException final : public LocalAccessException {
public:
    BranchNotAvailableException() : LocalAccessException("The branch is not available in the operational database.") {}
};

// Any refused sign-in. Unknown names, shared names, disabled employees, unusable hashes, overlong and
// wrong passwords all end here alike, so the sign-in page cannot be used to probe which one it was.
class InvalidLocalCredentialsException final : public LocalAccessException {
public:
    InvalidLocalCredentialsException() : LocalAccessException("The login name or password was refused.") {}
};

} // namespace valtora
