/*
 * Checks exact decimal arithmetic against tables of decimal text: parsing, the four operators,
 * comparison, three ways of rounding, printing, and conversion to and from double and 64-bit
 * integers. Where a slot has a twin ending in _data, the twin fills a table and the slot runs once
 * per row, fetching the columns by name. Operands written as text go through value(), which relies
 * on parseLenient() and division, so a fault in either shows up in many tables at once. Many
 * results are compared as text, because that pins the canonical form as well as the number.
 */
#include "core/support/decimal.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTest>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>

using valtora::Decimal;

namespace valtora {

// Lets QCOMPARE print Decimals; a non-terminating value is shown cut, followed by "...".
char* toString(const Decimal& value)
{
    // toString() throws for a non-terminating value, so such a value is cut to 20 places first.
    // Two values that differ only after the 20th place therefore print alike in a failure message,
    // although the comparison itself told them apart.
    const std::string text =
        value.isTerminating() ? value.toString() : value.truncated(20).toString() + "...";
    // Qt Test releases the returned text with delete[], which matches the allocation made by
    // qstrdup(); a pointer into the local string would dangle.
    return qstrdup(text.c_str());
}

} // namespace valtora

Q_DECLARE_METATYPE(valtora::Decimal)

namespace {

// Stands for "no value" in the parse tables. Angle brackets cannot occur in the text of a number,
// so the marker cannot be mistaken for a parsed result.
const QByteArray refused = "<refused>";

// Passes the length explicitly, so a NUL inside the text reaches the parser instead of ending the
// input. The view borrows the bytes: the array must outlive it, which a temporary does until the
// end of the full expression.
std::string_view view(const QByteArray& bytes)
{
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

QByteArray bytes(const std::string& text)
{
    return QByteArray::fromStdString(text);
}

// A test value written as decimal text ("-2.345", "1e400") or as a fraction of two such texts
// ("2/3"), so that non-terminating values can appear in data tables.
Decimal value(const QByteArray& text)
{
    // For "-2/3" the slash is at index 2, so the numerator is "-2" and the divisor "3"; a sign
    // belongs to its own part. Calling value() on the parse result makes a mistyped test value
    // throw instead of quietly becoming some other number.
    const qsizetype slash = text.indexOf('/');
    if (slash < 0) return Decimal::parseLenient(view(text)).value();
    return Decimal::parseLenient(view(text.left(slash))).value() /
           Decimal::parseLenient(view(text.mid(slash + 1))).value();
}

Decimal twoToThe(int exponent)
{
    Decimal power = Decimal::fromInt(1);
    // Multiplies step by step in Decimal, so the power is exact even far outside the range of
    // double. A negative exponent builds the positive power first and divides once: twoToThe(-2)
    // is 1 / 4, and an exponent of 0 skips the loop and gives 1.
    for (int i = 0; i < std::abs(exponent); ++i) power = power * Decimal::fromInt(2);
    return exponent < 0 ? Decimal::fromInt(1) / power : power;
}

// Compares bit patterns, because QCOMPARE on doubles allows a small relative difference and would
// accept a neighbouring value. It also tells -0.0 from 0.0, which == does not.
bool sameDouble(double a, double b)
{
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

} // namespace

// Qt Test runs the private slots in the order declared here. It finds the table for a slot by the
// suffix _data, so the two names must be changed together.
class TestDecimal : public QObject {
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void arithmetic_data();
    void arithmetic();
    void divisionByZeroThrows();
    void signAndMagnitude_data();
    void signAndMagnitude();
    void comparison_data();
    void comparison();
    void isTerminating_data();
    void isTerminating();
    void rounding_data();
    void rounding();
    void negativePlacesAreRefused();
    void divideExactOrCut_data();
    void divideExactOrCut();
    void toStringRefusesNonTerminatingValues();
    void toFixed_data();
    void toFixed();
    void fromDouble_data();
    void fromDouble();
    void fromDoubleRefusesNonFiniteValues();
    void toDouble_data();
    void toDouble();
    void doublesRoundTrip();
    void toInt64_data();
    void toInt64();
    void workedExamples_data();
    void workedExamples();
};

// Each row gives the canonical text parse() and parseLenient() produce, or `refused`.
void TestDecimal::parse_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("strict");
    QTest::addColumn<QByteArray>("lenient");

    // For input on which the two parsers must agree: plain decimal text that both accept, or
    // malformed text that both refuse.
    const auto both = [](const char* name, const QByteArray& input, const QByteArray& expected) {
        QTest::newRow(name) << input << expected << expected;
    };
    both("zero", "0", "0");
    both("negative zero", "-0", "0");
    both("signed zero with decimals", "+0.000", "0");
    both("trailing zeros dropped", "12.50", "12.5");
    both("negative", "-12.50", "-12.5");
    both("plus sign", "+7", "7");
    both("leading zeros are decimal, not octal", "0089.100", "89.1");
    both("no fraction digits", "1.", "1");
    both("no integer digits", ".5", "0.5");
    both("negative without integer digits", "-.05", "-0.05");
    both("beyond 64 bits", "-123456789012345678901234567890.123456789",
         "-123456789012345678901234567890.123456789");
    both("many decimals", "0.000000000000000000000000000001", "0.000000000000000000000000000001");

    both("empty", "", refused);
    both("point only", ".", refused);
    both("sign only", "-", refused);
    both("plus only", "+", refused);
    both("sign and point", "-.", refused);
    both("two signs", "+-1", refused);
    both("double minus", "--1", refused);
    both("trailing sign", "1-", refused);
    both("two points", "1.2.3", refused);
    both("adjacent points", "1..2", refused);
    both("decimal comma", "1,5", refused);
    both("grouping space", "1 000", refused);
    both("leading space", " 1", refused);
    both("trailing space", "1 ", refused);
    both("leading tab", "\t1", refused);
    both("trailing newline", "1\n", refused);
    both("hexadecimal", "0x1", refused);
    both("underscore separator", "1_000", refused);
    both("nan", "NaN", refused);
    both("infinity", "-Infinity", refused);
    // These two rows hold the UTF-8 bytes of digits from other scripts. Only ASCII digits may
    // count, even where a Unicode-aware digit test would say yes.
    both("arabic-indic digit", "\xd9\xa1", refused);
    both("fullwidth digit", "\xef\xbc\x91", refused);
    // The length of 2 is needed: without it the array would stop at the NUL and hold just "1",
    // which is valid input.
    both("embedded NUL", QByteArray("1\0", 2), refused);
    both("exponent without mantissa", "e5", refused);
    both("exponent after point only", ".e5", refused);
    both("exponent without digits", "1e", refused);
    both("exponent sign without digits", "1e+", refused);
    both("fractional exponent", "1e5.5", refused);
    both("space in exponent", "1e 5", refused);
    both("two exponent signs", "1e--5", refused);
    both("text after exponent", "1.5e-3x", refused);

    // For well-formed exponent notation, which parse() refuses and parseLenient() accepts within
    // limits.
    const auto lenientOnly = [](const char* name, const QByteArray& input,
                                const QByteArray& lenient) {
        QTest::newRow(name) << input << refused << lenient;
    };
    lenientOnly("exponent", "1e5", "100000");
    lenientOnly("negative exponent", "1.5e-3", "0.0015");
    lenientOnly("capital E, plus", "2E+2", "200");
    lenientOnly("negative mantissa", "-2.5e1", "-25");
    lenientOnly("point then exponent", "1.e1", "10");
    lenientOnly("no integer digits, exponent", ".5e-1", "0.05");
    lenientOnly("zero exponent", "12e0", "12");
    lenientOnly("padded exponent", "1e-07", "0.0000001");
    lenientOnly("large, written plainly", "1e30", "1" + QByteArray(30, '0'));
    // The point moves 400 places to the left, so 399 zeros stand between it and the 9. A parser
    // that went through double would return 0 here.
    lenientOnly("beyond double range", "9e-400", "0." + QByteArray(399, '0') + "9");
    // Well formed, but refused for its size, as writing it out would take a million digits. The
    // other rows show exponents of 400 in either direction being accepted.
    lenientOnly("huge exponent", "1e1000000", refused);
    // The exponent itself does not fit in 64 bits; it must be refused and not wrap round to some
    // smaller number.
    lenientOnly("exponent beyond 64 bits", "1e99999999999999999999", refused);
}

void TestDecimal::parse()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, strict);
    QFETCH(QByteArray, lenient);

    // Turns refusal into text as well, so one comparison covers both whether the input was
    // accepted and how it is written back.
    const auto render = [](const std::optional<Decimal>& d) {
        return d ? bytes(d->toString()) : refused;
    };
    QCOMPARE(render(Decimal::parse(view(input))), strict);
    QCOMPARE(render(Decimal::parseLenient(view(input))), lenient);
}

