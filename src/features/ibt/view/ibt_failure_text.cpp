/*
 * Turns the kind of a failure or completion into the sentence shown to the user, in the active
 * language. Both functions only read their argument, and both end in a return after the switch, so
 * a value without a case of its own still gets a text.
 */
#include "features/ibt/view/ibt_failure_text.h"

#include <QCoreApplication>

// The texts belong to the transfer screen's translations.

namespace valtora {

// The switch has no default, so a compiler that checks enum switches can point out a new kind that
// lacks a text. Until it has one, such a kind falls through to the general sentence at the end.
QString ibtFailureText(const LocalIbtFailure& failure)
{
    switch (failure.kind) {
    case LocalIbtFailureKind::onlineRequired:
        return QCoreApplication::translate(
            "valtora::LocalIbtPage",
            "Connect to the ERP to create, scan, send or confirm an IBT. Offline IBTs are not queued.");
    case LocalIbtFailureKind::outcomeUnknown:
        // The wording leaves the result open on purpose: the ERP may have carried out the request,
        // and repeating it could send or confirm twice.
        return QCoreApplication::translate("valtora::LocalIbtPage",
                                           "The ERP response was lost. Check IBT history before sending or "
                                           "confirming again; the operation may already have completed.");
    case LocalIbtFailureKind::confirmedNotSaved:
        // The number goes in after the lookup, because the text with %1 is the translation key.
        // With detail "1042" the sentence starts "IBT 1042 was confirmed". A translation must keep
        // %1, or the number is lost.
        return QCoreApplication::translate("valtora::LocalIbtPage",
                                           "IBT %1 was confirmed in ERP, but its local copy could not be updated. "
                                           "Do not confirm it again.")
            .arg(failure.detail);
    case LocalIbtFailureKind::sentNotSaved:
        return QCoreApplication::translate("valtora::LocalIbtPage",
                                           "IBT %1 was sent in ERP, but its local copy could not be saved. Do not "
                                           "send it again.")
            .arg(failure.detail);
    case LocalIbtFailureKind::rejected:
        // Here detail is the reason for the refusal, not a transfer number. If it is empty, the
        // sentence simply ends after the colon.
        return QCoreApplication::translate("valtora::LocalIbtPage", "ERP rejected the IBT: %1").arg(failure.detail);
    case LocalIbtFailureKind::invalidAuthoriser:
        return QCoreApplication::translate("valtora::LocalIbtPage",
                                           "The authoriser code does not have the required POS function.");
    case LocalIbtFailureKind::invalidQuantity:
        return QCoreApplication::translate("valtora::LocalIbtPage",
                                           "Enter a valid quantity. RFID items must remain quantity one.");
    case LocalIbtFailureKind::rfidTagUnavailable:
        return QCoreApplication::translate(
            "valtora::LocalIbtPage",
            "The RFID tag is unavailable, belongs to another product or branch, or is already in transit.");
    case LocalIbtFailureKind::rfidTagPendingSync:
        return QCoreApplication::translate(
            "valtora::LocalIbtPage",
            "This RFID tag has a change not yet synchronised. Synchronise, then scan it again.");
    case LocalIbtFailureKind::sendInProgress:
        return QCoreApplication::translate("valtora::LocalIbtPage",
                                           "An IBT is already being sent. Wait for it to finish.");
    case LocalIbtFailureKind::productNotAllowed:
        return QCoreApplication::translate(
            "valtora::LocalIbtPage",
            "The product must be an active inventory item whose brand is allocated to both branches.");
    case LocalIbtFailureKind::destinationNotAllowed:
        return QCoreApplication::translate(
            "valtora::LocalIbtPage", "That destination is not assigned to this employee or matches the source branch.");
    case LocalIbtFailureKind::notFound:
        return QCoreApplication::translate("valtora::LocalIbtPage",
                                           "The requested transaction was not found or is no longer eligible.");
    // The transfer itself has gone through, so the text says so first. The count of two slips is
    // fixed in the wording, as is "printed twice" in the completion text, so another number of
    // copies means changing both.
    case LocalIbtFailureKind::slipsNotPrinted:
        return QCoreApplication::translate("valtora::LocalIbtPage",
                                           "IBT %1 was sent, but its two slips could not be printed.")
            .arg(failure.detail);
    // Has no detail to show, so it leaves the switch for the general sentence.
    case LocalIbtFailureKind::failed:
        break;
    }
    return QCoreApplication::translate("valtora::LocalIbtPage", "The IBT operation could not be completed.");
}

// The sentence for a sent transfer also claims that it was printed, so a completion of that kind
// is right only once the slips are out; a failed print has its own failure text above.
QString ibtCompletionText(const LocalIbtCompletion& completion)
{
    switch (completion.kind) {
    case LocalIbtCompletion::Kind::confirmed:
        return QCoreApplication::translate("valtora::LocalIbtPage", "IBT %1 was confirmed.").arg(completion.ibtNo);
    // Shares the final return, which also keeps every path returning a text.
    case LocalIbtCompletion::Kind::sentAndPrinted:
        break;
    }
    return QCoreApplication::translate("valtora::LocalIbtPage", "IBT %1 was sent and printed twice.")
        .arg(completion.ibtNo);
}

} // namespace valtora
