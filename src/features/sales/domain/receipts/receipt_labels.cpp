#include "features/sales/domain/receipts/receipt_labels.h"

#include "l10n/app_localizations.h"
#include "l10n/app_translations.h"

#include <array>

namespace valtora {

namespace {

constexpr auto context = "valtora::ReceiptLabels";

struct LabelEntry {
    const char* key;
    const char* english;
    QString ReceiptLabels::*field;
};

// clang-format off
const std::array<LabelEntry, 45> entries{{
    {"invoiceTitle", QT_TRANSLATE_NOOP("valtora::ReceiptLabels", "TAX INVOICE"), &ReceiptLabels::invoiceTitle},
    {"quotationTitle", QT_TRANSLATE_NOOP("valtora::ReceiptLabels", "QUOTATION"), &ReceiptLabels::quotationTitle},
    {"laybyTitle", QT_TRANSLATE_NOOP("valtora::ReceiptLabels", "LAY-BY SLIP"), &ReceiptLabels::laybyTitle},
    {"giftInvoiceTitle", QT_TRANSLATE_NOOP("valtora::ReceiptLabels", "GIFT INVOICE"), &ReceiptLabels::giftInvoiceTitle},
    {"assistant", QT_TRANSLATE_NOOP("valtora::ReceiptLabels", "Assistant"), &ReceiptLabels::assistant},
    {"customer", QT_TRANSLATE_NOOP("valtora::ReceiptLabels", "Customer"), &ReceiptLabels::customer},
    {"customerNumber", QT_TRANSLATE_NOOP("valtora::ReceiptLabels", "Customer number"), &ReceiptLabels::customerNumber},
    {"vatNumber", QT_TRANSLATE_NOOP("valtora::ReceiptLabels", "VAT no."), &ReceiptLabels::vatNumber},
    {"crn", QT_TRANSLATE_NOOP("valtora::ReceiptLabels", "CRN"), &ReceiptLabels::crn},
    {"phone", QT_TRANSLATE_NOOP("valtora::ReceiptLabels", "Phone"), &ReceiptLabels::phone},
    {"email", QT_TRANSLATE_NOOP("valtora::ReceiptLabels", "Email"), &ReceiptLabels::email},
    {"internetSite", QT_TRANSLATE_NOOP("valtora::ReceiptLabels", "Website"), &ReceiptLabels::internetSite},
    {"referenceNumber", QT_TRANSLATE_NOOP("valtora::ReceiptLabels", "Ref no."), &ReceiptLabels::referenceNumber},
    {"date", QT_TRANSLATE_NOOP("valtora::ReceiptLabels", "Date"), &ReceiptLabels::date},
    {"time", QT_TRANSLATE_NOOP("valtora::ReceiptLabels", "Time"), &ReceiptLabels::time},
    {"basePrice", QT_TRANSLATE_NOOP("valtora::ReceiptLabels", "Base"), &ReceiptLabels::basePrice},
    {"discount", QT_TRANSLATE_NOOP("valtora::ReceiptLabels", "Discount"), &ReceiptLabels::discount},
    {"quantity", QT_TRANSLATE_NOOP("valtora::ReceiptLabels", "Quantity"), &ReceiptLabels::quantity},
    {"lineTotal", QT_TRANSLATE_NOOP("valtora::ReceiptLabels", "Line total"), &ReceiptLabels::lineTotal},
    {"totalDue", QT_TRANSLATE_NOOP("valtora::ReceiptLabels", "Total due"), &ReceiptLabels::totalDue},
    {"invoiceAmount", QT_TRANSLATE_NOOP("valtora::ReceiptLabels", "Invoice amount"), &ReceiptLabels::invoiceAmount},
    {"balanceLeft", QT_TRANSLATE_NOOP("valtora::ReceiptLabels", "Balance left"), &ReceiptLabels::balanceLeft},
    {"vatCharged", QT_TRANSLATE_NOOP("valtora::ReceiptLabels", "VAT charged"), &ReceiptLabels::vatCharged},
    {"itemCount", QT_TRANSLATE_NOOP("valtora::ReceiptLabels", "No. of items"), &ReceiptLabels::itemCount},
    {"totalDiscount", QT_TRANSLATE_NOOP("valtora::ReceiptLabels", "Total discount"), &ReceiptLabels::totalDiscount},
    {"change", QT_TRANSLATE_NOOP("valtora::ReceiptLabels", "Change"), &ReceiptLabels::change},
    {"customerCompany", QT_TRANSLATE_NOOP("valtora::ReceiptLabels", "Company"), &ReceiptLabels::customerCompany},
    {"customerAddress", QT_TRANSLATE_NOOP("valtora::ReceiptLabels", "Address"), &ReceiptLabels::customerAddress},
    {"customerEmail", QT_TRANSLATE_NOOP("valtora::ReceiptLabels", "Email"), &ReceiptLabels::customerEmail},
    {"customerCell", QT_TRANSLATE_NOOP("valtora::ReceiptLabels", "Cell"), &ReceiptLabels::customerCell},
    {"dutyFreeTitle", QT_TRANSLATE_NOOP("valtora::ReceiptLabels", "Duty-free passenger"), &ReceiptLabels::dutyFreeTitle},
    {"passengerFirstName", QT_TRANSLATE_NOOP("valtora::ReceiptLabels", "First name"), &ReceiptLabels::passengerFirstName},
    {"passengerSurname", QT_TRANSLATE_NOOP("valtora::ReceiptLabels", "Surname"), &ReceiptLabels::passengerSurname},
    {"passportNumber", QT_TRANSLATE_NOOP("valtora::ReceiptLabels", "Passport no."), &ReceiptLabels::passportNumber},
    {"passengerClass", QT_TRANSLATE_NOOP("valtora::ReceiptLabels", "Class"), &ReceiptLabels::passengerClass},
    {"gender", QT_TRANSLATE_NOOP("valtora::ReceiptLabels", "Gender"), &ReceiptLabels::gender},
    {"seat", QT_TRANSLATE_NOOP("valtora::ReceiptLabels", "Seat"), &ReceiptLabels::seat},
    {"destination", QT_TRANSLATE_NOOP("valtora::ReceiptLabels", "Destination"), &ReceiptLabels::destination},
    {"flightNumber", QT_TRANSLATE_NOOP("valtora::ReceiptLabels", "Flight no."), &ReceiptLabels::flightNumber},
    {"carrier", QT_TRANSLATE_NOOP("valtora::ReceiptLabels", "Carrier"), &ReceiptLabels::carrier},
    {"creditNoteTitle", QT_TRANSLATE_NOOP("valtora::ReceiptLabels", "Credit note"), &ReceiptLabels::creditNoteTitle},
    {"creditNoteNumber", QT_TRANSLATE_NOOP("valtora::ReceiptLabels", "Credit note number"), &ReceiptLabels::creditNoteNumber},
    {"creditNoteOriginalValue", QT_TRANSLATE_NOOP("valtora::ReceiptLabels", "Original value"), &ReceiptLabels::creditNoteOriginalValue},
    {"creditNoteAmountUsed", QT_TRANSLATE_NOOP("valtora::ReceiptLabels", "Amount used"), &ReceiptLabels::creditNoteAmountUsed},
    {"creditNoteRemainingBalance", QT_TRANSLATE_NOOP("valtora::ReceiptLabels", "Remaining balance"), &ReceiptLabels::creditNoteRemainingBalance},
}};
// clang-format on

} // namespace

QHash<QString, QString> ReceiptLabels::toMap() const
{
    QHash<QString, QString> texts;
    for (const LabelEntry& entry : entries)
        texts.insert(QString::fromLatin1(entry.key), this->*entry.field);
    return texts;
}

ReceiptLabels ReceiptLabels::fromMap(const QHash<QString, QString>& texts, const ReceiptLabels& fallback)
{
    ReceiptLabels labels = fallback;
    for (const LabelEntry& entry : entries) {
        const auto found = texts.constFind(QString::fromLatin1(entry.key));
        if (found != texts.constEnd()) labels.*entry.field = *found;
    }
    return labels;
}

ReceiptLabels receiptLabels(const AppLocalizations& localizations)
{
    const bool spanish = localizations.isSpanish();
    ReceiptLabels labels;
    for (const LabelEntry& entry : entries) {
        QString text = spanish ? spanishAppCatalogue().translate(context, entry.english) : QString();
        labels.*entry.field = text.isEmpty() ? QString::fromUtf8(entry.english) : text;
    }
    return labels;
}

ReceiptLabels receiptLabels()
{
    return receiptLabels(AppLocalizations::of());
}

} // namespace valtora