void TestDecimal::arithmetic_data()
{
    QTest::addColumn<QByteArray>("a");
    QTest::addColumn<char>("op");
    QTest::addColumn<QByteArray>("b");
    QTest::addColumn<QByteArray>("expected");

    const auto row = [](const char* a, char op, const char* b, const char* expected) {
        QTest::addRow("%s %c %s", a, op, b) << QByteArray(a) << op << QByteArray(b)
                                             << QByteArray(expected);
    };
    row("0.1", '+', "0.2", "0.3");
    row("-0.05", '+', "0.05", "0");
    row("1.10", '-', "1.1", "0");
    row("5", '-', "7.25", "-2.25");
    row("-1.5", '*', "-2", "3");
    row("0.0001", '*', "0.0001", "0.00000001");
    // The factor is 10^20 - 0.01, so its square is 10^40 - 2 * 10^18 + 0.0001. Every digit must be
    // there, far beyond what a double or a 64-bit integer can hold.
    row("99999999999999999999.99", '*', "99999999999999999999.99",
        "9999999999999999999998000000000000000000.0001");
    row("9223372036854775807", '+', "1", "9223372036854775808");
    row("1", '/', "8", "0.125");
    row("-7", '/', "2", "-3.5");
    row("7", '/', "-0.2", "-35");
    // The operands in this group do not terminate, yet the results are exact: 1/3 + 1/6 is 3/6,
    // printed as 0.5. Storing thirds as cut-off digits would leave 0.4999... or 0.9999... instead.
    row("1/3", '+', "1/6", "0.5");
    row("1/3", '*', "3", "1");
    row("2/3", '-', "1/6", "0.5");
    row("1/3", '/', "2/3", "0.5");
}

