#pragma once

// Reads a passenger's passport and boarding pass, scanned with a keyboard-emulating scanner, into
// the details a duty-free sale must carry. Both readers are pure and answer nothing, rather than
// failing, for text that does not fit its format: the cashier can always type the details instead.

#include <QString>
#include <QStringView>

#include <optional>

namespace valtora {

// What the machine-readable zone of a passport gives.
struct PassportScanData {
    QString givenNames;     // blanks between names; may be empty
    QString surname;        // blanks between parts; may be empty
    QString passportNumber; // never empty; letters A-Z and digits only
    QString sex;            // "M", "F" or ""

    friend bool operator==(const PassportScanData&, const PassportScanData&) = default;
};

// What the first leg of a bar-coded boarding pass gives.
struct BoardingPassScanData {
    QString givenNames; // may be empty
    QString surname;
    QString passengerClass; // exactly one character (the compartment code)
    QString seat;           // never empty, never only zeros; "012A" is given as "12A"
    QString destination;    // three letters A-Z
    QString flightNumber;   // 1 to 5 letters or digits, as printed ("0117" keeps its zero)
    QString carrier;        // 2 or 3 letters or digits

    friend bool operator==(const BoardingPassScanData&, const BoardingPassScanData&) = default;
};

class DutyFreeScanDecoder {
public:
    DutyFreeScanDecoder() = delete;

    // The two-line passport zone (44 characters a line, type code "P<"), typed as one run or
    // scanned as two lines, in any letter case; white space anywhere is ignored. Only the
    // document number's check digit is verified.
    static std::optional<PassportScanData> passport(QStringView scannedText);

    // A boarding pass of format code "M" with at least one leg; only the passenger name and the
    // first leg's destination, carrier, flight, class and seat are read. Trailing white space is
    // ignored; leading white space shifts the columns and so makes the scan unreadable.
    static std::optional<BoardingPassScanData> boardingPass(QStringView scannedText);

    // The machine-readable-zone check digit, 0 to 9: digits count as their value, A-Z as 10 to 35,
    // anything else (the filler "<", lower-case letters) as 0, weighted 7, 3, 1 repeatedly.
    static int mrzCheckDigit(QStringView text);
};

} // namespace valtora
