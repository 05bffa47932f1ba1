#pragma once

#include <QHash>
#include <QString>

namespace valtora {

class AppLocalizations;

// The captions of the payout and shift-close slips, by label key ("payoutTitle", "cash", ...).
struct ShiftSlipLabels {
    QHash<QString, QString> texts;

    // The caption of a key; the key itself when the set has no such key.
    QString text(const QString& key) const { return texts.value(key, key); }

    friend bool operator==(const ShiftSlipLabels&, const ShiftSlipLabels&) = default;
};

// The 50 captions in the language of `localizations`.
ShiftSlipLabels shiftSlipLabels(const AppLocalizations& localizations);
// The captions of the active language.
ShiftSlipLabels shiftSlipLabels();

} // namespace valtora