void TestDecimal::arithmetic()
{
    QFETCH(QByteArray, a);
    QFETCH(char, op);
    QFETCH(QByteArray, b);
    QFETCH(QByteArray, expected);

    const Decimal x = value(a);
    const Decimal y = value(b);
    const Decimal result = op == '+' ? x + y : op == '-' ? x - y : op == '*' ? x * y : x / y;
    // Checks the number first and then its text. The text is stricter: 1.10 - 1.1 has to print as
    // "0", with no leftover decimals.
    QCOMPARE(result, value(expected));
    QCOMPARE(bytes(result.toString()), expected);
}

void TestDecimal::divisionByZeroThrows()
{
    // Yields true only for a std::domain_error with exactly this message, and false if nothing is
    // thrown. An exception of another type escapes and fails the test.
    const auto expectDivisionByZero = [](auto&& divide) {
        try {
            divide();
        } catch (const std::domain_error& error) {
            return QByteArray(error.what()) == "Division by zero.";
        }
        return false;
    };
    const Decimal one = Decimal::fromInt(1);
    QVERIFY(expectDivisionByZero([&] { return one / Decimal(); }));
    QVERIFY(expectDivisionByZero([&] { return one / value("-0.00"); }));
    // Zero divided by zero is refused in the same way; the dividend makes no difference.
    QVERIFY(expectDivisionByZero([&] { return Decimal() / Decimal(); }));
    QVERIFY(expectDivisionByZero([&] { return one.divideExactOrCut(Decimal(), 2); }));
}

void TestDecimal::signAndMagnitude_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("negated");
    QTest::addColumn<QByteArray>("magnitude");
    QTest::addColumn<int>("signum");

    const auto row = [](const char* input, const char* negated, const char* magnitude, int signum) {
        QTest::newRow(input) << QByteArray(input) << QByteArray(negated) << QByteArray(magnitude)
                             << signum;
    };
    row("2.5", "-2.5", "2.5", 1);
    row("-0.001", "0.001", "0.001", -1);
    // Zero carries no sign, so a negative zero in the input, and the negation of zero, both come
    // out as plain 0 with signum 0.
    row("-0.00", "0", "0", 0);
    row("-1/3", "1/3", "1/3", -1);
}

void TestDecimal::signAndMagnitude()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, negated);
    QFETCH(QByteArray, magnitude);
    QFETCH(int, signum);

    const Decimal x = value(input);
    QCOMPARE(-x, value(negated));
    QCOMPARE(x.abs(), value(magnitude));
    QCOMPARE(x.signum(), signum);
    QCOMPARE(x.isZero(), signum == 0);
}

void TestDecimal::comparison_data()
{
    QTest::addColumn<QByteArray>("a");
    QTest::addColumn<QByteArray>("b");
    QTest::addColumn<int>("order");

    const auto row = [](const char* a, const char* b, int order) {
        QTest::addRow("%s vs %s", a, b) << QByteArray(a) << QByteArray(b) << order;
    };
    row("1.10", "1.1", 0);
    row("2/4", "0.5", 0);
    row("-0", "0.000", 0);
    row("-2", "1", -1);
    row("-0.5", "-0.49", -1);
    // The difference sits in the 23rd decimal place, where both sides would be the same double.
    row("0.1", "0.10000000000000000000001", -1);
    // The 20 written threes fall just short of a third, so the fraction is the larger; on the
    // negative side in the next row the order turns round.
    row("1/3", "0.33333333333333333333", 1);
    row("-1/3", "-0.3333", -1);
    row("100", "99.999", 1);
}

