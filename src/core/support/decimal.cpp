#include "core/support/decimal.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <system_error>

namespace valtora {

// fromInt() and toInt64() hand 64-bit integers to GMP through its `long` interface.
static_assert(sizeof(long) == sizeof(std::int64_t), "Decimal expects a 64-bit long");

namespace {

// Largest exponent magnitude parseLenient() accepts. Every double fits well inside it.
constexpr std::int64_t maxExponent = 1000;

bool isAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

mpz_class powerOfTen(unsigned long exponent)
{
    mpz_class result;
    mpz_ui_pow_ui(result.get_mpz_t(), 10, exponent);
    return result;
}

mpq_class fraction(const mpz_class& numerator, const mpz_class& denominator)
{
    mpq_class result(numerator, denominator);
    result.canonicalize();
    return result;
}

unsigned long checkedPlaces(int places)
{
    if (places < 0) throw std::invalid_argument("Decimal places must not be negative.");
    return static_cast<unsigned long>(places);
}

// The number of decimal places needed to write `value` exactly, or nothing when its expansion
// does not terminate. A reduced fraction needs max(a, b) places when its denominator is 2^a 5^b.
std::optional<unsigned long> exactPlaces(const mpq_class& value)
{
    mpz_class rest = value.get_den();
    const mp_bitcnt_t twos = mpz_scan1(rest.get_mpz_t(), 0);
    mpz_fdiv_q_2exp(rest.get_mpz_t(), rest.get_mpz_t(), twos);
    const mpz_class five = 5;
    const mp_bitcnt_t fives = mpz_remove(rest.get_mpz_t(), rest.get_mpz_t(), five.get_mpz_t());
    if (rest != 1) return std::nullopt;
    return std::max(twos, fives);
}

// Writes scaled / 10^places with exactly `places` decimals.
std::string writeScaled(const mpz_class& scaled, unsigned long places)
{
    std::string text = mpz_class(scaled < 0 ? -scaled : scaled).get_str(10);
    if (text.size() <= places) text.insert(0, places + 1 - text.size(), '0');
    if (places > 0) text.insert(text.size() - places, 1, '.');
    if (scaled < 0) text.insert(0, 1, '-');
    return text;
}

std::optional<mpq_class> parseRational(std::string_view text, bool allowExponent)
{
    std::size_t pos = 0;
    const auto takeSign = [&] {
        const bool negative = pos < text.size() && text[pos] == '-';
        if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) ++pos;
        return negative;
    };
    const auto takeDigits = [&] {
        const std::size_t start = pos;
        while (pos < text.size() && isAsciiDigit(text[pos])) ++pos;
        return text.substr(start, pos - start);
    };

    const bool negative = takeSign();
    const std::string_view whole = takeDigits();
    std::string_view fractional;
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        fractional = takeDigits();
    }
    if (whole.empty() && fractional.empty()) return std::nullopt;

    std::int64_t exponent = 0;
    if (allowExponent && pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
        ++pos;
        const bool negativeExponent = takeSign();
        const std::string_view digits = takeDigits();
        if (digits.empty()) return std::nullopt;
        const auto parsed = std::from_chars(digits.data(), digits.data() + digits.size(), exponent);
        if (parsed.ec != std::errc{} || exponent > maxExponent) return std::nullopt;
        if (negativeExponent) exponent = -exponent;
    }
    if (pos != text.size()) return std::nullopt;

    // Base 10 explicitly: GMP's automatic base would read "010" as octal.
    mpz_class numerator(std::string(whole).append(fractional), 10);
    if (negative) numerator = -numerator;
    const std::int64_t scale = static_cast<std::int64_t>(fractional.size()) - exponent;
    if (scale >= 0) return fraction(numerator, powerOfTen(static_cast<unsigned long>(scale)));
    return mpq_class(mpz_class(numerator * powerOfTen(static_cast<unsigned long>(-scale))));
}

} // namespace

Decimal Decimal::fromInt(std::int64_t value)
{
    return Decimal(mpq_class(static_cast<long>(value)));
}

std::optional<Decimal> Decimal::parse(std::string_view text)
{
    auto value = parseRational(text, false);
    if (!value) return std::nullopt;
    return Decimal(std::move(*value));
}

std::optional<Decimal> Decimal::parseLenient(std::string_view text)
{
    auto value = parseRational(text, true);
    if (!value) return std::nullopt;
    return Decimal(std::move(*value));
}

Decimal Decimal::fromDouble(double value)
{
    if (!std::isfinite(value))
        throw std::domain_error("Cannot convert NaN or infinity to a decimal.");
    std::array<char, 64> buffer{};
    const auto written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    // The shortest form uses an exponent where that is shorter ("1e-07", "1e+22").
    return Decimal(parseRational({buffer.data(), written.ptr}, true).value());
}

Decimal operator+(const Decimal& a, const Decimal& b)
{
    return Decimal(mpq_class(a.value_ + b.value_));
}

Decimal operator-(const Decimal& a, const Decimal& b)
{
    return Decimal(mpq_class(a.value_ - b.value_));
}

