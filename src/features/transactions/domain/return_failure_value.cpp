/*
 * Turns an exception into a plain value that can be stored and compared after the catch block
 * ends. returnFailure first looks for the workflow's wrapping exceptions, which already carry a
 * cause as a value, and copies that cause out. Any other exception is classified by
 * returnFailureCause and becomes its own cause. The two current... functions rethrow the exception
 * being handled to get a typed reference, then pass it to the by-reference versions, so they need
 * an active handler.
 */
#include "features/transactions/domain/return_failure_value.h"

#include "money/domain/card_terminal_exception.h"
#include "features/sales/domain/local_sales_exception.h"
#include "features/transactions/domain/return_failures.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace valtora {

namespace {

// The unqualified name of the failure's dynamic type, for failures without a text of their own.
QString typeName(const std::exception& failure)
{
    // typeid on a reference to a polymorphic class gives the dynamic type, so a derived exception
    // is named as itself and not as std::exception.
    const char* mangled = typeid(failure).name();
    int status = 0;
    // __cxa_demangle allocates its result with malloc, hence std::free as the deleter and not
    // delete.
    const std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                           std::free);
    // If demangling fails, the raw mangled name is used, so the log still gets something to tell
    // the type by.
    const QString name = QString::fromUtf8(status == 0 && demangled ? demangled.get() : mangled);
    const qsizetype separator = name.lastIndexOf(QLatin1String("::"));
    // "valtora::SomeFailure" has its last separator at 7, so the text from 9 on, "SomeFailure", is
    // kept; a name without a separator is returned whole.
    return separator < 0 ? name : name.mid(separator + 2);
}

ReturnFailureCause::InvalidData invalidData(const InvalidReturnException& check)
{
    return {check.failedField(), check.expected(), check.actual()};
}

ReturnFailureCause unknownCause()
{
    return {ReturnFailureCause::Unknown{}, QStringLiteral("unknown failure")};
}

} // namespace

ReturnFailureCause returnFailureCause(const std::exception& failure)
{
    using Cause = ReturnFailureCause;
    using SaleRule = ReturnFailureCause::SaleRule;
    Cause cause;
    cause.text = QString::fromUtf8(failure.what());
    // In the order of precedence: a failure of several kinds is told by the first that fits.
    if (const auto* storage = dynamic_cast<const ReturnStorageException*>(&failure)) {
        cause.detail = Cause::Storage{storage->code(), storage->message()};
    } else if (const auto* check = dynamic_cast<const InvalidReturnException*>(&failure)) {
        cause.detail = invalidData(*check);
    } else if (const auto* rejected = dynamic_cast<const OnlineReturnRejectedException*>(&failure)) {
        std::optional<Cause::InvalidData> data;
        // The nested check is copied into the plain struct, so the value holds no exception
        // object; without a check, data stays empty and the message and status code tell the
        // story.
        if (rejected->invalidData()) data = invalidData(*rejected->invalidData());
        cause.detail = Cause::Rejected{data, rejected->message(), rejected->statusCode(), rejected->path()};
    } else if (const auto* unavailable = dynamic_cast<const OnlineReturnUnavailableException*>(&failure)) {
        cause.detail = Cause::Unavailable{unavailable->path(), unavailable->errorKind()};
    } else if (dynamic_cast<const InvalidManualCardReferenceException*>(&failure)) {
        cause.detail = SaleRule::manualCardReference;
    } else if (dynamic_cast<const CardTerminalException*>(&failure)) {
        cause.detail = SaleRule::cardTerminal;
    } else if (dynamic_cast<const InvalidCheckoutException*>(&failure)) {
        cause.detail = SaleRule::checkout;
    } else if (dynamic_cast<const InvalidSalesAuthoriserException*>(&failure)) {
        cause.detail = SaleRule::authoriser;
    } else if (dynamic_cast<const SalesConfigurationException*>(&failure)) {
        cause.detail = SaleRule::configuration;
    } else {
        // This branch leaves detail set even for an unlisted type, so a cause built here never
        // reports isNone().
        cause.detail = Cause::Other{typeName(failure)};
    }
    return cause;
}

ReturnFailureCause currentReturnFailureCause()
{
    try {
        // A bare throw with no exception being handled calls std::terminate, and the catch (...)
        // below would not stop that.
        throw;
    } catch (const std::exception& failure) {
        return returnFailureCause(failure);
    } catch (...) {
        return unknownCause();
    }
}

ReturnFailure returnFailure(const std::exception& failure)
{
    using Kind = ReturnFailure::Kind;
    // stage starts as lookup and is overwritten only for the persistence and operation kinds; for
    // the other kinds it says nothing about where the failure happened.
    ReturnFailure value;
    value.text = QString::fromUtf8(failure.what());
    if (const auto* unknown = dynamic_cast<const OnlineReturnOutcomeUnknownException*>(&failure)) {
        value.kind = Kind::outcomeUnknown;
        value.returnInvoiceNo = unknown->returnInvoiceNo();
        value.cause = unknown->cause();
    } else if (const auto* debtorUnknown = dynamic_cast<const DebtorReturnOutcomeUnknownException*>(&failure)) {
        value.kind = Kind::outcomeUnknown;
        value.returnInvoiceNo = debtorUnknown->returnInvoiceNo();
        value.cause = debtorUnknown->cause();
    } else if (const auto* persistence = dynamic_cast<const OnlineReturnPersistenceException*>(&failure)) {
        value.kind = Kind::persistence;
        value.stage = persistence->stage();
        // The number comes from the accepted result, since this exception has no separate number
        // of its own.
        value.returnInvoiceNo = persistence->result().invoiceNo;
        value.cause = persistence->cause();
    } else if (const auto* operation = dynamic_cast<const ReturnOperationException*>(&failure)) {
        value.kind = Kind::operation;
        value.stage = operation->stage();
        // Passed on as an optional: it stays empty if the stage failed before a number was
        // reserved.
        value.returnInvoiceNo = operation->returnInvoiceNo();
        value.cause = operation->cause();
    } else {
        // A failure of none of the workflow's own kinds is its own cause.
        if (dynamic_cast<const DebtorReturnRequiresOnlineException*>(&failure)) value.kind = Kind::requiresOnline;
        // DebtorReturnRequiresOnlineException fits none of the listed causes, so it arrives here
        // as Other with its own type name, alongside the requiresOnline kind.
        value.cause = returnFailureCause(failure);
    }
    return value;
}

ReturnFailure currentReturnFailure()
{
    try {
        throw;
    } catch (const std::exception& failure) {
        return returnFailure(failure);
    } catch (...) {
        ReturnFailure value;
        value.cause = unknownCause();
        // There is no what() to read here, so the log text is taken from the cause.
        value.text = value.cause.text;
        return value;
    }
}

} // namespace valtora
