#pragma once

#include <QString>
#include <QtGlobal>

namespace valtora {

// A pay type a sale or a payment may be tendered with.
struct LocalPayType {
    qint64 id = 0;
    QString code; // as loaded for sales: trimmed and upper-cased
    QString description;
    bool isCash = false; // pay_type.cash_payment = 1

    // Card tenders are recognised by their code, or failing that by a description that mentions a
    // card, because the ERP's pay type codes are not uniform across companies.
    bool isCard() const
    {
        const QString normalizedCode = code.trimmed().toUpper();
        if (normalizedCode == QLatin1String("CC") || normalizedCode == QLatin1String("CCARD") ||
            normalizedCode == QLatin1String("CREDIT_CARD") || normalizedCode.contains(QLatin1String("CARD"))) {
            return true;
        }
        return description.trimmed().toLower().contains(QLatin1String("card"));
    }

    // Only the code "CN" is a credit note; the code is compared as it stands, without trimming.
    bool isCreditNote() const { return code.toUpper() == QLatin1String("CN"); }

    friend bool operator==(const LocalPayType&, const LocalPayType&) = default;
};

} // namespace valtora
