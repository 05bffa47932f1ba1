/*
 * Turns the exception that ended a transfer step into a failure value with a kind and, for some
 * kinds, a detail. It rethrows the stored exception and lets the catch clauses pick the result.
 * What no clause returns for ends as the plain failed kind at the bottom.
 */
#include "features/ibt/application/local_ibt_failure.h"

#include "features/ibt/domain/local_ibt_exceptions.h"

namespace valtora {

LocalIbtFailure ibtFailureOf(const std::exception_ptr& error)
{
    using Kind = LocalIbtFailureKind;
    try {
        // Rethrowing is the way to get at the type behind an exception_ptr; the pointer must not
        // be null.
        std::rethrow_exception(error);
    } catch (const IbtOnlineRequiredException&) {
        return {Kind::onlineRequired, {}};
    } catch (const IbtOutcomeUnknownException&) {
        return {Kind::outcomeUnknown, {}};
    } catch (const IbtLocalSaveException& e) {
        // One exception covers both saves: confirmed() separates a receipt from a send, and the
        // number travels as the detail.
        return {e.confirmed() ? Kind::confirmedNotSaved : Kind::sentNotSaved, e.ibtNo()};
    } catch (const IbtRejectedException& e) {
        // A refusal that says nothing is worded as any other failure.
        if (!e.message().isEmpty()) return {Kind::rejected, e.message()};
    } catch (const IbtInvalidAuthoriserException&) {
        return {Kind::invalidAuthoriser, {}};
    } catch (const IbtInvalidQuantityException&) {
        return {Kind::invalidQuantity, {}};
    } catch (const IbtRfidTagNotAvailableException&) {
        return {Kind::rfidTagUnavailable, {}};
    } catch (const IbtRfidTagPendingSyncException&) {
        return {Kind::rfidTagPendingSync, {}};
    } catch (const IbtSendInProgressException&) {
        return {Kind::sendInProgress, {}};
    } catch (const IbtProductNotAllowedException&) {
        return {Kind::productNotAllowed, {}};
    } catch (const IbtProductNotFoundException&) {
        return {Kind::productNotAllowed, {}};
    } catch (const IbtDestinationNotAllowedException&) {
        return {Kind::destinationNotAllowed, {}};
    } catch (...) {
    }
    return {Kind::failed, {}};
}

} // namespace valtora
