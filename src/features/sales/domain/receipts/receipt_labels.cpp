/*
 * Supplies the captions printed on receipts and credit-note slips, and converts them to and from a
 * flat map of texts. One constant table pairs each string key with an English text and with two
 * accessors that reach a field nested two levels deep in ReceiptLabels. Filling the labels for a
 * language, exporting them and reading them back are all loops over that table, so a row is enough
 * to bring a caption into all three.
 */
#include "features/sales/domain/receipts/receipt_labels.h"

#include "l10n/app_localizations.h"
#include "l10n/app_translations.h"

#include <array>

namespace valtora {

namespace {

// The context under which translations are looked up at run time. The table repeats it as a
// literal in each QT_TRANSLATE_NOOP, because Qt's lupdate reads the macro's arguments from the
// source text and cannot follow a constant. Both spellings must stay equal: otherwise the texts
// are filed under one context and sought under another.
constexpr auto context = "valtora::ReceiptLabels";

// One label: its key in the reprints' map, its English text and where it sits in ReceiptLabels.
struct LabelEntry {
    // Unique in the table and plain ASCII, since it is read with fromLatin1. Callers build maps
    // with these keys, so after a rename fromMap misses the text under the old key and keeps the
    // fallback.
    const char* key;
    // Both the source text sought in the Spanish catalogue and the caption printed without a
    // translation, so rewording it also changes what the lookup asks for.
    const char* english;
    // Gives write access, so that a loop can fill a field without knowing which part of the slip
    // holds it.
    QString& (*field)(ReceiptLabels&);
    // The read-only counterpart, needed because toMap is const and cannot hand out a mutable
    // reference.
    const QString& (*text)(const ReceiptLabels&);
};

// Makes a row from two member pointers: `part` picks the nested struct, `field` the text inside
// it. They are template arguments so that the lambdas need no capture; only a captureless lambda
// converts to the plain function pointers LabelEntry stores. The array size must match the number
// of rows: with a larger size the spare entries hold null pointers, which the loops below would
// call.
template <auto part, auto field> constexpr LabelEntry entry(const char* key, const char* english)
{
    // The expression groups from the left, as (labels.*part).*field: "customerEmail" goes through
    // labels.customer to its email, "email" through labels.header. The explicit reference return
    // types are required, since a lambda returning QString by value would not convert to these
    // pointer types.
    return {key, english, [](ReceiptLabels& labels) -> QString& { return labels.*part.*field; },
            [](const ReceiptLabels& labels) -> const QString& { return labels.*part.*field; }};
}

// clang-format off
const std::array<LabelEntry, 46> entries{{
    entry<&ReceiptLabels::titles, &ReceiptTitleLabels::invoice>("invoiceTitle", QT_TRANSLATE_NOOP("valtora::ReceiptLabels", "TAX INVOICE")),
    entry<&ReceiptLabels::titles, &ReceiptTitleLabels::quotation>("quotationTitle", QT_TRANSLATE_NOOP("valtora::ReceiptLabels", "QUOTATION")),
    entry<&ReceiptLabels::titles, &ReceiptTitleLabels::layby>("laybyTitle", QT_TRANSLATE_NOOP("valtora::ReceiptLabels", "LAY-BY SLIP")),
    entry<&ReceiptLabels::titles, &ReceiptTitleLabels::giftInvoice>("giftInvoiceTitle", QT_TRANSLATE_NOOP("valtora::ReceiptLabels", "GIFT INVOICE")),
    entry<&ReceiptLabels::header, &ReceiptHeaderLabels::assistant>("assistant", QT_TRANSLATE_NOOP("valtora::ReceiptLabels", "Assistant")),
    entry<&ReceiptLabels::customer, &ReceiptCustomerLabels::heading>("customer", QT_TRANSLATE_NOOP("valtora::ReceiptLabels", "Customer")),
    entry<&ReceiptLabels::customer, &ReceiptCustomerLabels::number>("customerNumber", QT_TRANSLATE_NOOP("valtora::ReceiptLabels", "Customer number")),
    entry<&ReceiptLabels::header, &ReceiptHeaderLabels::vatNumber>("vatNumber", QT_TRANSLATE_NOOP("valtora::ReceiptLabels", "VAT no.")),
    entry<&ReceiptLabels::header, &ReceiptHeaderLabels::crn>("crn", QT_TRANSLATE_NOOP("valtora::ReceiptLabels", "CRN")),
    entry<&ReceiptLabels::header, &ReceiptHeaderLabels::phone>("phone", QT_TRANSLATE_NOOP("valtora::ReceiptLabels", "Phone")),
    entry<&ReceiptLabels::header, &ReceiptHeaderLabels::email>("email", QT_TRANSLATE_NOOP("valtora::ReceiptLabels", "Email")),
    entry<&ReceiptLabels::header, &ReceiptHeaderLabels::internetSite>("internetSite", QT_TRANSLATE_NOOP("valtora::ReceiptLabels", "Website")),
    entry<&ReceiptLabels::header, &ReceiptHeaderLabels::referenceNumber>("referenceNumber", QT_TRANSLATE_NOOP("valtora::ReceiptLabels", "Ref no.")),
    entry<&ReceiptLabels::header, &ReceiptHeaderLabels::date>("date", QT_TRANSLATE_NOOP("valtora::ReceiptLabels", "Date")),
    entry<&ReceiptLabels::header, &ReceiptHeaderLabels::time>("time", QT_TRANSLATE_NOOP("valtora::ReceiptLabels", "Time")),
    entry<&ReceiptLabels::lines, &ReceiptLineLabels::basePrice>("basePrice", QT_TRANSLATE_NOOP("valtora::ReceiptLabels", "Base")),
    entry<&ReceiptLabels::lines, &ReceiptLineLabels::discount>("discount", QT_TRANSLATE_NOOP("valtora::ReceiptLabels", "Discount")),
    entry<&ReceiptLabels::lines, &ReceiptLineLabels::quantity>("quantity", QT_TRANSLATE_NOOP("valtora::ReceiptLabels", "Quantity")),
    entry<&ReceiptLabels::lines, &ReceiptLineLabels::lineTotal>("lineTotal", QT_TRANSLATE_NOOP("valtora::ReceiptLabels", "Line total")),
    entry<&ReceiptLabels::totals, &ReceiptTotalLabels::totalDue>("totalDue", QT_TRANSLATE_NOOP("valtora::ReceiptLabels", "Total due")),
    entry<&ReceiptLabels::totals, &ReceiptTotalLabels::invoiceAmount>("invoiceAmount", QT_TRANSLATE_NOOP("valtora::ReceiptLabels", "Invoice amount")),
    entry<&ReceiptLabels::totals, &ReceiptTotalLabels::balanceLeft>("balanceLeft", QT_TRANSLATE_NOOP("valtora::ReceiptLabels", "Balance left")),
    entry<&ReceiptLabels::totals, &ReceiptTotalLabels::vatCharged>("vatCharged", QT_TRANSLATE_NOOP("valtora::ReceiptLabels", "VAT charged")),
    entry<&ReceiptLabels::totals, &ReceiptTotalLabels::itemCount>("itemCount", QT_TRANSLATE_NOOP("valtora::ReceiptLabels", "No. of items")),
    entry<&ReceiptLabels::totals, &ReceiptTotalLabels::totalDiscount>("totalDiscount", QT_TRANSLATE_NOOP("valtora::ReceiptLabels", "Total discount")),
    entry<&ReceiptLabels::totals, &ReceiptTotalLabels::change>("change", QT_TRANSLATE_NOOP("valtora::ReceiptLabels", "Change")),
    entry<&ReceiptLabels::totals, &ReceiptTotalLabels::chargedToAccount>("chargedToAccount", QT_TRANSLATE_NOOP("valtora::ReceiptLabels", "Charged to account")),
    entry<&ReceiptLabels::customer, &ReceiptCustomerLabels::company>("customerCompany", QT_TRANSLATE_NOOP("valtora::ReceiptLabels", "Company")),
    entry<&ReceiptLabels::customer, &ReceiptCustomerLabels::address>("customerAddress", QT_TRANSLATE_NOOP("valtora::ReceiptLabels", "Address")),
    entry<&ReceiptLabels::customer, &ReceiptCustomerLabels::email>("customerEmail", QT_TRANSLATE_NOOP("valtora::ReceiptLabels", "Email")),
    entry<&ReceiptLabels::customer, &ReceiptCustomerLabels::cell>("customerCell", QT_TRANSLATE_NOOP("valtora::ReceiptLabels", "Cell")),
    entry<&ReceiptLabels::passenger, &ReceiptPassengerLabels::title>("dutyFreeTitle", QT_TRANSLATE_NOOP("valtora::ReceiptLabels", "Duty-free passenger")),
    entry<&ReceiptLabels::passenger, &ReceiptPassengerLabels::firstName>("passengerFirstName", QT_TRANSLATE_NOOP("valtora::ReceiptLabels", "First name")),
    entry<&ReceiptLabels::passenger, &ReceiptPassengerLabels::surname>("passengerSurname", QT_TRANSLATE_NOOP("valtora::ReceiptLabels", "Surname")),
    entry<&ReceiptLabels::passenger, &ReceiptPassengerLabels::passportNumber>("passportNumber", QT_TRANSLATE_NOOP("valtora::ReceiptLabels", "Passport no.")),
    entry<&ReceiptLabels::passenger, &ReceiptPassengerLabels::travelClass>("passengerClass", QT_TRANSLATE_NOOP("valtora::ReceiptLabels", "Class")),
    entry<&ReceiptLabels::passenger, &ReceiptPassengerLabels::gender>("gender", QT_TRANSLATE_NOOP("valtora::ReceiptLabels", "Gender")),
    entry<&ReceiptLabels::passenger, &ReceiptPassengerLabels::seat>("seat", QT_TRANSLATE_NOOP("valtora::ReceiptLabels", "Seat")),
    entry<&ReceiptLabels::passenger, &ReceiptPassengerLabels::destination>("destination", QT_TRANSLATE_NOOP("valtora::ReceiptLabels", "Destination")),
    entry<&ReceiptLabels::passenger, &ReceiptPassengerLabels::flightNumber>("flightNumber", QT_TRANSLATE_NOOP("valtora::ReceiptLabels", "Flight no.")),
    entry<&ReceiptLabels::passenger, &ReceiptPassengerLabels::carrier>("carrier", QT_TRANSLATE_NOOP("valtora::ReceiptLabels", "Carrier")),
    entry<&ReceiptLabels::creditNote, &ReceiptCreditNoteLabels::title>("creditNoteTitle", QT_TRANSLATE_NOOP("valtora::ReceiptLabels", "Credit note")),
    entry<&ReceiptLabels::creditNote, &ReceiptCreditNoteLabels::number>("creditNoteNumber", QT_TRANSLATE_NOOP("valtora::ReceiptLabels", "Credit note number")),
    entry<&ReceiptLabels::creditNote, &ReceiptCreditNoteLabels::originalValue>("creditNoteOriginalValue", QT_TRANSLATE_NOOP("valtora::ReceiptLabels", "Original value")),
    entry<&ReceiptLabels::creditNote, &ReceiptCreditNoteLabels::amountUsed>("creditNoteAmountUsed", QT_TRANSLATE_NOOP("valtora::ReceiptLabels", "Amount used")),
    entry<&ReceiptLabels::creditNote, &ReceiptCreditNoteLabels::remainingBalance>("creditNoteRemainingBalance", QT_TRANSLATE_NOOP("valtora::ReceiptLabels", "Remaining balance")),
}};
// clang-format on

} // namespace

// Each text field of the struct has a row, so the map holds all 46 texts, empty ones included, and
// fromMap rebuilds equal labels from it whatever the fallback.
QHash<QString, QString> ReceiptLabels::toMap() const
{
    QHash<QString, QString> texts;
    for (const LabelEntry& entry : entries)
        texts.insert(QString::fromLatin1(entry.key), entry.text(*this));
    return texts;
}

ReceiptLabels ReceiptLabels::fromMap(const QHash<QString, QString>& texts, const ReceiptLabels& fallback)
{
    // Starting from a copy of the fallback makes a partial map enough: given only "date", the
    // other 45 texts stay as they were. Map keys without a row are ignored.
    ReceiptLabels labels = fallback;
    for (const LabelEntry& entry : entries) {
        const auto found = texts.constFind(QString::fromLatin1(entry.key));
        // Presence decides, not content: a key mapped to an empty string blanks the caption
        // instead of keeping the fallback.
        if (found != texts.constEnd()) entry.field(labels) = *found;
    }
    return labels;
}

ReceiptLabels receiptLabels(const AppLocalizations& localizations)
{
    const bool spanish = localizations.isSpanish();
    ReceiptLabels labels;
    for (const LabelEntry& entry : entries) {
        // "Email" stands in two rows, for the branch and for the customer. Both ask for the same
        // context and source text, so the catalogue cannot tell them apart.
        QString text = spanish ? spanishAppCatalogue().translate(context, entry.english) : QString();
        // An empty text counts as no translation, so a caption the catalogue lacks prints in
        // English rather than blank.
        entry.field(labels) = text.isEmpty() ? QString::fromUtf8(entry.english) : text;
    }
    return labels;
}

ReceiptLabels receiptLabels()
{
    // The language is read at each call and the result holds its own texts, so labels already
    // stored in a document do not follow a later change of language.
    return receiptLabels(AppLocalizations::of());
}

} // namespace valtora
