#include "features/sales/domain/codes/duty_free_scan_decoder.h"

namespace valtora {

namespace {

// A passport zone is two lines of 44 characters; a boarding pass's mandatory part is 58.
constexpr qsizetype mrzLineLength = 44;
constexpr qsizetype mrzLength = 2 * mrzLineLength;
constexpr qsizetype boardingPassMinimumLength = 58;

bool isAsciiLetter(QChar c)
{
    return c >= u'A' && c <= u'Z';
}

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool isAsciiLetterOrDigit(QChar c)
{
    return isAsciiLetter(c) || isAsciiDigit(c);
}

bool isMrzCharacter(QChar c)
{
    return isAsciiLetterOrDigit(c) || c == u'<';
}

template <typename Predicate> bool all(QStringView text, Predicate predicate)
{
    for (const QChar c : text) {
        if (!predicate(c)) return false;
    }
    return true;
}

// Upper-cases one character at a time with the simple case mapping. Both formats address their
// fields by column, so a character must never become two (as a full mapping turns "ß" into "SS"):
// that would move every later field of a boarding pass.
QString upperCasedInPlace(QStringView text)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            const char32_t upper = QChar::toUpper(QChar::surrogateToUcs4(c, text[i + 1]));
            if (QChar::requiresSurrogates(upper)) {
                result.append(QChar(QChar::highSurrogate(upper)));
                result.append(QChar(QChar::lowSurrogate(upper)));
            } else {
                result.append(c);
                result.append(text[i + 1]);
            }
            ++i;
            continue;
        }
        const char32_t upper = QChar::toUpper(char32_t(c.unicode()));
        result.append(QChar::requiresSurrogates(upper) ? c : QChar(upper));
    }
    return result;
}

// A name part of the zone: each run of fillers stands for one blank.
QString nameFromMrz(QStringView part)
{
    QString name;
    name.reserve(part.size());
    bool inFillers = false;
    for (const QChar c : part) {
        if (c == u'<') {
            if (!inFillers) name.append(u' ');
            inFillers = true;
        } else {
            name.append(c);
            inFillers = false;
        }
    }
    return name.trimmed();
}

// Boarding-pass field of the columns first to last, both included, without surrounding blanks.
QString column(const QString& text, qsizetype first, qsizetype last)
{
    return text.mid(first, last - first + 1).trimmed();
}

// Seats are printed with leading zeros ("012A"); the receipt shows the seat as the passenger knows
// it. At least one digit is kept before the letter, and a seat that is not digits and one letter
// ("0000", "0A1") is kept as printed.
QString seatWithoutLeadingZeros(const QString& seat)
{
    const qsizetype length = seat.size();
    if (length < 3 || seat[0] != u'0' || !isAsciiLetter(seat[length - 1])) return seat;
    if (!all(QStringView(seat).first(length - 1), isAsciiDigit)) return seat;
    qsizetype zeros = 0;
    while (zeros < length - 2 && seat[zeros] == u'0')
        ++zeros;
    return seat.mid(zeros);
}

} // namespace

int DutyFreeScanDecoder::mrzCheckDigit(QStringView text)
{
    static constexpr int weights[] = {7, 3, 1};
    int sum = 0;
    qsizetype position = 0;
    for (const QChar c : text) {
        int value = 0;
        if (isAsciiDigit(c)) {
            value = c.unicode() - u'0';
        } else if (isAsciiLetter(c)) {
            value = c.unicode() - u'A' + 10;
        }
        sum = (sum + value * weights[position % 3]) % 10;
        ++position;
    }
    return sum;
}

std::optional<PassportScanData> DutyFreeScanDecoder::passport(QStringView scannedText)
{
    // A scanner sends the two lines with a line break between them, and a cashier may type blanks.
    QString withoutSpaces;
    withoutSpaces.reserve(scannedText.size());
    for (const QChar c : scannedText) {
        if (!c.isSpace()) withoutSpaces.append(c);
    }
    const QString zone = upperCasedInPlace(withoutSpaces);
    if (zone.size() < mrzLength || !zone.startsWith(u"P<")) return std::nullopt;

    const QStringView line1 = QStringView(zone).sliced(0, mrzLineLength);
    const QStringView line2 = QStringView(zone).sliced(mrzLineLength, mrzLineLength);
    if (!all(line1, isMrzCharacter) || !all(line2, isMrzCharacter)) return std::nullopt;

    const QStringView documentNumber = line2.sliced(0, 9);
    const QChar checkDigit = line2[9];
    if (!isAsciiDigit(checkDigit) || checkDigit.unicode() - u'0' != mrzCheckDigit(documentNumber)) {
        return std::nullopt;
    }
    const QString passportNumber = documentNumber.toString().remove(u'<').trimmed();
    if (passportNumber.isEmpty()) return std::nullopt;

    const QChar sex = line2[20];

    // After the document code, its filler and the issuing state: surname "<<" given names.
    const QStringView names = line1.sliced(5);
    const qsizetype separator = names.indexOf(u"<<");
    const QStringView surnamePart = separator < 0 ? names : names.first(separator);
    const QStringView givenNamesPart = separator < 0 ? QStringView() : names.sliced(separator + 2);

    return PassportScanData{
        .givenNames = nameFromMrz(givenNamesPart),
        .surname = nameFromMrz(surnamePart),
        .passportNumber = passportNumber,
        .sex = (sex == u'M' || sex == u'F') ? QString(sex) : QString(),
    };
}

std::optional<BoardingPassScanData> DutyFreeScanDecoder::boardingPass(QStringView scannedText)
{
    qsizetype end = scannedText.size();
    while (end > 0 && scannedText[end - 1].isSpace())
        --end;
    const QString text = upperCasedInPlace(scannedText.first(end));
    if (text.size() < boardingPassMinimumLength) return std::nullopt;

    // Format code "M" and the number of legs encoded, at least one.
    if (text[0] != u'M' || !isAsciiDigit(text[1]) || text[1] == u'0') return std::nullopt;

    // "SURNAME/GIVEN NAMES/TITLE": whatever follows the first "/" belongs to the given names.
    const QString name = column(text, 2, 21);
    const qsizetype slash = name.indexOf(u'/');
    const QString surname = (slash < 0 ? name : name.first(slash)).trimmed();
    const QString givenNames = slash < 0 ? QString() : name.sliced(slash + 1).replace(u'/', u' ').trimmed();

    const QString destination = column(text, 33, 35);
    const QString carrier = column(text, 36, 38);
    const QString flightNumber = column(text, 39, 43);
    const QString passengerClass = column(text, 47, 47);
    const QString seat = seatWithoutLeadingZeros(column(text, 48, 51));

    if (passengerClass.isEmpty() || seat.isEmpty() || all(seat, [](QChar c) { return c == u'0'; })) {
        return std::nullopt;
    }
    if (destination.size() != 3 || !all(destination, isAsciiLetter)) return std::nullopt;
    if (carrier.size() < 2 || carrier.size() > 3 || !all(carrier, isAsciiLetterOrDigit)) return std::nullopt;
    if (flightNumber.isEmpty() || flightNumber.size() > 5 || !all(flightNumber, isAsciiLetterOrDigit)) {
        return std::nullopt;
    }

    return BoardingPassScanData{
        .givenNames = givenNames,
        .surname = surname,
        .passengerClass = passengerClass,
        .seat = seat,
        .destination = destination,
        .flightNumber = flightNumber,
        .carrier = carrier,
    };
}

} // namespace valtora
