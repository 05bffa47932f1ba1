#include "features/sync/view/sync_failure_text.h"

namespace valtora {

namespace {

constexpr const char* context = "valtora::SyncFailureText";

const char* const erpRefusedText =
    QT_TRANSLATE_NOOP("valtora::SyncFailureText", "Synchronization API returned HTTP %1: %2");
const char* const erpUnavailableText =
    QT_TRANSLATE_NOOP("valtora::SyncFailureText",
                      "The ERP could not be reached, or its answer could not be read. Synchronization will try "
                      "again.");
const char* const notReadyText =
    QT_TRANSLATE_NOOP("valtora::SyncFailureText", "The synchronization API is not ready for this tenant and terminal.");
const char* const historyStalledText =
    QT_TRANSLATE_NOOP("valtora::SyncFailureText", "The history API did not advance the %1 cursor.");
const char* const downloadStalledText =
    QT_TRANSLATE_NOOP("valtora::SyncFailureText", "The synchronization API did not advance the %1 cursor.");
const char* const otherText =
    QT_TRANSLATE_NOOP("valtora::SyncFailureText",
                      "Synchronization could not finish. Try again; if it keeps failing, the details are in the "
                      "terminal's log.");

} // namespace

QString syncFailureText(const AppLocalizations& localizations, const SyncFailure& failure)
{
    using Kind = SyncFailure::Kind;
    switch (failure.kind) {
    case Kind::erpRefused:
        // The ERP's own words: they are the ERP's, not the terminal's, and stay as it sent them.
        return localizations.text(context, erpRefusedText)
            .arg(QString::number(failure.statusCode.value_or(0)), QString::fromStdString(failure.erpMessage));
    case Kind::erpUnavailable:
        return localizations.text(context, erpUnavailableText);
    case Kind::notReady:
        return localizations.text(context, notReadyText);
    case Kind::cursorStalled:
        return localizations.text(context, failure.history ? historyStalledText : downloadStalledText)
            .arg(QString::fromStdString(failure.table));
    case Kind::other:
        break;
    }
    return localizations.text(context, otherText);
}

} // namespace valtora