void TestDecimal::comparison()
{
    QFETCH(QByteArray, a);
    QFETCH(QByteArray, b);
    QFETCH(int, order);

    const Decimal x = value(a);
    const Decimal y = value(b);
    // Reduces the ordering to -1, 0 or 1, so it can be compared with the table's number and
    // negated for the swapped operands.
    const auto sign = [](std::strong_ordering o) { return o < 0 ? -1 : o > 0 ? 1 : 0; };
    QCOMPARE(sign(x <=> y), order);
    QCOMPARE(sign(y <=> x), -order);
    // The single order column fixes the outcome of each operator, so == and < are held to the same
    // answer as <=>.
    QCOMPARE(x == y, order == 0);
    QCOMPARE(x != y, order != 0);
    QCOMPARE(x < y, order < 0);
    QCOMPARE(x > y, order > 0);
}

void TestDecimal::isTerminating_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("terminating");

    // A fraction in lowest terms has finitely many decimals exactly when its denominator has no
    // prime factor other than 2 and 5. Reduction comes first: 3/15 is 1/5, or 0.2, whereas 5/35 is
    // 1/7 and does not end.
    const auto row = [](const char* input, bool terminating) {
        QTest::newRow(input) << QByteArray(input) << terminating;
    };
    row("0", true);
    row("-12.345", true);
    row("1/3", false);
    row("1/1024", true);     // only twos
    row("1/1953125", true);  // only fives
    row("3/40", true);
    row("7/6", false);
    row("3/15", true);       // the three cancels
    row("-9/12", true);      // the three cancels
    row("5/35", false);      // a seventh
    // 384000 is 2^10 * 3 * 5^3, so the lone 3 shows only after all the twos and fives have been
    // divided out.
    row("1/384000", false);  // one three among twos and fives
}

void TestDecimal::isTerminating()
{
    QFETCH(QByteArray, input);
    QFETCH(bool, terminating);

    QCOMPARE(value(input).isTerminating(), terminating);
}

void TestDecimal::rounding_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("places");
    QTest::addColumn<QByteArray>("truncated");
    QTest::addColumn<QByteArray>("halfAway");
    QTest::addColumn<QByteArray>("halfEven");

    // The expected columns are, in order, cut towards zero, ties away from zero, and ties to the
    // even digit. The modes can disagree on ties: 2.345 at 2 gives 2.34, 2.35 and 2.34, but 2.355
    // gives 2.35, 2.36 and 2.36, since 5 is odd.
    const auto row = [](const char* input, int places, const char* truncated, const char* halfAway,
                        const char* halfEven) {
        QTest::addRow("%s at %d", input, places) << QByteArray(input) << places
                                                 << QByteArray(truncated)
                                                 << QByteArray(halfAway) << QByteArray(halfEven);
    };
    row("2.345", 2, "2.34", "2.35", "2.34");
    row("-2.345", 2, "-2.34", "-2.35", "-2.34");
    row("2.355", 2, "2.35", "2.36", "2.36");
    row("-2.355", 2, "-2.35", "-2.36", "-2.36");
    row("-1.239", 2, "-1.23", "-1.24", "-1.24");
    row("1.2349999", 2, "1.23", "1.23", "1.23");
    // Slightly more than half is no longer a tie, so both rounding modes go up. A rounding that
    // looked only at the next digit, the 5, would make half-even return 2.34.
    row("2.3450000001", 2, "2.34", "2.35", "2.35");
    row("-2.3450000001", 2, "-2.34", "-2.35", "-2.35");
    row("0.5", 0, "0", "1", "0");
    row("1.5", 0, "1", "2", "2");
    row("2.5", 0, "2", "3", "2");
    row("-0.5", 0, "0", "-1", "0");
    row("-2.5", 0, "-2", "-3", "-2");
    // A negative value that rounds to zero loses its sign, so the text is "0" and not "-0".
    row("-0.004", 2, "0", "0", "0");
    row("-0.005", 2, "0", "-0.01", "0");
    // The carry runs through all the nines and adds an integer digit. The text is "100" because
    // toString() drops trailing zeros; toFixed() is what keeps them.
    row("99.995", 2, "99.99", "100", "100");
    row("-99.995", 2, "-99.99", "-100", "-100");
    // Asking for more places than the value has changes nothing and adds no padding.
    row("1.7", 5, "1.7", "1.7", "1.7");
    row("123", 0, "123", "123", "123");
    // Ties are found on fractions too: 1/8 is 0.125, halfway between 0.12 and 0.13, and half-even
    // keeps the 2.
    row("1/8", 2, "0.12", "0.13", "0.12");
    row("-3/8", 2, "-0.37", "-0.38", "-0.38");
    row("2/3", 2, "0.66", "0.67", "0.67");
    row("-2/3", 2, "-0.66", "-0.67", "-0.67");
    row("1/3", 8, "0.33333333", "0.33333333", "0.33333333");
    row("5/6", 1, "0.8", "0.8", "0.8");
}

