#pragma once

// Exact decimal numbers for money, quantities and rates. A Decimal holds an exact rational value,
// so sums, products and quotients never pick up binary floating-point error: 1/3 stays 1/3 until
// a rule decides where to cut or round it. Values are kept in lowest terms, which makes equality
// and ordering exact (1.10 == 1.1).

#include <gmpxx.h>

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace valtora {

class Decimal {
public:
    // Zero.
    Decimal() = default;

    static Decimal fromInt(std::int64_t value);

    // Plain decimal text only: an optional '-' or '+', ASCII digits and at most one '.', with at
    // least one digit ("-12.50", "1.", ".5"). Whitespace, exponents, grouping separators and
    // non-ASCII digits are refused; callers trim first.
    static std::optional<Decimal> parse(std::string_view text);

    // parse() plus an exponent ("1.5e-3", "2E+2"), the form JSON numbers may arrive in. Exponents
    // above 1000 in magnitude are refused so that a hostile document cannot ask for a number with
    // millions of digits.
    static std::optional<Decimal> parseLenient(std::string_view text);

    // Converts through the shortest text that reads back as the same double, so 0.1 becomes
    // exactly 1/10 rather than the binary fraction nearest to it. Throws std::domain_error for
    // NaN and infinities.
    static Decimal fromDouble(double value);

    friend Decimal operator+(const Decimal& a, const Decimal& b);
    friend Decimal operator-(const Decimal& a, const Decimal& b);
    friend Decimal operator*(const Decimal& a, const Decimal& b);
    // Throws std::domain_error("Division by zero.") when b is zero.
    friend Decimal operator/(const Decimal& a, const Decimal& b);
    Decimal operator-() const;

    friend bool operator==(const Decimal& a, const Decimal& b);
    friend std::strong_ordering operator<=>(const Decimal& a, const Decimal& b);

    Decimal abs() const;
    bool isZero() const;
    int signum() const; // -1, 0 or 1

    // True when the value has a finite decimal expansion (its denominator has no prime factors
    // other than 2 and 5), that is, when toString() can write it.
    bool isTerminating() const;

    // Cutting and rounding at `places` decimal places. Negative values behave as the mirror image
    // of positive ones. A negative `places` throws std::invalid_argument.
    Decimal truncated(int places) const;               // towards zero: -1.239 -> -1.23
    Decimal roundedHalfAwayFromZero(int places) const; // 2.345 -> 2.35, -2.345 -> -2.35
    Decimal roundedHalfEven(int places) const;         // 2.345 -> 2.34, 2.355 -> 2.36

    // The quotient itself when it terminates, otherwise the quotient truncated at `places`: the
    // "exact when the quotient terminates, else cut at N places" rule of tax and unit-price
    // calculations. A terminating quotient keeps all its digits, even beyond `places`. Throws like
    // operator/ for a zero divisor, and std::invalid_argument for a negative `places`.
    Decimal divideExactOrCut(const Decimal& divisor, int places) const;

    // Plain text with the fewest digits: "12.3", "-0.05", "0.5", "0"; never an exponent or "-0".
    // Throws std::logic_error when the value does not terminate (1/3): cut or round it first, so
    // that which digits are kept is always the caller's explicit decision.
    std::string toString() const;

    // Rounds half away from zero and writes exactly `places` decimals: "12.30", "-0.05", "0.00"
    // (never "-0.00"). A negative `places` throws std::invalid_argument.
    std::string toFixed(int places) const;

    // The nearest double (ties to even), for the few places where a rule asks for floating point,
    // such as an SQL REAL column. Values beyond the range of double become infinities.
    double toDouble() const;

    // The value as an integer; nothing when it has a fractional part or does not fit.
    std::optional<std::int64_t> toInt64() const;

private:
    enum class Rounding { towardZero, halfAwayFromZero, halfEven };

    explicit Decimal(mpq_class value) : value_(std::move(value)) {}
    Decimal rounded(int places, Rounding mode) const;

    mpq_class value_; // always in lowest terms with a positive denominator
};

} // namespace valtora
