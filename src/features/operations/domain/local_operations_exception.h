#pragma once

// The failures of the back-office operations, without message texts: the screens choose the words.
// Screens that run several operations test for the family as a whole.

#include <exception>

namespace valtora {

class LocalOperationsException : public std::exception {
public:
    const char* what() const noexcept override { return "back-office operation failed"; }
};

// A report's start date lies after its end date; nothing was sent.
class InvalidReportDateRangeException : public LocalOperationsException {
public:
    const char* what() const noexcept override { return "report start date after end date"; }
};

} // namespace valtora
