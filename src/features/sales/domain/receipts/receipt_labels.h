#pragma once

#include <QHash>
#include <QString>

namespace valtora {

class AppLocalizations;

// The titles a printed document opens with, one a kind of document.
struct ReceiptTitleLabels {
    QString invoice;
    QString quotation;
    QString layby;
    QString giftInvoice;

    friend bool operator==(const ReceiptTitleLabels&, const ReceiptTitleLabels&) = default;
};

// The captions of the slip's head: the branch's details and the document's reference, date and
// assistant. The branch's VAT number and CRN captions also serve the customer's.
struct ReceiptHeaderLabels {
    QString vatNumber;
    QString crn;
    QString phone;
    QString email;
    QString internetSite;
    QString referenceNumber;
    QString date;
    QString time;
    QString assistant;

    friend bool operator==(const ReceiptHeaderLabels&, const ReceiptHeaderLabels&) = default;
};

// The captions of the customer block; `heading` also captions the customer's name.
struct ReceiptCustomerLabels {
    QString heading;
    QString number;
    QString company;
    QString address;
    QString email;
    QString cell;

    friend bool operator==(const ReceiptCustomerLabels&, const ReceiptCustomerLabels&) = default;
};

// The captions of a sale line.
struct ReceiptLineLabels {
    QString basePrice;
    QString discount;
    QString quantity;
    QString lineTotal;

    friend bool operator==(const ReceiptLineLabels&, const ReceiptLineLabels&) = default;
};

// The captions of the totals under the lines and of the change handed back.
struct ReceiptTotalLabels {
    QString totalDue;
    QString invoiceAmount;
    QString balanceLeft;
    QString vatCharged;
    QString itemCount;
    QString totalDiscount;
    QString change;
    QString chargedToAccount;

    friend bool operator==(const ReceiptTotalLabels&, const ReceiptTotalLabels&) = default;
};

// The duty-free passenger block; `passportNumber` also captions a customer's passport.
struct ReceiptPassengerLabels {
    QString title;
    QString firstName;
    QString surname;
    QString passportNumber;
    QString travelClass;
    QString gender;
    QString seat;
    QString destination;
    QString flightNumber;
    QString carrier;

    friend bool operator==(const ReceiptPassengerLabels&, const ReceiptPassengerLabels&) = default;
};

// The captions of a credit-note slip.
struct ReceiptCreditNoteLabels {
    QString title;
    QString number;
    QString originalValue;
    QString amountUsed;
    QString remainingBalance;

    friend bool operator==(const ReceiptCreditNoteLabels&, const ReceiptCreditNoteLabels&) = default;
};

// The printed texts of receipts and credit-note slips, part by part of the slip. The reprint
// feature passes label texts as a map keyed by field names ("invoiceTitle", "customerNumber",
// "passengerClass", ...; receipt_labels.cpp lists them).
struct ReceiptLabels {
    ReceiptTitleLabels titles;
    ReceiptHeaderLabels header;
    ReceiptCustomerLabels customer;
    ReceiptLineLabels lines;
    ReceiptTotalLabels totals;
    ReceiptPassengerLabels passenger;
    ReceiptCreditNoteLabels creditNote;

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