Decimal operator*(const Decimal& a, const Decimal& b)
{
    return Decimal(mpq_class(a.value_ * b.value_));
}

Decimal operator/(const Decimal& a, const Decimal& b)
{
    // GMP itself would abort the process on a zero divisor.
    if (b.isZero()) throw std::domain_error("Division by zero.");
    return Decimal(mpq_class(a.value_ / b.value_));
}

Decimal Decimal::operator-() const
{
    return Decimal(mpq_class(-value_));
}

bool operator==(const Decimal& a, const Decimal& b)
{
    return mpq_equal(a.value_.get_mpq_t(), b.value_.get_mpq_t()) != 0;
}

std::strong_ordering operator<=>(const Decimal& a, const Decimal& b)
{
    return mpq_cmp(a.value_.get_mpq_t(), b.value_.get_mpq_t()) <=> 0;
}

Decimal Decimal::abs() const
{
    return signum() < 0 ? -*this : *this;
}

bool Decimal::isZero() const
{
    return signum() == 0;
}

int Decimal::signum() const
{
    return sgn(value_);
}

bool Decimal::isTerminating() const
{
    return exactPlaces(value_).has_value();
}

Decimal Decimal::truncated(int places) const
{
    return rounded(places, Rounding::towardZero);
}

Decimal Decimal::roundedHalfAwayFromZero(int places) const
{
    return rounded(places, Rounding::halfAwayFromZero);
}

Decimal Decimal::roundedHalfEven(int places) const
{
    return rounded(places, Rounding::halfEven);
}

Decimal Decimal::rounded(int places, Rounding mode) const
{
    const mpz_class scale = powerOfTen(checkedPlaces(places));
    const mpz_class& denominator = value_.get_den();
    const mpz_class scaled = value_.get_num() * scale;

    // Truncating division: the quotient is cut towards zero and the remainder keeps the sign of
    // the value, so negative values round as the mirror image of positive ones.
    mpz_class quotient;
    mpz_class remainder;
    mpz_tdiv_qr(quotient.get_mpz_t(), remainder.get_mpz_t(), scaled.get_mpz_t(),
                denominator.get_mpz_t());
    if (mode != Rounding::towardZero && remainder != 0) {
        // Compare the discarded part with half a unit of the last kept place.
        const mpz_class twiceRemainder = remainder * 2;
        const int half = mpz_cmpabs(twiceRemainder.get_mpz_t(), denominator.get_mpz_t());
        const bool quotientOdd = mpz_odd_p(quotient.get_mpz_t()) != 0;
        if (half > 0 || (half == 0 && (mode == Rounding::halfAwayFromZero || quotientOdd)))
            quotient += sgn(scaled);
    }
    return Decimal(fraction(quotient, scale));
}

Decimal Decimal::divideExactOrCut(const Decimal& divisor, int places) const
{
    checkedPlaces(places); // refused even when a terminating quotient would not need it
    const Decimal quotient = *this / divisor;
    return quotient.isTerminating() ? quotient : quotient.truncated(places);
}

std::string Decimal::toString() const
{
    const std::optional<unsigned long> places = exactPlaces(value_);
    if (!places)
        throw std::logic_error("Decimal::toString: the value has no finite decimal expansion; "
                               "cut or round it first.");
    const mpz_class scaled = value_.get_num() * powerOfTen(*places) / value_.get_den();
    return writeScaled(scaled, *places);
}

std::string Decimal::toFixed(int places) const
{
    const Decimal roundedValue = roundedHalfAwayFromZero(places);
    const unsigned long count = checkedPlaces(places);
    // Exact: the rounded value has at most `count` decimals.
    const mpz_class scaled =
        roundedValue.value_.get_num() * powerOfTen(count) / roundedValue.value_.get_den();
    return writeScaled(scaled, count);
}

double Decimal::toDouble() const
{
    // GMP's conversion truncates towards zero (0.1 would come back one step below the double 0.1),
    // so finish the rounding here: compare the value with the midpoint between the truncated
    // double and its neighbour away from zero.
    const double truncated = value_.get_d();
    if (std::isinf(truncated) || mpq_class(truncated) == value_) return truncated;

    const int sign = sgn(value_);
    const double away = std::nextafter(truncated, sign * std::numeric_limits<double>::infinity());
    const mpq_class low(truncated);
    // Past the largest double the neighbour is infinity; use the step just below it instead.
    const mpq_class step = std::isinf(away)
                               ? mpq_class(low - mpq_class(std::nextafter(truncated, 0.0)))
                               : mpq_class(mpq_class(away) - low);
    const mpq_class midpoint = low + step / 2;
    const int beyondMidpoint = cmp(value_, midpoint) * sign;
    const bool truncatedOdd = (std::bit_cast<std::uint64_t>(truncated) & 1U) != 0;
    return beyondMidpoint > 0 || (beyondMidpoint == 0 && truncatedOdd) ? away : truncated;
}

std::optional<std::int64_t> Decimal::toInt64() const
{
    if (value_.get_den() != 1 || !value_.get_num().fits_slong_p()) return std::nullopt;
    return static_cast<std::int64_t>(value_.get_num().get_si());
}

} // namespace valtora
