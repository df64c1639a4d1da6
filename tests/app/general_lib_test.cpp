/*
 * Unit tests for the library's number formatting and reading, text and path helpers, arithmetic
 * wrappers and widget counting. Number formatting is checked three ways: tables of exact expected
 * texts, sweeps over every decimal magnitude that read the text back through leading_number and
 * bound the error, and comparisons of the short formatting paths against a reference built on the
 * general pattern formatter. Two seeded generators supply the sweep numbers, so every run checks
 * the same values. Error cases go through error_number, whose result is compared with RuntimeError
 * codes. The widget test needs the moc include at the end for its Q_OBJECT probe class.
 */
#include <gtest/gtest.h>

#include "app/basGeneral_Lib.h"
#include "expr/RuntimeError.h"
#include "tests/support/ErrorNumber.h"

#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QWidget>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using kes::RuntimeError;

using kes::testing::error_number;

// ---- format_number ----------------------------------------------------------------------

TEST(FormatNumber, EightSignificantDigitsAtEverySize)
{
    // Pairs an input with the exact padded text expected, including the leading sign column.
    struct Case {
        double x;
        const char* text;
    };
    // Each text has a sign column (blank for non-negative values and for -0.0), then the digits,
    // padded on the right with blanks to at least 10 characters. Fixed form holds while the
    // rounded value has at most eight whole digits and is not below 0.001. Otherwise the exponent
    // form is used, with at least one fractional digit ("1.0E+08").
    const Case cases[] = {
        {0, " 0        "},
        {-0.0, " 0        "},
        {1, " 1        "},                   // no point without a fraction
        {-2.5, "-2.5      "},
        {0.5, " 0.5      "},
        {12.3456789, " 12.345679"},
        {123.456789, " 123.45679"},
        {1234.56789, " 1234.5679"},
        {-1234.56785, "-1234.5679"},          // a decimal tie rounds away from zero
        {9999.9999, " 9999.9999"},
        {99.99999, " 99.99999 "},             // just below a power of ten: no leading zero
        {9.9999999, " 9.9999999"},
        {9999.99999, " 10000    "},           // rounds up into the next power of ten
        {10000, " 10000    "},
        {10000.5, " 10000.5  "},
        {101382.55, " 101382.55"},            // an ideal-gas pressure in Pa keeps its cents
        {-101325.18, "-101325.18"},
        {100000.0 / 3, " 33333.333"},
        {123456, " 123456   "},
        {12345678.9, " 12345679 "},
        {99999999.4, " 99999999 "},
        {99999999.5, " 1.0E+08  "},           // nine whole digits after rounding: the exponent form
        {123456789, " 1.2345679E+08"},
        {-123456785, "-1.2345679E+08"},
        {0.99999999, " 0.99999999"},          // below 1 as many digits as above
        {0.999999999, " 1        "},
        {0.0123456789, " 0.012345679"},
        {0.001, " 0.001    "},                // 0.001 itself is fixed
        {0.000999999999, " 0.001    "},       // and so is what rounds to it
        {0.00099999, " 9.9999E-04"},
        {-0.000123456789, "-1.2345679E-04"},
        {1.2345e-100, " 1.2345E-100"},
        {1e-300, " 1.0E-300 "},
        {-1e300, "-1.0E+300 "},
        {1.2345678912e300, " 1.2345679E+300"},
        {std::numeric_limits<double>::max(), " 1.7976931E+308"},
        {std::numeric_limits<double>::denorm_min(), " 4.9406565E-324"},
        {std::numeric_limits<double>::infinity(), " Inf      "},
    };
    // Streaming the input names the failing case in gtest's message.
    for (const Case& c : cases) EXPECT_EQ(kes::format_number(c.x), QLatin1String(c.text)) << c.x;
}

// At every size the field reads back to within half a unit of its eighth significant digit, has
// its sign first and is 10 to 15 characters wide.
TEST(FormatNumber, ReadsBackToEightDigitsWithSignFirst)
{
    // Exponents from -320 to 308 reach from the subnormals to the top of the double range. At the
    // ends, m * 10^e can underflow to zero or overflow to infinity, and those values are skipped.
    for (int e = -320; e <= 308; ++e) {
        // The mantissas sit beside rounding boundaries at the eighth digit: 9.99999949 stays below
        // a half, 9.9999995 lies on it and 9.999999999 rounds into the next power of ten.
        for (const double m : {1.0, 1.5, 2.5, 4.99999999, 5.0000001, 1.23456789012, 9.99999949, 9.9999995, 9.999999999}) {
            const double x = m * std::pow(10.0, e);
            if (!std::isfinite(x) || x == 0) continue;
            for (const double v : {x, -x}) {
                const QString text = kes::format_number(v);
                ASSERT_GE(text.size(), 10) << v;
                // The upper bound of 15 fits the longest form, a sign plus "1.2345679E+308".
                ASSERT_LE(text.size(), 15) << v << " gave [" << text.toStdString() << "]";
                EXPECT_EQ(text.at(0), v < 0 ? u'-' : u' ') << v;
                // The second character is never blank, so the digits start right after the sign
                // column.
                EXPECT_NE(text.at(1), u' ') << v;
                if (std::fabs(v) < 1e-300) continue;  // subnormals hold fewer digits than shown
                const double back = kes::leading_number(text);
                // For mantissa 1 the eighth significant digit's unit is 1e-7 of the value, half of
                // it 5e-8. The extra 1e-15 allows for the rounding of the read-back itself.
                EXPECT_LE(std::fabs(back - v), 5.0000001e-8 * std::fabs(v)) << v << " gave " << text.toStdString();
            }
        }
    }
}