void TestDecimal::rounding()
{
    QFETCH(QByteArray, input);
    QFETCH(int, places);
    QFETCH(QByteArray, truncated);
    QFETCH(QByteArray, halfAway);
    QFETCH(QByteArray, halfEven);

    const Decimal x = value(input);
    QCOMPARE(bytes(x.truncated(places).toString()), truncated);
    QCOMPARE(bytes(x.roundedHalfAwayFromZero(places).toString()), halfAway);
    QCOMPARE(bytes(x.roundedHalfEven(places).toString()), halfEven);
}

void TestDecimal::negativePlacesAreRefused()
{
    const Decimal x = value("1.5");
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, x.truncated(-1));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, x.roundedHalfAwayFromZero(-1));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, x.roundedHalfEven(-1));
    // 1.5 / 3 is exactly 0.5, so the number of places would not affect the result, yet a negative
    // one is still refused.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, x.divideExactOrCut(value("3"), -1));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, x.toFixed(-1));
}

void TestDecimal::divideExactOrCut_data()
{
    QTest::addColumn<QByteArray>("dividend");
    QTest::addColumn<QByteArray>("divisor");
    QTest::addColumn<int>("places");
    QTest::addColumn<QByteArray>("expected");

    // The number of places matters only when the quotient does not terminate. 10 / 4 is 2.5
    // whatever the limit, while 2 / 3 at 2 places is cut to 0.66.
    const auto row = [](const char* dividend, const char* divisor, int places,
                        const char* expected) {
        QTest::addRow("%s / %s at %d", dividend, divisor, places)
            << QByteArray(dividend) << QByteArray(divisor) << places << QByteArray(expected);
    };
    row("10", "4", 12, "2.5");
    row("1", "1024", 2, "0.0009765625"); // terminating: all digits kept, beyond `places`
    row("-10", "4", 0, "-2.5");
    row("1", "3", 8, "0.33333333");
    row("2", "3", 2, "0.66"); // cut, not rounded
    row("-2", "3", 2, "-0.66");
    // The quotient is 148.69565..., so cutting gives 148.6956 where rounding at 4 places would
    // give 148.6957.
    row("171.00", "1.15", 4, "148.6956");
}

void TestDecimal::divideExactOrCut()
{
    QFETCH(QByteArray, dividend);
    QFETCH(QByteArray, divisor);
    QFETCH(int, places);
    QFETCH(QByteArray, expected);

    QCOMPARE(bytes(value(dividend).divideExactOrCut(value(divisor), places).toString()), expected);
}

void TestDecimal::toStringRefusesNonTerminatingValues()
{
    // There is no finite text for these values, so toString() throws instead of cutting silently;
    // callers must round first or use toFixed().
    QVERIFY_THROWS_EXCEPTION(std::logic_error, value("1/3").toString());
    QVERIFY_THROWS_EXCEPTION(std::logic_error, value("-2/7").toString());
    QVERIFY_THROWS_EXCEPTION(std::logic_error, value("1/384000").toString());
}

void TestDecimal::toFixed_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("places");
    QTest::addColumn<QByteArray>("expected");

    // toFixed() rounds half away from zero and then pads to exactly the requested number of
    // decimals: 12.3 at 2 becomes "12.30", and at 0 places no point is written.
    const auto row = [](const char* input, int places, const char* expected) {
        QTest::addRow("%s at %d", input, places)
            << QByteArray(input) << places << QByteArray(expected);
    };
    row("12.3", 2, "12.30");
    row("7", 3, "7.000");
    row("-0.05", 2, "-0.05");
    row("0", 2, "0.00");
    row("-0.004", 2, "0.00"); // never "-0.00"
    row("-0.005", 2, "-0.01");
    row("2.345", 2, "2.35");
    row("-2.345", 2, "-2.35");
    row("0.999", 2, "1.00");
    row("-12.5", 0, "-13");
    row("1/3", 4, "0.3333");
    row("2/3", 0, "1");
    // With 21 integer digits, going through double would already lose the cents.
    row("123456789012345678901.005", 2, "123456789012345678901.01");
}

