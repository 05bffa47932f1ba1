/*
 * Fills the transfer slip's labels by asking the Spanish catalogue directly, so the language
 * follows the AppLocalizations passed in rather than the translator installed in the application.
 */
#include "features/ibt/view/ibt_slip_labels.h"

#include "l10n/app_localizations.h"
#include "l10n/app_translations.h"

namespace valtora {

namespace {

// Has to match the context written out in each QT_TRANSLATE_NOOP below: the macro only marks a
// text for extraction, and the lookup itself uses this constant.
constexpr auto context = "valtora::IbtSlipLabels";

} // namespace

IbtSlipLabels ibtSlipLabels(const AppLocalizations& localizations)
{
    const bool spanish = localizations.isSpanish();
    // English is both the lookup key and the fallback. A text the catalogue has no translation for
    // comes back empty and is then shown in English, so a label is not left blank.
    const auto text = [spanish](const char* english) {
        const QString translated = spanish ? spanishAppCatalogue().translate(context, english) : QString();
        return translated.isEmpty() ? QString::fromUtf8(english) : translated;
    };
    IbtSlipLabels labels;
    labels.ibtSlipTitle = text(QT_TRANSLATE_NOOP("valtora::IbtSlipLabels", "INTER-BRANCH TRANSFER"));
    labels.ibtFrom = text(QT_TRANSLATE_NOOP("valtora::IbtSlipLabels", "From"));
    labels.ibtTo = text(QT_TRANSLATE_NOOP("valtora::IbtSlipLabels", "To"));
    labels.ibtShift = text(QT_TRANSLATE_NOOP("valtora::IbtSlipLabels", "Shift"));
    labels.date = text(QT_TRANSLATE_NOOP("valtora::IbtSlipLabels", "Date"));
    labels.reference = text(QT_TRANSLATE_NOOP("valtora::IbtSlipLabels", "Reference"));
    labels.ibtQuantity = text(QT_TRANSLATE_NOOP("valtora::IbtSlipLabels", "Qty"));
    labels.ibtRfid = text(QT_TRANSLATE_NOOP("valtora::IbtSlipLabels", "RFID"));
    labels.lines = text(QT_TRANSLATE_NOOP("valtora::IbtSlipLabels", "Lines"));
    labels.totalQuantity = text(QT_TRANSLATE_NOOP("valtora::IbtSlipLabels", "Total quantity"));
    labels.ibtSentBy = text(QT_TRANSLATE_NOOP("valtora::IbtSlipLabels", "Sent by"));
    labels.ibtReceivedBy = text(QT_TRANSLATE_NOOP("valtora::IbtSlipLabels", "Received by"));
    return labels;
}

IbtSlipLabels ibtSlipLabels()
{
    return ibtSlipLabels(AppLocalizations::of());
}

} // namespace valtora