// A value printed beside its half-width shows the half-width's second digit's place, and never
// fewer than the eight digits of every report number.
TEST(FormatNumber, AValueBesideItsHalfWidthReachesItsSecondDigit)
{
    // A value, the half-width of its uncertainty and the exact text expected beside it.
    struct Case {
        double value, half_width;
        const char* text;
    };
    // For 101325.18 with half-width 0.18, the half-width's second digit is the hundredths, so two
    // decimals are shown. A zero value or zero half-width falls back to the plain form (" 2 ").
    // Fixed form here goes past eight whole digits ("1234567890.12"). The last case shows the
    // digits capped at 15 significant.
    const Case cases[] = {
        {101325.18, 0.1801092, " 101325.18"},     // a linear fit's intercept
        {1.5, 0.25, " 1.5      "},
        {0, 0.001, " 0        "},
        {2.0, 0, " 2        "},
        {1234567890.123, 0.5, " 1234567890.12"},
        {-3.14159265358979, 2e-10, "-3.14159265359"},
        {0.00123456789012, 1.5e-11, " 0.00123456789"},
        {1.23456789012345e20, 4.0e6, " 1.23456789012345E+20"},
        {1.23456789012345678e20, 1, " 1.23456789012346E+20"},  // no more than the 15 digits a double holds
    };
    for (const Case& c : cases)
        EXPECT_EQ(kes::format_number_beside(c.value, c.half_width), QLatin1String(c.text)) << c.value;

    // Random-free sweep: four values of very different size against half-widths from 1e-3 down to
    // 2e-11 of the value.
    for (const double value : {101325.18, -7.3205916e-7, 42.0, 1e12 / 7})
        for (const double relative : {1e-3, 1e-7, 3e-9, 2e-11}) {
            const double half_width = std::fabs(value) * relative;
            const double shown = kes::leading_number(kes::format_number_beside(value, half_width));
            // If the half-width h lies in [10^p, 10^(p+1)), its second digit is at 10^(p-1).
            // Rounding there errs by at most 0.5*10^(p-1) = 0.05*10^p, which is at most 0.05*h.
            EXPECT_LE(std::fabs(shown - value), 0.05 * half_width) << value << " +- " << half_width;
        }
}

// ---- format_number_digits ---------------------------------------------------------------

TEST(FormatNumberDigits, WidthsTenAndSeven)
{
    // An input, a width and the expected text after trimming its padding.
    struct Case {
        double x;
        int width;
        const char* trimmed;
    };
    // Width w gives w - 2 significant digits: eight for 10, five for 7 ("3.1416"). Fixed form
    // covers magnitudes from 10^-(w/2) to 10^(w/2) inclusive, so 0.00001..100000 for width 10 and
    // 0.001..1000 for width 7. Outside that range the exponent form is used. Whole numbers keep a
    // trailing point ("100."), while zero is "0".
    const Case cases[] = {
        {0, 10, "0"},
        {100, 10, "100."},
        {1, 10, "1."},
        {0.5, 10, "0.5"},
        {1.5, 10, "1.5"},
        {-3.25, 10, "-3.25"},
        {12.3456789012, 10, "12.345679"},
        {0.123456789012, 10, "0.12345679"},
        {100000, 10, "100000."},       // hi itself is fixed
        {100001, 10, "1.00001E+05"},   // width - 2 digits in the exponent form too
        {0.00001, 10, "0.00001"},      // lo itself is fixed
        {123456, 10, "1.23456E+05"},
        {101382.55, 10, "1.0138255E+05"},
        {0.000001, 10, "1.0E-06"},
        {-123456789, 10, "-1.2345679E+08"},
        {0.0000123456789, 10, "0.000012345679"},  // below 0.1 as many digits as above
        {0.0123456789, 10, "0.012345679"},
        {1000, 7, "1000."},
        {1000.5, 7, "1.0005E+03"},
        {0.001, 7, "0.001"},
        {0.000999, 7, "9.99E-04"},
        {3.14159, 7, "3.1416"},
        {99.99999, 10, "99.99999"},    // just below a power of ten: no leading zero
        {999.99999, 10, "999.99999"},
        {99.999999999, 10, "100."},
    };
    // The untrimmed text must also start with the sign column: '-' for negatives, a blank
    // otherwise.
    for (const Case& c : cases) {
        const QString text = kes::format_number_digits(c.x, c.width);
        EXPECT_EQ(text.trimmed(), QLatin1String(c.trimmed)) << c.x << " width " << c.width;
        EXPECT_EQ(text.at(0), c.x < 0 ? u'-' : u' ') << c.x;
    }
}

// format_number_digits as the general pattern formatter writes it, with the pattern chosen by
// magnitude: the short way must give every text this gives.
QString number_digits_by_pattern(double x, int width)
{
    // Reference implementation: it picks the fixed or exponent pattern by magnitude and hands the
    // digits to format_pattern.
    const double a = std::fabs(x);
    // Half the width, rounded toward zero, bounds the fixed range. For width 10 that range is
    // 10^-5 to 10^5, and for width -1 it shrinks to exactly 1.
    const int m = width / 2;
    QString text;
    // NaN and the infinities are written out as words, with no pattern.
    if (!std::isfinite(x)) {
        text = std::isnan(x) ? "NaN" : "Inf";
    } else if (a == 0) {
        text = "0";
    } else if (std::pow(10.0, -m) <= a && a <= std::pow(10.0, m)) {
        // The decimal exponent, read off the number's digits written out in full.
        char digits[64];
        std::snprintf(digits, sizeof digits, "%.25e", a);
        // n is the exponent after the 'e': for a = 123.4 the text is "1.2340...e+02", so n = 2.
        const int n = std::atoi(std::strchr(digits, 'e') + 1);
        // For width 10 and a = 123.4, places = 10 - 3 - 2 = 5 and the pattern is "000.#####",
        // three whole digits plus five optional ones, eight in all. For a = 0.0123 (n = -2), the
        // pattern is "0.#########": nine places, eight of them significant.
        const int places = width - 3 - n;  // width - 2 significant digits
        text = kes::format_pattern(a, QString(1 + std::max(n, 0), u'0') + u'.' + QString(std::max(places, 0), u'#'));
    } else {
        // "0.0" plus width-4 '#' gives 2 + (width - 4) = width - 2 significant digits, and never
        // fewer than two. "E+00" writes an exponent sign and at least two exponent digits, e.g.
        // width 10 turns 123456 into "1.23456E+05".
        text = kes::format_pattern(a, "0.0" + QString(std::max(width - 4, 0), u'#') + "E+00");
    }
    // The sign column goes first, then blanks pad on the right. QString::leftJustified does not
    // cut by default, so a longer text keeps all its characters.
    return ((x < 0 ? u'-' : u' ') + text).leftJustified(width, u' ');
}