void TestDecimal::toFixed()
{
    QFETCH(QByteArray, input);
    QFETCH(int, places);
    QFETCH(QByteArray, expected);

    QCOMPARE(bytes(value(input).toFixed(places)), expected);
}

void TestDecimal::fromDouble_data()
{
    QTest::addColumn<double>("input");
    QTest::addColumn<QByteArray>("expected");

    // The expected text is the shortest decimal that reads back as the same double, not the full
    // binary expansion, which for 0.1 begins 0.1000000000000000055.
    QTest::newRow("0.1") << 0.1 << QByteArray("0.1");
    QTest::newRow("-0.1") << -0.1 << QByteArray("-0.1");
    QTest::newRow("zero") << 0.0 << QByteArray("0");
    QTest::newRow("negative zero") << -0.0 << QByteArray("0");
    QTest::newRow("2.675") << 2.675 << QByteArray("2.675");
    QTest::newRow("sum of 0.1 and 0.2 in binary") << 0.1 + 0.2 << QByteArray("0.30000000000000004");
    QTest::newRow("1e-7, shortest form has an exponent") << 1e-7 << QByteArray("0.0000001");
    QTest::newRow("1e23, not exactly representable") << 1e23 << "1" + QByteArray(23, '0');
    // The compiler has already rounded the literal to 9007199254740992, a tie settled towards the
    // even neighbour, so that is the value which arrives.
    QTest::newRow("2^53 + 1, not a double") << 9007199254740993.0 << QByteArray("9007199254740992");
    // The shortest form is 1.7976931348623157e308: 17 significant digits followed by 292 zeros
    // make the 309 integer digits.
    QTest::newRow("largest") << DBL_MAX << QByteArray("17976931348623157" + QByteArray(292, '0'));
    QTest::newRow("smallest subnormal") << std::numeric_limits<double>::denorm_min()
                                        << QByteArray("0." + QByteArray(323, '0') + "5");
}

void TestDecimal::fromDouble()
{
    QFETCH(double, input);
    QFETCH(QByteArray, expected);

    QCOMPARE(bytes(Decimal::fromDouble(input).toString()), expected);
}

void TestDecimal::fromDoubleRefusesNonFiniteValues()
{
    // NaN and the infinities have no decimal value, so they are refused with an exception instead
    // of being mapped to some number.
    QVERIFY_THROWS_EXCEPTION(std::domain_error,
                             Decimal::fromDouble(std::numeric_limits<double>::quiet_NaN()));
    QVERIFY_THROWS_EXCEPTION(std::domain_error,
                             Decimal::fromDouble(std::numeric_limits<double>::infinity()));
    QVERIFY_THROWS_EXCEPTION(std::domain_error,
                             Decimal::fromDouble(-std::numeric_limits<double>::infinity()));
}

// toDouble() must round to nearest, ties to even, everywhere in the range of double.
void TestDecimal::toDouble_data()
{
    QTest::addColumn<Decimal>("input");
    QTest::addColumn<double>("expected");

    const double infinity = std::numeric_limits<double>::infinity();
    // The smallest positive double, 2^-1074; below 2^-1022 doubles are spaced by exactly this
    // amount.
    const Decimal smallest = twoToThe(-1074);
    // The largest double is 2^1024 - 2^971, and the next step of that size would reach 2^1024.
    // Half a step is 2^970, so from this value on the result is infinity, while anything smaller
    // still rounds to DBL_MAX.
    const Decimal overflow = twoToThe(1024) - twoToThe(970); // halfway past the largest double

    QTest::newRow("0.1 rounds up, not down") << value("0.1") << 0.1;
    QTest::newRow("-2.675") << value("-2.675") << -2.675;
    QTest::newRow("zero") << Decimal() << 0.0;
    // IEEE division returns the double nearest to the true quotient, so 1.0 / 3.0 is a valid
    // expectation for the exact third.
    QTest::newRow("1/3") << value("1/3") << 1.0 / 3.0;
    QTest::newRow("2/3") << value("2/3") << 2.0 / 3.0;
    QTest::newRow("-2/3") << value("-2/3") << -2.0 / 3.0;
    // 2^53 + 1 lies halfway between the doubles 2^53 and 2^53 + 2, and the first has the even
    // significand. The next row, 2^53 + 3, lies between + 2 and + 4 and goes up for the same
    // reason.
    QTest::newRow("tie goes to even below") << value("9007199254740993") << 9007199254740992.0;
    QTest::newRow("tie goes to even above") << value("9007199254740995") << 9007199254740996.0;
    // The last digit, 18 places down, breaks the tie, so the conversion must not discard a
    // remainder however small it is.
    QTest::newRow("just above a tie") << value("9007199254740993.000000000000000001")
                                      << 9007199254740994.0;
    QTest::newRow("negative tie") << value("-9007199254740995") << -9007199254740996.0;
    QTest::newRow("largest") << twoToThe(1024) - twoToThe(971) << DBL_MAX;
    QTest::newRow("just short of overflow") << overflow - value("0.5") << DBL_MAX;
    QTest::newRow("overflow tie") << overflow << infinity;
    QTest::newRow("negative overflow") << -overflow << -infinity;
    QTest::newRow("far beyond range") << value("1e400") << infinity;
    QTest::newRow("smallest subnormal") << smallest << std::numeric_limits<double>::denorm_min();
    QTest::newRow("half the smallest ties to zero") << smallest / Decimal::fromInt(2) << 0.0;
    // Half of the smallest double is a tie that goes to zero, as the row above shows; adding
    // 1e-400 is enough to tip it upwards.
    QTest::newRow("just above half the smallest")
        << smallest / Decimal::fromInt(2) + value("1e-400")
        << std::numeric_limits<double>::denorm_min();
    // One and a half units lies between 1 and 2 units of the smallest double, and 2 is the even
    // one.
    QTest::newRow("subnormal tie goes to even")
        << smallest * value("1.5") << 2 * std::numeric_limits<double>::denorm_min();
}

