#pragma once

#include <QString>

namespace valtora {

// The passenger's particulars that every sale at a duty-free branch carries and its receipt prints.
struct ReceiptDutyFreeDetails {
    QString firstName;
    QString surname;
    QString passportNumber;
    QString passengerClass;
    QString gender;
    QString seat;
    QString destination;
    QString flightNumber;
    QString carrier;

    // All nine particulars are given (none blank after trimming).
    bool isComplete() const
    {
        for (const QString* field : {&firstName, &surname, &passportNumber, &passengerClass, &gender, &seat,
                                     &destination, &flightNumber, &carrier}) {
            if (field->trimmed().isEmpty()) return false;
        }
        return true;
    }

    friend bool operator==(const ReceiptDutyFreeDetails&, const ReceiptDutyFreeDetails&) = default;
};

} // namespace valtora
