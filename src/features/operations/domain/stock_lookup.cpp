/*
 * Gives each stock lookup failure its fixed English message, as string literals that need no
 * allocation and outlive the exception, with a general text as fallback.
 */
#include "features/operations/domain/stock_lookup.h"

namespace valtora {

const char* StockLookupException::what() const noexcept
{
    switch (failure_) {
    case StockLookupFailure::unavailable:
        return "stock lookup: the ERP is unavailable";
    case StockLookupFailure::rejected:
        return "stock lookup: the ERP refused the request";
    case StockLookupFailure::invalidResponse:
        return "stock lookup: the ERP's answer could not be read";
    }
    return "stock lookup failed";
}

} // namespace valtora