void TestDecimal::toDouble()
{
    QFETCH(Decimal, input);
    QFETCH(double, expected);

    const double actual = input.toDouble();
    // Seventeen significant digits are enough to tell any two doubles apart, so the message shows
    // a difference even in the last bit.
    QVERIFY2(sameDouble(actual, expected),
             qPrintable(QString::asprintf("got %.17g, expected %.17g", actual, expected)));
}

// Any finite double survives fromDouble() then toDouble() unchanged, over the whole range.
void TestDecimal::doublesRoundTrip()
{
    // A fixed seed gives the same sequence in each run, so a failure can be repeated.
    std::mt19937_64 random(20240611);
    for (int i = 0; i < 5000; ++i) {
        // Random bits taken as a double spread the samples over all exponents, large, small and
        // negative; drawing evenly from a numeric range would hardly ever produce tiny values.
        const double d = std::bit_cast<double>(random());
        // fromDouble() throws for NaN and infinity, and negative zero comes back as plain zero,
        // which sameDouble() would count as a change.
        if (!std::isfinite(d) || d == 0.0) continue;
        const double back = Decimal::fromDouble(d).toDouble();
        QVERIFY2(sameDouble(back, d),
                 qPrintable(QString::asprintf("%.17g came back as %.17g", d, back)));
    }
}

void TestDecimal::toInt64_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("fits");
    QTest::addColumn<qint64>("expected");

    const qint64 largest = std::numeric_limits<qint64>::max();
    const qint64 smallest = std::numeric_limits<qint64>::min();
    QTest::newRow("zero") << QByteArray("0") << true << qint64(0);
    QTest::newRow("trailing zeros") << QByteArray("-10.000") << true << qint64(-10);
    QTest::newRow("unreduced fraction") << QByteArray("4/2") << true << qint64(2);
    QTest::newRow("largest") << QByteArray("9223372036854775807") << true << largest;
    // The magnitude 9223372036854775808 does not fit in a positive 64-bit integer, so a conversion
    // that took the absolute value first would wrongly refuse this row.
    QTest::newRow("smallest") << QByteArray("-9223372036854775808") << true << smallest;
    // When fits is false the last column is just a filler, which toInt64() does not look at.
    QTest::newRow("one past largest") << QByteArray("9223372036854775808") << false << qint64(0);
    QTest::newRow("one past smallest") << QByteArray("-9223372036854775809") << false << qint64(0);
    QTest::newRow("fraction") << QByteArray("1.5") << false << qint64(0);
    // The value must be a whole number exactly; a fraction of 10^-19 is enough for refusal, and
    // nothing is rounded to make it fit.
    QTest::newRow("tiny fraction of an integer") << QByteArray("100.0000000000000000001") << false
                                                 << qint64(0);
}

void TestDecimal::toInt64()
{
    QFETCH(QByteArray, input);
    QFETCH(bool, fits);
    QFETCH(qint64, expected);

    const std::optional<std::int64_t> actual = value(input).toInt64();
    QCOMPARE(actual.has_value(), fits);
    if (fits) {
        QCOMPARE(*actual, expected);
        // Rows that fit are also checked in the other direction: fromInt() has to give back the
        // same value, and the same digits that Qt prints.
        QCOMPARE(Decimal::fromInt(expected), value(input));
        QCOMPARE(bytes(Decimal::fromInt(expected).toString()), QByteArray::number(expected));
    }
}