// Numbers of every kind: few and many digits, every magnitude, just either side of powers of
// ten (where the magnitude taken in single precision may be one too high), halves at the last
// place, the ends of the doubles and the values that are no numbers.
std::vector<double> numbers_to_write()
{
    // The fixed list holds values beside powers of ten and the width-10 range bounds, exact
    // halves, the largest, smallest and subnormal doubles, and the non-finite values: 22 in all.
    std::vector<double> xs = {0.0, -0.0, 1, -1, 0.5, 9.9999986, 9.99999999, 99999.95, 0.000099999, 1e5, 100000.5,
                              1e-5, 0.0000099999, 2.5, 0.125, 1e-300, 1e-310, 1.7976931348623157e308, 5e-324,
                              std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                              std::numeric_limits<double>::quiet_NaN()};
    // A fixed seed keeps the numbers the same on every run. Each of the 1000 rounds adds eight
    // values, so the list holds 8022 numbers.
    std::mt19937_64 random(29);
    std::uniform_real_distribution<double> unit(0, 1);
    for (int i = 0; i < 1000; ++i) {
        // A decade from 10^-20 to 10^19, chosen uniformly, scaled by a random factor below 10 and
        // a random sign.
        const double magnitude = std::pow(10.0, std::floor(unit(random) * 40 - 20));
        xs.push_back((unit(random) < 0.5 ? -1 : 1) * magnitude * unit(random) * 10);
        // A whole number up to a million divided by 10^0..10^11: a decimal with few digits.
        xs.push_back(std::round(unit(random) * 1e6) / std::pow(10.0, std::floor(unit(random) * 12)));
        // A power of ten from 10^-12 to 10^11, times factors just below it, at it and just above
        // it, where the choice of pattern changes.
        const double power = std::pow(10.0, std::floor(unit(random) * 24 - 12));
        for (const double off : {1 - 1e-7, 1 - 1e-9, 1 + 1e-9, 1 - 4e-16, 1.0})
            xs.push_back(power * off);
        // A value ending in 5 at its last decimal place: a tie for the rounding at that place.
        xs.push_back((std::floor(unit(random) * 1e5) + 0.5) / std::pow(10.0, std::floor(unit(random) * 8)));
    }
    return xs;
}

// Widths from -1 to 24 include the degenerate ones, where the exponent pattern gets no optional
// digits at all.
TEST(FormatNumberDigits, TheShortWayWritesWhatThePatternFormatterWrites)
{
    const std::vector<double> xs = numbers_to_write();
    for (int width = -1; width <= 24; ++width)
        for (const double x : xs) {
            // ASSERT stops at the first mismatch, so one fault does not flood the log across 26
            // widths of 8022 numbers.
            ASSERT_EQ(kes::format_number_digits(x, width), number_digits_by_pattern(x, width)) << x << " width " << width;
            // The trimmed variant must equal the padded reference with its blanks removed.
            ASSERT_EQ(kes::trimmed_number_digits(x, width), number_digits_by_pattern(x, width).trimmed()) << x;
        }
}

// Plain number texts are written from their own digits as the long way writes them: the texts
// format_number_digits writes (and all those of at most 15 significant digits and moderate
// magnitude are taken so), and other plain forms; anything else is left to the long way.
TEST(FormatNumberDigits, PlainNumberTextsAreWrittenFromTheirOwnDigitsAsTheLongWayWritesThem)
{
    // The reference for a text: read it to a double, format that with format_number_digits and
    // trim the blanks.
    const auto long_way = [](const QString& text, int width) {
        return kes::trim_blanks(kes::format_number_digits(kes::leading_number(text), width)).toStdString();
    };
    // Counts mantissa digits without leading or trailing zeros: "0.0120E+05" gives "00120", then
    // "120", then "12", so 2.
    const auto significant_digits = [](const QString& text) {
        QString digits;
        for (const QChar c : text.left(text.indexOf(u'E') < 0 ? text.size() : text.indexOf(u'E')))
            if (c.isDigit()) digits += c;
        while (digits.startsWith(u'0')) digits.remove(0, 1);
        while (digits.endsWith(u'0')) digits.chop(1);
        return digits.size();
    };
    const std::vector<double> xs = numbers_to_write();
    // Counts the texts that had to be accepted. The final check that it exceeds 20000 makes sure
    // the sweep really reaches the digit-based path.
    int taken = 0;
    std::string written;
    for (const int width : {1, 2, 7, 8, 10, 15, 17, 22}) {
        for (const double x : xs) {
            const QString text = kes::trim_blanks(kes::format_number_digits(x, width));
            const QByteArray latin1 = text.toLatin1();
            const bool plain = kes::plain_number_digits_text(QLatin1StringView(latin1), width, written);
            // Non-finite values and magnitudes at or beyond 1e280 or 1e-280 are outside the range
            // where acceptance is required.
            const bool moderate = std::isfinite(x) && (x == 0 || (std::fabs(x) > 1e-280 && std::fabs(x) < 1e280));
            if (moderate && significant_digits(text) <= 15) {
                EXPECT_TRUE(plain) << latin1.constData() << " width " << width;
                ++taken;
            }
            // Any accepted text, required or not, must give the same result as the long way.
            if (plain) {
                EXPECT_EQ(written, long_way(text, width)) << latin1.constData() << " width " << width;
            }
        }
    }
    EXPECT_GT(taken, 20000);

    // All of these must be accepted: trailing and leading zeros, lower-case e, exponents without a
    // sign or with three digits, a bare leading or trailing point, negative zero, 15-digit
    // integers and an exponent of -290.
    const char* const plain_forms[] = {"1.50", "01.5", "1.5e+05", "1.5E5", "1.5E+5", ".5", "5", "-0", "0.", "-0.", "0.0",
                                       "1.0E+005", "00.5", "-.25e-3", "123456789012345", "9.99999999", "1.0E-290"};
    // All of these must be refused: an explicit plus, outer blanks, trailing junk, two points,
    // empty or sign-only text, an exponent without digits, 17 significant digits, an exponent of
    // -300 or one far out of range, a hex prefix and a comma.
    const char* const other_forms[] = {"+1.5", " 1.5", "1.5 ", "1.5E+05x", "1..5", "$Err!", "", "-", ".", "E+05",
                                       "1e", "1e+", "1.2345678901234567", "1.0E-300", "5e99999", "&H10", "1,5"};
    for (const int width : {8, 10, 22}) {
        for (const char* text : plain_forms) {
            // The marker value shows that the function itself wrote the result the next check
            // compares.
            written = "untouched";
            EXPECT_TRUE(kes::plain_number_digits_text(QLatin1StringView(text), width, written)) << text;
            EXPECT_EQ(written, long_way(QString::fromLatin1(text), width)) << text << " width " << width;
        }
        for (const char* text : other_forms)
            EXPECT_FALSE(kes::plain_number_digits_text(QLatin1StringView(text), width, written)) << text << " width " << width;
    }

    // Texts at the powers of ten and a last digit beside them, where the pattern changes (at 1,
    // and at the bounds of the fixed pattern's range for each width), written in either form.
    for (int k = -13; k <= 13; ++k) {
        // k runs over -13..13, so both forms cross the fixed-range bounds for every width up to
        // 24.
        const std::string power = "e" + std::to_string(k);
        const std::string mantissas[] = {"1", "9.99999999999999", "1.00000000000001", "5", "0.999999999999999",
                                         "10.0000000000001", "-1", "-9.99999999999999"};
        for (const std::string& mantissa : mantissas) {
            const QString text = QString::fromStdString(mantissa + power);
            // The same value in positional notation with 15 - k decimals: "5e2" also becomes
            // "500.0000000000000", with 13 decimals.
            const QString fixed = QString::number(kes::leading_number(text), 'f', std::max(0, 15 - k));
            for (const QString& form : {text, fixed}) {
                const QByteArray latin1 = form.toLatin1();
                // Only accepted texts are compared, since a refused text is left to the long way.
                for (int width = 1; width <= 24; ++width) {
                    if (kes::plain_number_digits_text(QLatin1StringView(latin1), width, written)) {
                        EXPECT_EQ(written, long_way(form, width)) << latin1.constData() << " width " << width;
                    }
                }
            }
        }
    }
}

