#pragma once

#include <QString>

namespace valtora {

// A customer to be created in the ERP, as the customer form delivers it. The texts arrive as typed;
// the repository and the creation client trim them. The form leaves the five address fields and
// the receipt passport number empty.
struct LocalCustomerDraft {
    QString firstName;
    QString surname;
    QString company;
    QString email;
    QString cell;
    QString address;
    QString city;
    QString state;
    QString country;
    QString postalCode;
    QString phone;
    QString vatNo;
    QString crn; // company registration number
    bool withoutVat = false;
    QString receiptPassportNumber;

    friend bool operator==(const LocalCustomerDraft&, const LocalCustomerDraft&) = default;
};

// What the ERP needs before it creates a customer, checked on the trimmed texts: a first name, a
// surname or a company; an e-mail address, when given, of the form name@domain.tld (no blanks, one
// at sign); a company, when given, with both its VAT and registration numbers. Throws
// InvalidCheckoutException.
void checkCustomerDraft(const LocalCustomerDraft& draft);

} // namespace valtora
