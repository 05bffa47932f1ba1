/*
 * Picks a sentence by the kind of a SyncFailure, looks it up in the given localizations and fills
 * in the failure's details.
 */
#include "features/sync/view/sync_failure_text.h"

namespace valtora {

QString syncFailureText(const AppLocalizations& localizations, const SyncFailure& failure)
{
    // The context here must match the one in each QT_TRANSLATE_NOOP, which only marks the literal
    // for extraction and leaves the lookup to this lambda.
    const auto words = [&localizations](const char* source) {
        return localizations.text("valtora::SyncFailureText", source);
    };
    using Kind = SyncFailure::Kind;
    switch (failure.kind) {
    // Both values go into one arg() call, so a "%1" inside the ERP's message stays as text. A
    // failure without a status code reads as HTTP 0.
    case Kind::erpRefused:
        // The ERP's own words: they are the ERP's, not the terminal's, and stay as it sent them.
        return words(QT_TRANSLATE_NOOP("valtora::SyncFailureText", "Synchronization API returned HTTP %1: %2"))
            .arg(QString::number(failure.statusCode.value_or(0)), QString::fromStdString(failure.erpMessage));
    case Kind::erpUnavailable:
        return words(QT_TRANSLATE_NOOP("valtora::SyncFailureText",
                                       "The ERP could not be reached, or its answer could not be read. "
                                       "Synchronization will try again."));
    case Kind::notReady:
        return words(QT_TRANSLATE_NOOP("valtora::SyncFailureText",
                                       "The synchronization API is not ready for this tenant and terminal."));
    // The parentheses let one arg() fill the table name into whichever sentence was chosen.
    case Kind::cursorStalled:
        return (failure.history ? words(QT_TRANSLATE_NOOP("valtora::SyncFailureText",
                                                          "The history API did not advance the %1 cursor."))
                                : words(QT_TRANSLATE_NOOP("valtora::SyncFailureText",
                                                          "The synchronization API did not advance the %1 cursor.")))
            .arg(QString::fromStdString(failure.table));
    // Shares the closing text with a kind that no case names.
    case Kind::other:
        break;
    }
    return words(QT_TRANSLATE_NOOP("valtora::SyncFailureText",
                                   "Synchronization could not finish. Try again; if it keeps failing, the details "
                                   "are in the terminal's log."));
}

} // namespace valtora
