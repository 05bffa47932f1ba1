#pragma once

#include "core/support/decimal.h"

#include <QString>
#include <QtGlobal>

namespace valtora {

// A cash or debtor customer of a sale, a return or a payment. Names read from the database arrive
// masked; the receipt passport number is the only field the sale itself changes.
struct LocalCustomer {
    qint64 id = 0; // the ERP's customer id
    QString customerNo;
    QString displayName; // the company, else the (masked) first name and surname
    QString firstName;
    QString surname;
    QString company;
    QString email;
    QString cell;
    Decimal discountPercentage;            // applied to every line of the sale
    bool withoutVat = false;               // sold to at the zero VAT rate
    QString type = QStringLiteral("CASH"); // "CASH" or "DEBTOR"
    bool cashOnly = false;                 // the account may not be charged
    QString address;
    QString city;
    QString state;
    QString country;
    QString postalCode;
    QString phone;
    QString vatNo;
    QString crn; // company registration number
    QString receiptPassportNumber;
    Decimal balance;
    Decimal creditLimit;

    bool isDebtor() const { return type.trimmed().toUpper() == QLatin1String("DEBTOR"); }

    LocalCustomer copyWith(QString newReceiptPassportNumber) const
    {
        LocalCustomer copy = *this;
        copy.receiptPassportNumber = std::move(newReceiptPassportNumber);
        return copy;
    }

    friend bool operator==(const LocalCustomer&, const LocalCustomer&) = default;
};

} // namespace valtora