// Calculations as the sale rules perform them; every result must hold exactly.
void TestDecimal::workedExamples_data()
{
    QTest::addColumn<Decimal>("actual");
    QTest::addColumn<QByteArray>("expected");

    const Decimal one = Decimal::fromInt(1);
    // The division is exact, so percent(15) is precisely 0.15 and carries no binary error into the
    // prices.
    const auto percent = [](int p) { return Decimal::fromInt(p) / Decimal::fromInt(100); };

    const Decimal price = value("100.00");
    // Each discount is rounded to 2 places before the next applies: 100.00 * 0.90 is 90.00, then
    // 90.00 * 0.95 is 85.50, and two of them make 171.00.
    const Decimal afterFirst = (price * (one - percent(10))).roundedHalfAwayFromZero(2);
    const Decimal afterSecond = (afterFirst * (one - percent(5))).roundedHalfAwayFromZero(2);
    const Decimal line = afterSecond * Decimal::fromInt(2);
    const Decimal grossRate = one + percent(15);
    // The net amount is found in two steps: 171.00 / 1.15 is 148.695652..., cut to 148.6956 and
    // then rounded to 148.70.
    const Decimal netCut = line.divideExactOrCut(grossRate, 4);
    const Decimal net = netCut.roundedHalfAwayFromZero(2);
    QTest::newRow("100.00 less 10%") << afterFirst << QByteArray("90.00");
    QTest::newRow("then less 5%") << afterSecond << QByteArray("85.50");
    QTest::newRow("two of them") << line << QByteArray("171.00");
    QTest::newRow("171.00 / 1.15 is 148.695652...") << (line / grossRate).truncated(6)
                                                     << QByteArray("148.695652");
    QTest::newRow("net cut at 4") << netCut << QByteArray("148.6956");
    QTest::newRow("net rounded at 2") << net << QByteArray("148.70");
    // The tax is the difference, 171.00 - 148.70 = 22.30, and not a rounded product of its own, so
    // net and tax add up to the line exactly.
    QTest::newRow("tax is the rest") << line - net << QByteArray("22.30");

    QTest::newRow("1/3 cut at 8")
        << (one / Decimal::fromInt(3)).truncated(8) << QByteArray("0.33333333");
    QTest::newRow("2/3 half away at 2")
        << (Decimal::fromInt(2) / Decimal::fromInt(3)).roundedHalfAwayFromZero(2)
        << QByteArray("0.67");
    QTest::newRow("10/4 exact") << Decimal::fromInt(10).divideExactOrCut(Decimal::fromInt(4), 12)
                                << QByteArray("2.5");
    // Each double is turned into its shortest decimal before the addition, so the sum is 0.3 and
    // not the 0.30000000000000004 that adding the doubles gives.
    QTest::newRow("0.1 + 0.2 from doubles") << Decimal::fromDouble(0.1) + Decimal::fromDouble(0.2)
                                            << QByteArray("0.3");
    // The quotient terminates, so it is returned whole and the limit of 6 places has no effect.
    QTest::newRow("measure 1.500 over base 1000")
        << value("1.500").divideExactOrCut(Decimal::fromInt(1000), 6) << QByteArray("0.0015");
    QTest::newRow("1/7 cut at 6, rounded at 6")
        << one.divideExactOrCut(Decimal::fromInt(7), 6).roundedHalfAwayFromZero(6)
        << QByteArray("0.142857");
    // Rounding 4/7 directly would give 0.571429; the rule cuts first.
    QTest::newRow("4/7 cut at 6, rounded at 6")
        << Decimal::fromInt(4).divideExactOrCut(Decimal::fromInt(7), 6).roundedHalfAwayFromZero(6)
        << QByteArray("0.571428");
}

void TestDecimal::workedExamples()
{
    QFETCH(Decimal, actual);
    QFETCH(QByteArray, expected);

    // Exact equality comes first, because toFixed() below rounds and would hide surplus digits.
    QCOMPARE(actual, value(expected));
    const qsizetype point = expected.indexOf('.');
    // The number of places comes from the expected text: "171.00" has 6 characters with the point
    // at index 3, which leaves 6 - 3 - 1 = 2. This also checks the trailing zeros, which the
    // comparison by value ignores.
    QCOMPARE(bytes(actual.toFixed(point < 0 ? 0 : int(expected.size() - point - 1))), expected);
}

QTEST_GUILESS_MAIN(TestDecimal)
#include "tst_decimal.moc"