// Numbers of every kind to read fifteen digits off: any double, round decimals, texts
// of 15 and 16 digits, values at the powers of ten and beside them, and subnormals.
std::vector<double> numbers_of_every_kind()
{
    // A fixed seed, with six kinds of number taken in turn by i % 6, 10000 of each.
    std::mt19937_64 random(20240612);
    std::vector<double> numbers;
    for (int i = 0; i < 60000; ++i) {
        // A decimal exponent from -40 to 39, used by the kinds that scale by powers of ten.
        const int k = static_cast<int>(random() % 80) - 40;
        double x = 0;
        switch (i % 6) {
        // A mantissa in [0.5, 1) scaled by a binary exponent from -1075 to 1074, covering
        // subnormals, values that underflow to zero and values near the top of the range.
        case 0: x = std::ldexp(std::uniform_real_distribution<double>(0.5, 1)(random), static_cast<int>(random() % 2150) - 1075); break;
        // A whole number up to a million divided by 10^0..10^11.
        case 1: x = std::round(std::uniform_real_distribution<double>(-1e6, 1e6)(random)) / std::pow(10.0, random() % 12); break;
        // 15-digit integers, then 16-digit integers in the next case, scaled by 10^k: texts at and
        // just past the fifteen digits being read.
        case 2: x = static_cast<double>(100000000000000LL + static_cast<long long>(random() % 900000000000000LL)) * std::pow(10.0, k); break;
        case 3: x = static_cast<double>(1000000000000000LL + static_cast<long long>(random() % 9000000000000000LL)) * std::pow(10.0, k); break;
        // 10^k times 1 ± 2^-j with j from 0 to 52. For j = 0 this gives 2*10^k or zero.
        case 4: x = std::pow(10.0, k) * (1 + (random() % 2 ? 1 : -1) * std::ldexp(1.0, -static_cast<int>(random() % 53))); break;
        // The doubles adjacent to 10^k, one step toward zero or one step up.
        default: x = std::nextafter(std::pow(10.0, k), random() % 2 ? 0.0 : 1e300); break;
        }
        numbers.push_back(random() % 2 ? -x : x);
    }
    return numbers;
}

// ---- pattern formatter ------------------------------------------------------------------

