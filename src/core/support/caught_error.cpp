/*
 * Rethrows the exception being handled and catches it again by type, which turns it into a plain
 * pair of demangled type name and text.
 */
#include "core/support/caught_error.h"

#include <cxxabi.h>

#include <cstdlib>
#include <exception>
#include <memory>
#include <typeinfo>

namespace valtora {

namespace {

QString typeName(const std::type_info& type)
{
    int status = 0;
    const std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
    return QString::fromUtf8(status == 0 && demangled ? demangled.get() : type.name());
}

} // namespace

CaughtError CaughtError::current()
{
    try {
        // A bare throw with no exception being handled ends the process through std::terminate.
        throw;
    } catch (const std::exception& error) {
        return {typeName(typeid(error)), QString::fromUtf8(error.what())};
    } catch (...) {
        return {QStringLiteral("unknown"), QStringLiteral("Unknown error.")};
    }
}

} // namespace valtora
