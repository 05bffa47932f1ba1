#pragma once

#include <QHash>
#include <QString>

namespace valtora {

class AppLocalizations;

// The printed texts of receipts and credit-note slips. The reprint feature passes label texts as a
// map keyed by the field names below.
struct ReceiptLabels {
    QString invoiceTitle;
    QString quotationTitle;
    QString laybyTitle;
    QString giftInvoiceTitle;
    QString assistant;
    QString customer;
    QString customerNumber;
    QString vatNumber;
    QString crn;
    QString phone;
    QString email;
    QString internetSite;
    QString referenceNumber;
    QString date;
    QString time;
    QString basePrice;
    QString discount;
    QString quantity;
    QString lineTotal;
    QString totalDue;
    QString invoiceAmount;
    QString balanceLeft;
    QString vatCharged;
    QString itemCount;
    QString totalDiscount;
    QString change;
    QString customerCompany;
    QString customerAddress;
    QString customerEmail;
    QString customerCell;
    QString dutyFreeTitle;
    QString passengerFirstName;
    QString passengerSurname;
    QString passportNumber;
    QString passengerClass;
    QString gender;
    QString seat;
    QString destination;
    QString flightNumber;
    QString carrier;
    QString creditNoteTitle;
    QString creditNoteNumber;
    QString creditNoteOriginalValue;
    QString creditNoteAmountUsed;
    QString creditNoteRemainingBalance;

    // The texts keyed by field name.
    QHash<QString, QString> toMap() const;
    // Labels from a map keyed by field name; a key the map lacks keeps the text of `fallback`.
    static ReceiptLabels fromMap(const QHash<QString, QString>& texts, const ReceiptLabels& fallback);

    friend bool operator==(const ReceiptLabels&, const ReceiptLabels&) = default;
};

// The labels in the language of `localizations`.
ReceiptLabels receiptLabels(const AppLocalizations& localizations);
// The labels of the active language.
ReceiptLabels receiptLabels();

} // namespace valtora
