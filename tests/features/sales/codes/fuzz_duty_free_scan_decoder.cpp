// Feeds arbitrary scans to the passport and boarding-pass readers and checks what every answer must
// satisfy, whatever the input: the fields a receipt prints are well formed, and white space and
// letter case never change the reading.

#include "features/sales/domain/codes/duty_free_scan_decoder.h"
#include "fuzz_text.h"

#include <cstddef>
#include <cstdint>

using valtora::DutyFreeScanDecoder;
using valtora::fuzz::require;

namespace {

bool isLetter(QChar c)
{
    return c >= u'A' && c <= u'Z';
}

bool isLetterOrDigit(QChar c)
{
    return isLetter(c) || (c >= u'0' && c <= u'9');
}

template <typename Predicate> bool all(const QString& text, Predicate predicate)
{
    for (const QChar c : text) {
        if (!predicate(c)) return false;
    }
    return true;
}

// Words of the zone's characters (A-Z, and digits, which the name field does not forbid) separated
// by single blanks.
bool isZoneName(const QString& name)
{
    if (name.isEmpty()) return true;
    if (name.front() == u' ' || name.back() == u' ' || name.contains(QStringLiteral("  "))) return false;
    return all(name, [](QChar c) { return isLetterOrDigit(c) || c == u' '; });
}

bool isTrimmed(const QString& text)
{
    return text == text.trimmed();
}

void checkPassport(const QString& text)
{
    const auto data = DutyFreeScanDecoder::passport(text);
    if (!data) return;
    require(!data->passportNumber.isEmpty() && data->passportNumber.size() <= 9);
    require(all(data->passportNumber, isLetterOrDigit));
    require(data->sex.isEmpty() || data->sex == u"M" || data->sex == u"F");
    require(isZoneName(data->givenNames) && isZoneName(data->surname));

    // A zone reads the same in lower case and when broken over two lines.
    require(DutyFreeScanDecoder::passport(text.toLower()) == data);
    QString broken = text;
    broken.insert(text.size() / 2, QStringLiteral(" \r\n\t"));
    require(DutyFreeScanDecoder::passport(broken) == data);
}

void checkBoardingPass(const QString& text)
{
    const auto data = DutyFreeScanDecoder::boardingPass(text);
    if (!data) return;
    require(data->destination.size() == 3 && all(data->destination, isLetter));
    require(data->carrier.size() >= 2 && data->carrier.size() <= 3 && all(data->carrier, isLetterOrDigit));
    require(data->flightNumber.size() >= 1 && data->flightNumber.size() <= 5 &&
            all(data->flightNumber, isLetterOrDigit));
    require(data->passengerClass.size() == 1 && !data->passengerClass.front().isSpace());
    require(!data->seat.isEmpty() && data->seat.size() <= 4 && isTrimmed(data->seat));
    require(!all(data->seat, [](QChar c) { return c == u'0'; }));
    require(isTrimmed(data->surname) && isTrimmed(data->givenNames));
    require(!data->surname.contains(u'/') && !data->givenNames.contains(u'/'));

    // Trailing white space, as a scanner's line end, never changes the reading.
    require(DutyFreeScanDecoder::boardingPass(text + QStringLiteral(" \r\n")) == data);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = valtora::fuzz::scannedText(data, size);
    const int digit = DutyFreeScanDecoder::mrzCheckDigit(text);
    require(digit >= 0 && digit <= 9);
    checkPassport(text);
    checkBoardingPass(text);
    return 0;
}