TEST(FormatPattern, FixedAndExponentPatterns)
{
    // An input, a pattern and the exact text it should give.
    struct Case {
        double x;
        const char* pattern;
        const char* text;
    };
    // In a pattern, '0' is a required digit and '#' an optional one, and the point is written even
    // when no digit follows it ("6.", "."). Rounding works on the decimal value, half away from
    // zero, so -1.005 gives "-1.01". A result that shows as zero loses its sign. "E+" always
    // writes the exponent's sign while "E-" writes it only when negative. The zeros after it set
    // the minimum exponent width, and the letter keeps its case.
    const Case cases[] = {
        {6, "#0.##", "6."},
        {0.5, "#.#", ".5"},
        {0, "#.#", "."},
        {7, "#00", "07"},
        {123, "#00", "123"},
        {123.456, "0", "123"},
        {3.14159, "0.000", "3.142"},
        {1e-5, "0.000", "0.000"},
        {-0.001, "0.00", "0.00"},            // no sign on a value that shows as zero
        {9.9999, "0.00", "10.00"},
        {2.5, "0", "3"},                     // halves away from zero
        {-2.5, "0", "-3"},
        {0.125, "0.00", "0.13"},
        {-1.005, "0.00", "-1.01"},           // a decimal half, though the double lies below it
        {12345.678, "0.000E+00", "1.235E+04"},
        {0, "0.00E+00", "0.00E+00"},
        {0.99999, "0.00E+00", "1.00E+00"},
        {12345, "0.00E-0", "1.23E4"},
        {0.0012345, "0.00E-0", "1.23E-3"},
        {-0.0012345, "0.000E-00", "-1.235E-03"},
        {0.000123, "0.0e+0", "1.2e-4"},
        {12345, "0.0e+0", "1.2e+4"},
        {123456789, "0.000##E+00", "1.23457E+08"},
        {1.5, "0.00000###E+000", "1.50000E+000"},
        {1.5e-100, "0.0##E+00", "1.5E-100"},
        {12.3456789, "00.######", "12.345679"},
        {1234567.891, "#0.########", "1234567.891"},
        {0.1 + 0.2, "#0.########", "0.3"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kes::format_pattern(c.x, QLatin1String(c.pattern)), QLatin1String(c.text)) << c.x << " " << c.pattern;
}

// Fifteen significant digits are the double rounded to fifteen decimal digits, which the C
// library's printf gives as well.
TEST(FormatPattern, FifteenDigitsAreTheDoubleRounded)
{
    // Zero and non-finite values are skipped, since printf writes them differently.
    for (const double x : numbers_of_every_kind()) {
        if (x == 0 || !std::isfinite(x))
            continue;
        char text[64];
        // "%.14E" gives 15 significant digits rounded by the C library. The exponent is then
        // rewritten with an explicit sign and three digits to match "E+000", e.g. 1234.5 gives
        // "1.23450000000000E+003".
        std::snprintf(text, sizeof text, "%.14E", x);
        const std::string printed(text);
        const std::size_t e = printed.find('E');
        const int exponent = std::stoi(printed.substr(e + 1));
        char expected[64];
        std::snprintf(expected, sizeof expected, "%sE%c%03d", printed.substr(0, e).c_str(), exponent < 0 ? '-' : '+',
                      std::abs(exponent));
        ASSERT_EQ(kes::format_pattern(x, QStringLiteral("0.00000000000000E+000")), QLatin1String(expected)) << x;
    }
}

TEST(FormatPattern, MalformedPatternsAreRefused)
{
    // Each pattern must throw std::invalid_argument: letters, an exponent without sign or digits,
    // an unsigned exponent digit ("0.0E0"), trailing junk, two points and a currency sign.
    for (const char* pattern : {"abc", "0.0E", "0.0E+", "0.0E0", "0.0E+0x", "0..0", "$0.00"})
        EXPECT_THROW(kes::format_pattern(1.5, QLatin1String(pattern)), std::invalid_argument) << pattern;
}

TEST(RoundHalfEven, HalvesGoToTheEvenNeighbour)
{
    // Ties go to the even integer, so 0.5 and 2.5 go down while 1.5 and -3.5 go away from zero.
    // Non-ties round to the nearest integer.
    EXPECT_EQ(kes::round_half_even(0.5), 0);
    EXPECT_EQ(kes::round_half_even(1.5), 2);
    EXPECT_EQ(kes::round_half_even(2.5), 2);
    EXPECT_EQ(kes::round_half_even(-2.5), -2);
    EXPECT_EQ(kes::round_half_even(-3.5), -4);
    EXPECT_EQ(kes::round_half_even(2.4999), 2);
}

// ---- general number text ----------------------------------------------------------------

TEST(NumberText, ShortestTextUpToFifteenDigits)
{
    struct Case {
        double x;
        const char* text;
    };
    // Up to 15 significant digits with trailing zeros dropped. Fixed form runs from 0.0001 up to
    // below 1e15, and beyond that the exponent form is used, with at least two exponent digits
    // ("1E-05"). Negative zero is written "0".
    const Case cases[] = {
        {0, "0"},
        {-0.0, "0"},
        {1.5, "1.5"},
        {2e3, "2000"},
        {-2.5, "-2.5"},
        {0.1 + 0.2, "0.3"},
        {1.0 / 3, "0.333333333333333"},
        {2.0 / 3, "0.666666666666667"},
        {0.0001, "0.0001"},
        {0.00001, "1E-05"},
        {1e-7, "1E-07"},
        {1.5e-300, "1.5E-300"},
        {1e14, "100000000000000"},
        {1e15, "1E+15"},
        {123456789012345678.0, "1.23456789012346E+17"},
        {1234.5, "1234.5"},
        {0.001, "0.001"},
    };
    for (const Case& c : cases) EXPECT_EQ(kes::number_text(c.x), QLatin1String(c.text)) << c.x;

    // A blank stands in the sign's place for non-negative values.
    EXPECT_EQ(kes::number_text_with_blank(2.5), " 2.5");
    EXPECT_EQ(kes::number_text_with_blank(0), " 0");
    EXPECT_EQ(kes::number_text_with_blank(-2.5), "-2.5");
}

TEST(NumberText, TheFullTextIsTheShortestThatReadsBackAsTheSameNumber)
{
    struct Case {
        double x;
        const char* text;
    };
    // Same fixed and exponent split as number_text, but with as many digits (up to 17) as it takes
    // to read back as the same double: 0.1 + 0.2 shows its trailing 4.
    const Case cases[] = {
        {0, "0"},
        {-0.0, "0"},
        {1000000, "1000000"},
        {1000001.5, "1000001.5"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1.0 / 3, "0.3333333333333333"},
        {-2.5, "-2.5"},
        {0.0001, "0.0001"},
        {1e-7, "1E-07"},
        {-2e-300, "-2E-300"},
        {1e15, "1E+15"},
        {123456789012345678.0, "1.2345678901234568E+17"},
        {999999999999999, "999999999999999"},
    };
    for (const Case& c : cases) EXPECT_EQ(kes::full_number_text(c.x), QLatin1String(c.text)) << c.x;

    // 2000 random bit patterns reinterpreted as doubles. NaNs and infinities are drawn again, so
    // any finite double can come up, and the read-back must be exact.
    std::mt19937_64 random(7);
    for (int i = 0; i < 2000; ++i) {
        double x = 0;
        do {
            const std::uint64_t bits = random();
            std::memcpy(&x, &bits, sizeof x);
        } while (!std::isfinite(x));
        ASSERT_EQ(kes::leading_number(kes::full_number_text(x)), x) << kes::full_number_text(x).toStdString();
    }
}

TEST(NumberText, ReadsBackThroughTheLeadingNumber)
{
    // Rounding to 15 significant digits errs by at most 5e-15 of the value, inside the 1e-14
    // allowed.
    for (const double x : {1e-7, 0.1, 1.0 / 3, -123.25, 6.02214076e23, 1e-300, 12345678901234.5})
        EXPECT_NEAR(kes::leading_number(kes::number_text(x)), x, std::fabs(x) * 1e-14) << x;

    // At the top of the range the digits are cut rather than rounded up past the largest double.
    const double largest = std::numeric_limits<double>::max();
    for (const double x : {largest, -largest, std::nextafter(largest, 0.0), 1.797693134862315e308}) {
        const QString text = kes::number_text(x);
        EXPECT_NEAR(kes::leading_number(text), x, std::fabs(x) * 1e-14) << text.toStdString();
    }
    // Rounding 1.7976931348623157E+308 to 15 digits would give ...232E+308, which lies beyond the
    // largest double. The expected text ends in 231 instead.
    EXPECT_EQ(kes::number_text(largest), "1.79769313486231E+308");
    // Trailing zeros are dropped here too, leaving 14 digits.
    EXPECT_EQ(kes::number_text(1.7976931348623e308), "1.7976931348623E+308");
}

// ---- leading number and numeric text ----------------------------------------------------

TEST(LeadingNumber, ReadsTheNumberTheTextBeginsWith)
{
    struct Case {
        const char* text;
        double value;
    };
    // The longest numeric prefix is read and the rest ignored, with blanks skipped anywhere. D or
    // d marks an exponent like E, and only the exponent's integer part is taken ("2E3.5"). A
    // second point ends the number and only one sign is allowed. &H reads hex and &O octal,
    // stopping at the first digit that is not valid there. Text with no number, and an
    // underflowing number, give 0.
    const Case cases[] = {
        {"12abc", 12},
        {"abc", 0},
        {"", 0},
        {"$Err!", 0},
        {" 1 2 3", 123},          // blanks anywhere are ignored
        {"1\n2\t3", 123},
        {"\t-4.5e2xyz", -450},
        {"1 e 3", 1000},
        {"1.5D3", 1500},
        {"1.5d-3", 0.0015},
        {"2E3.5", 2000},
        {"1.2.3", 1.2},
        {"+7", 7},
        {"--5", 0},
        {"-.5", -0.5},
        {".5", 0.5},
        {"5.", 5},
        {".", 0},
        {"1e", 1},                // an exponent letter without digits is not taken
        {"1e+", 1},
        {"&H1F", 31},
        {"&hff", 255},
        {"&HFFFF", 65535},
        {"&O17", 15},
        {"&o78", 7},
        {"&O9", 0},
        {"&H", 0},
        {"&X1", 0},
        {"1e-400", 0},            // too small to represent
        {"0e999", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(kes::leading_number(QString::fromUtf8(c.text)), c.value) << c.text;
}

TEST(LeadingNumber, TooLargeANumberIsAnOverflow)
{
    // Beyond the double range the read raises an overflow, even through hex: 300 F digits make
    // 1200 bits.
    EXPECT_EQ(error_number([] { kes::leading_number("1e400"); }), RuntimeError::kOverflow);
    EXPECT_EQ(error_number([] { kes::leading_number("-99999" + QString(400, u'9')); }), RuntimeError::kOverflow);
    EXPECT_EQ(error_number([] { kes::leading_number("&H" + QString(300, u'F')); }), RuntimeError::kOverflow);
}

TEST(IsNumericText, WholeTextMustBeOneNumber)
{
    // After outer blanks are trimmed the whole text must be one decimal number. A plus sign and
    // leading zeros are allowed, while tabs, hex, the D exponent and out-of-range values are not.
    for (const char* yes : {"1", " 1.5 ", "-2", "+3", ".5", "5.", "1e5", "1E-5", "-1.5e+10", "007"})
        EXPECT_TRUE(kes::is_numeric_text(QLatin1String(yes))) << yes;
    for (const char* no : {"", " ", "abc", ".", "1e", "1.2.3", "1 2", "&H10", "1D3", "1e400", "12abc", "\t1", "- 1"})
        EXPECT_FALSE(kes::is_numeric_text(QLatin1String(no))) << no;
}

// A text written with a decimal comma or thousands separators is told as such, with the number
// as it is written; any other text that is no number, and every number, has nothing to tell.
TEST(NumberSlipNote, NamesDecimalCommasAndThousandsSeparators)
{
    // Each expected note is one of these prefixes followed by the number rewritten with a point
    // and no separators.
    const QString comma = "has a decimal comma; numbers are written with a point: ";
    const QString thousands = "has thousands separators; numbers are written without them: ";
    const QString both = "has thousands separators and a decimal comma; numbers are written with a point and without "
                         "separators: ";
    const struct {
        const char* text;
        QString note;
    } cases[] = {
        {"3,26", comma + "3.26"},        {" -0,5 ", comma + "-0.5"},        {"0,20", comma + "0.20"},
        {"1,5e-3", comma + "1.5e-3"},    {",5", comma + ".5"},             {"1,234", comma + "1.234"},
        {"1,234,567", thousands + "1234567"}, {"12,345.5", thousands + "12345.5"},
        {"1.234,5", both + "1234.5"},    {"-12.345.678,25", both + "-12345678.25"},
        {"3.26", {}},  {"abc", {}},  {"a,b", {}},  {"1,2,3", {}},  {"1,5;2", {}},  {"12.34,5", {}},
        {"3,2,6", {}}, {",", {}},    {"L (m)", {}}, {"1,234,56", {}}, {"", {}},
    };
    // One comma is read as a decimal comma, even with three digits after it ("1,234"). Commas
    // between groups of three are thousands separators, and points between such groups before a
    // final comma give both notes. Outer blanks are trimmed, and trailing zeros kept ("0.20").
    // Irregular groups, several commas that don't group, and texts without a number give an empty
    // note.
    for (const auto& c : cases) EXPECT_EQ(kes::number_slip_note(QString::fromLatin1(c.text)), c.note) << c.text;
}

// Accepts what leading_number would read as the whole text, hex, octal and D exponents included,
// and out-of-range values too.
TEST(IsLeadingNumberText, WholeTextMustBeOneNumberAsTheLeadingReadTakesIt)
{
    // The leading read's own forms count too; a number beyond the range is still a number.
    for (const char* yes : {"1", " 1.5 ", "-2", "+3", ".5", "1E-5", "1D3", "2.5d-3", "&H1f", " &o17 ", "1e400"})
        EXPECT_TRUE(kes::is_leading_number_text(QLatin1String(yes))) << yes;
    // An inner blank ("1 2") is refused here, though leading_number skips blanks. So are a decimal
    // comma and incomplete or invalid hex and octal.
    for (const char* no : {"", " ", "abc", ".", "1e", "1.2.3", "1 2", "3,26", "12abc", "&H", "&H1G", "&O8", "&X1",
                           "- 1", "Pressure (Pa)"})
        EXPECT_FALSE(kes::is_leading_number_text(QLatin1String(no))) << no;
}

TEST(StrictNumber, ANumberOrATypeMismatch)
{
    // Outer blanks are allowed. Empty, partial and out-of-range texts all raise a type mismatch,
    // where leading_number would raise an overflow for "1e400".
    EXPECT_EQ(kes::strict_number(QStringLiteral(" -1.5e2 ")), -150);
    EXPECT_EQ(kes::strict_number(QStringLiteral(".5")), 0.5);
    for (const char* no : {"", "$Err!", "12abc", "1e400", "abc"})
        EXPECT_EQ(error_number([no] { kes::strict_number(QLatin1String(no)); }), RuntimeError::kTypeMismatch) << no;
}

// ---- variant conversions ----------------------------------------------------------------

TEST(VariantConversions, TypedValuesAndLoadedTexts)
{
    // Texts are read as numbers, and a blank text or an empty variant gives 0.
    EXPECT_EQ(kes::variant_to_double(QVariant(QStringLiteral("1E-07"))), 1e-7);
    EXPECT_EQ(kes::variant_to_double(QVariant(30)), 30);
    EXPECT_EQ(kes::variant_to_double(QVariant(QStringLiteral(" "))), 0);
    EXPECT_EQ(kes::variant_to_double(QVariant()), 0);
    // Both conversions round half to even: 25.5 goes to 26 and 24.5 to 24. 1e10 raises an
    // overflow.
    EXPECT_EQ(kes::variant_to_int(QVariant(QStringLiteral("25.5"))), 26);
    EXPECT_EQ(kes::variant_to_int(QVariant(24.5)), 24);
    EXPECT_EQ(error_number([] { kes::variant_to_int(QVariant(1e10)); }), RuntimeError::kOverflow);

    // Boolean texts are matched in any letter case with outer blanks trimmed. Numeric texts and
    // numbers count as true when nonzero.
    EXPECT_TRUE(kes::variant_to_bool(QVariant(QStringLiteral(" TRUE "))));
    EXPECT_FALSE(kes::variant_to_bool(QVariant(QStringLiteral("False"))));
    EXPECT_TRUE(kes::variant_to_bool(QVariant(true)));
    EXPECT_TRUE(kes::variant_to_bool(QVariant(QStringLiteral("1"))));
    EXPECT_FALSE(kes::variant_to_bool(QVariant(QStringLiteral("0"))));
    EXPECT_FALSE(kes::variant_to_bool(QVariant(0)));

    // Booleans become "True"/"False" and doubles are written like number_text ("1E-07"). Texts
    // come back unchanged even when blank, and an empty variant gives "".
    EXPECT_EQ(kes::variant_to_text(QVariant(true)), "True");
    EXPECT_EQ(kes::variant_to_text(QVariant(false)), "False");
    EXPECT_EQ(kes::variant_to_text(QVariant(1e-7)), "1E-07");
    EXPECT_EQ(kes::variant_to_text(QVariant(0.001)), "0.001");
    EXPECT_EQ(kes::variant_to_text(QVariant(30)), "30");
    EXPECT_EQ(kes::variant_to_text(QVariant(QStringLiteral(" "))), " ");
    EXPECT_EQ(kes::variant_to_text(QVariant()), "");
}

// ---- text helpers -----------------------------------------------------------------------

TEST(ReplaceWholeWord, OnlyWordsBoundedByDelimiters)
{
    struct Case {
        const char* text;
        const char* word;
        const char* replacement;
        const char* result;
    };
    // The text's outer blanks are dropped and the result is wrapped in one blank on each side, so
    // an empty text becomes two blanks. Blanks, tabs, line breaks, operators and parentheses bound
    // a word, but a comma does not. Letter case must match exactly, and an empty word gives an
    // empty result.
    const Case cases[] = {
        {"x+max(x,1)", "x", "y", " y+max(x,1) "},   // "x," is not bounded: "," is no delimiter
        {"x1*x12", "x1", " z ", " z*x12 "},          // the replacement is trimmed
        {"a=b^a", "a", "c", " c=b^c "},
        {"x\tx\r\nx", "x", "q", " q\tq\r\nq "},
        {"  x  ", "x", "y", " y "},
        {"xx x", "x", "y", " xx y "},
        {"(x)/(x)", "x", "yy", " (yy)/(yy) "},
        {"X+x", "x", "y", " X+y "},                   // exact letter case
        {"", "x", "y", "  "},
        {"x+x", "", "y", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kes::replace_whole_word(QString::fromLatin1(c.text), QLatin1String(c.word), QLatin1String(c.replacement)),
                  QString::fromLatin1(c.result))
            << c.text;
}

TEST(GetField, FieldsCountedFromOne)
{
    // Fields are counted from 1. The separator may be several characters long, and letter case
    // counts ("X" does not separate). Adjacent separators make an empty field. Index 0 or one past
    // the end gives "". An empty separator returns the whole text.
    EXPECT_EQ(kes::get_field("a..b", 1, "."), "a");
    EXPECT_EQ(kes::get_field("a..b", 2, "."), "");
    EXPECT_EQ(kes::get_field("a..b", 3, "."), "b");
    EXPECT_EQ(kes::get_field("a..b", 0, "."), "");
    EXPECT_EQ(kes::get_field("a..b", 4, "."), "");
    EXPECT_EQ(kes::get_field("a.", 2, "."), "");
    EXPECT_EQ(kes::get_field("", 1, ","), "");
    EXPECT_EQ(kes::get_field("abc", 1, ","), "abc");
    EXPECT_EQ(kes::get_field("a, b, c", 3, ", "), "c");
    EXPECT_EQ(kes::get_field("aXbxc", 2, "x"), "c");
    EXPECT_EQ(kes::get_field("abc", 1, ""), "abc");
}

TEST(SpaceHelpers, NormalizeAndStrip)
{
    // Each run of blanks, tabs or line breaks becomes one blank, even at the ends.
    // strip_whitespace removes them all, while trim_blanks removes only ' ' at the ends.
    EXPECT_EQ(kes::normalize_spaces("a \t b"), "a b");
    EXPECT_EQ(kes::normalize_spaces("  a   b  "), " a b ");
    EXPECT_EQ(kes::normalize_spaces("a\r\nb"), "a b");
    EXPECT_EQ(kes::normalize_spaces(" "), " ");
    EXPECT_EQ(kes::normalize_spaces(""), "");
    EXPECT_EQ(kes::strip_whitespace(" a\tb\r\nc d "), "abcd");
    EXPECT_EQ(kes::trim_blanks("  a b  "), "a b");
    EXPECT_EQ(kes::trim_blanks("\ta \t"), "\ta \t");  // only blanks
    EXPECT_EQ(kes::trim_blanks("   "), "");
}

TEST(PathHelpers, FileTitleAndEscapes)
{
    // The last path component is followed by a blank, and a path ending in '/' gives just the
    // blank. escape_backslashes doubles each backslash and leaves slashes alone.
    EXPECT_EQ(kes::file_title("/home/user/problem.kes"), "problem.kes ");
    EXPECT_EQ(kes::file_title("problem.kes"), "problem.kes ");
    EXPECT_EQ(kes::file_title("/tmp/"), " ");
    EXPECT_EQ(kes::escape_backslashes("\\\\"), "\\\\\\\\");
    EXPECT_EQ(kes::escape_backslashes("a\\b/c"), "a\\\\b/c");
}

TEST(FileExists, RegularFilesOnly)
{
    // The directory and the hidden file in it are removed when the QTemporaryDir is destroyed.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile file(dir.filePath(".hidden"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // A file whose name starts with a dot still counts. A directory, a missing path and an empty
    // path do not.
    EXPECT_TRUE(kes::file_exists(dir.filePath(".hidden")));
    EXPECT_FALSE(kes::file_exists(dir.path()));
    EXPECT_FALSE(kes::file_exists(dir.filePath("missing")));
    EXPECT_FALSE(kes::file_exists(""));
}

TEST(StartsWithLetter, AsciiLettersOnly)
{
    // Only A-Z and a-z count: an underscore, a digit or a non-ASCII letter in first place gives
    // false.
    EXPECT_FALSE(kes::starts_with_letter(""));
    EXPECT_FALSE(kes::starts_with_letter("_a"));
    EXPECT_FALSE(kes::starts_with_letter("1a"));
    EXPECT_FALSE(kes::starts_with_letter(QString::fromUtf8("\xc3\xa9t\xc3\xa9")));
    EXPECT_TRUE(kes::starts_with_letter("Z1"));
    EXPECT_TRUE(kes::starts_with_letter("a"));
}

TEST(Arithmetic, PositiveOrLog10AndPower)
{
    // The first argument is used when it is positive and the second otherwise, rounded half to
    // even (4.5 gives 4, 7.5 gives 8, 2.5 gives 2). A result out of range raises an overflow in
    // either branch.
    EXPECT_EQ(kes::positive_or(5.5, 3), 6);
    EXPECT_EQ(kes::positive_or(4.5, 3), 4);
    EXPECT_EQ(kes::positive_or(0, 7.5), 8);
    EXPECT_EQ(kes::positive_or(-3, 2.5), 2);
    EXPECT_EQ(kes::positive_or(40000, 1), 40000);  // twips beyond 16 bits are fine
    EXPECT_EQ(error_number([] { kes::positive_or(1e12, 0); }), RuntimeError::kOverflow);
    EXPECT_EQ(error_number([] { kes::positive_or(0, -1e12); }), RuntimeError::kOverflow);

    // A zero or negative argument raises an invalid-argument error instead of returning NaN or
    // -Inf.
    EXPECT_NEAR(kes::log10_of(1000), 3, 1e-15);
    EXPECT_NEAR(kes::log10_of(0.01), -2, 1e-15);
    EXPECT_EQ(error_number([] { kes::log10_of(0); }), RuntimeError::kInvalidArgument);
    EXPECT_EQ(error_number([] { kes::log10_of(-1); }), RuntimeError::kInvalidArgument);

    // 0^0 is 1. A negative base with a non-integer exponent is an invalid argument, zero to a
    // negative power is a division by zero, and 10^400 overflows.
    EXPECT_EQ(kes::power(2, 10), 1024);
    EXPECT_EQ(kes::power(-2, 3), -8);
    EXPECT_EQ(kes::power(0, 0), 1);
    EXPECT_EQ(kes::power(4, 0.5), 2);
    EXPECT_EQ(error_number([] { kes::power(-8, 1.0 / 3); }), RuntimeError::kInvalidArgument);
    EXPECT_EQ(error_number([] { kes::power(0, -1); }), RuntimeError::kDivisionByZero);
    EXPECT_EQ(error_number([] { kes::power(10, 400); }), RuntimeError::kOverflow);
}

TEST(SwapVariants, ExchangesValuesOfAnyKind)
{
    // The two variants hold values of different types, and both value and type move across.
    QVariant a(1.5);
    QVariant b(QStringLiteral("x"));
    kes::swap_variants(a, b);
    EXPECT_EQ(a, QVariant(QStringLiteral("x")));
    EXPECT_EQ(b, QVariant(1.5));
}

// The class name reported through Q_OBJECT's meta-object is what count_forms_named matches, and
// the moc include at the end provides that meta-object.
class frmProbe : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
};

TEST(CountFormsNamed, LiveWidgetsOfTheClassButNotTheMainWindow)
{
    // Live widgets of the named class are counted whether they have a parent or not. Deleting one
    // lowers the count right away.
    QMainWindow main_window;
    EXPECT_EQ(kes::count_forms_named("frmProbe"), 0);
    auto* first = new frmProbe(&main_window);
    new frmProbe(&main_window);
    frmProbe alone;
    EXPECT_EQ(kes::count_forms_named("frmProbe"), 3);
    // The class name must match in letter case.
    EXPECT_EQ(kes::count_forms_named("frmprobe"), 0);  // exact letter case
    delete first;
    EXPECT_EQ(kes::count_forms_named("frmProbe"), 2);
    // The top-level main window is not counted, though it is a live QMainWindow.
    EXPECT_EQ(kes::count_forms_named("QMainWindow"), 0);
    QMainWindow child_main_window(&main_window);  // a window with its own menus inside the main one
    // A QMainWindow with a parent is counted.
    EXPECT_EQ(kes::count_forms_named("QMainWindow"), 1);
}

}  // namespace

#include "general_lib_test.moc"
