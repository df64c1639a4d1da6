#include "app/basGeneral_Lib.h"

#include "expr/CheckedArithmetic.h"
#include "expr/RuntimeError.h"
#include "platform/TextFile.h"

#include <QApplication>
#include <QFileInfo>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QRegularExpression>
#include <QWidget>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kes {

namespace {

// ---- decimal digits of a double -----------------------------------------------------------

// A non-negative number as decimal digits: value = d[0].d[1]d[2]... x 10^exponent.
// An empty digit string stands for zero.
struct Decimal {
    std::string digits;
    int exponent = 0;

    // The digit of the place 10^place ('0' outside the digit string).
    char digit_at(int place) const
    {
        const int index = exponent - place;
        return (index >= 0 && index < static_cast<int>(digits.size())) ? digits[static_cast<std::size_t>(index)] : '0';
    }
    bool is_zero() const { return digits.find_first_not_of('0') == std::string::npos; }
};

constexpr int kSignificantDigits = 15;

// The 15 significant digits that the program shows of a double a > 0 at most: a rounded to 15
// digits, into digits; returns the exponent of the first (a = d.ddd x 10^exponent). They are
// read off a's shortest text that reads back where that is sure: a normal double V lies within
// half a unit of its last binary place of that text S, which is at most 1.12 M units of the 17th
// digit for the leading digits M.mmm (so below 12 units). With 15 digits or fewer S is V
// rounded, and with 16 or 17, so is S rounded when its digits past the 15th are not within 12
// units of a half (37 or less, or 63 or more). A subnormal double has fewer binary places; it,
// and every S near a half, is rounded from its exact value.
int fifteen_digits(double a, char (&digits)[kSignificantDigits])
{
    char buf[40];
    auto result = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific);
    // "d.ddde+XX" or "de+XX"
    const char* e = std::find(buf, result.ptr, 'e');
    const auto shown = static_cast<int>(e - buf) - (e - buf > 1 ? 1 : 0);  // digits without the point
    int tail = -1;  // the digits past the 15th, in units of the 17th
    if (shown > kSignificantDigits) tail = (buf[kSignificantDigits + 1] - '0') * 10 + (shown > kSignificantDigits + 1 ? buf[kSignificantDigits + 2] - '0' : 0);
    if (a < std::numeric_limits<double>::min() || (tail > 37 && tail < 63)) {
        result = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, kSignificantDigits - 1);
        e = std::find(buf, result.ptr, 'e');
        tail = -1;
    }
    // buf holds "d.ddd" before e: the first digit, then those after the point.
    int count = 0;
    digits[count++] = buf[0];
    for (const char* p = buf + 2; p < e && count < kSignificantDigits; ++p) digits[count++] = *p;
    for (; count < kSignificantDigits; ++count) digits[count] = '0';
    int exponent = 0;
    std::from_chars(e + 2, result.ptr, exponent);
    if (e[1] == '-') exponent = -exponent;
    if (tail >= 63) {
        int i = kSignificantDigits - 1;
        for (; i >= 0 && digits[i] == '9'; --i) digits[i] = '0';
        if (i >= 0) {
            ++digits[i];
        } else {
            digits[0] = '1';
            exponent += 1;
        }
    }
    return exponent;
}

Decimal decimal_of(double a)
{
    Decimal d;
    if (a == 0) return d;
    char digits[kSignificantDigits];
    d.exponent = fifteen_digits(a, digits);
    d.digits.assign(digits, kSignificantDigits);
    return d;
}

// Keeps the first `keep` digits, rounding the rest off half away from zero. A carry out of the
// first digit raises the exponent, so the kept digits then end one place further left.
void round_to_digits(Decimal& d, int keep)
{
    if (d.digits.empty()) return;
    if (keep >= static_cast<int>(d.digits.size())) return;
    const bool up = keep >= 0 && d.digits[static_cast<std::size_t>(keep)] >= '5';
    if (keep <= 0) {
        d.digits = up ? "1" : "";
        if (up) d.exponent += 1;
        return;
    }
    d.digits.resize(static_cast<std::size_t>(keep));
    if (!up) return;
    for (int i = keep - 1; i >= 0; --i) {
        char& c = d.digits[static_cast<std::size_t>(i)];
        if (c != '9') {
            ++c;
            return;
        }
        c = '0';
    }
    d.digits.insert(d.digits.begin(), '1');
    d.digits.pop_back();
    d.exponent += 1;
}

void strip_trailing_zeros(std::string& digits, std::size_t keep_at_least)
{
    while (digits.size() > keep_at_least && digits.back() == '0') digits.pop_back();
}

// 10^k as std::pow gives it: looked up for the exponents the number formats compare with.
double power_of_ten(int k)
{
    constexpr int kTabled = 64;
    static const std::array<double, 2 * kTabled + 1> powers = [] {
        std::array<double, 2 * kTabled + 1> table{};
        for (int i = -kTabled; i <= kTabled; ++i) table[static_cast<std::size_t>(i + kTabled)] = std::pow(10.0, i);
        return table;
    }();
    return std::abs(k) <= kTabled ? powers[static_cast<std::size_t>(k + kTabled)] : std::pow(10.0, k);
}

// ---- number patterns ----------------------------------------------------------------------

struct Pattern {
    int int_places = 0;  // placeholders before the point
    int int_zeros = 0;   // of which "0": digits always shown
    bool point = false;
    int frac_places = 0;
    int frac_zeros = 0;  // fraction digits always shown (up to the last "0")
    char exp_char = 0;   // 'E' or 'e', 0 for a fixed pattern
    bool exp_sign_always = false;
    int exp_digits = 0;
};

Pattern parse_pattern(const QString& text)
{
    Pattern p;
    qsizetype i = 0;
    const auto bad = [&] { return std::invalid_argument("bad number pattern: " + text.toStdString()); };
    for (; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'0' || c == u'#') {
            if (p.point) {
                ++p.frac_places;
                if (c == u'0') p.frac_zeros = p.frac_places;
            } else {
                ++p.int_places;
                if (c == u'0') ++p.int_zeros;
            }
        } else if (c == u'.' && !p.point) {
            p.point = true;
        } else {
            break;
        }
    }
    if (i == text.size()) return p;
    if (text.at(i) != u'E' && text.at(i) != u'e') throw bad();
    p.exp_char = static_cast<char>(text.at(i).unicode());
    if (++i == text.size() || (text.at(i) != u'+' && text.at(i) != u'-')) throw bad();
    p.exp_sign_always = text.at(i) == u'+';
    for (++i; i < text.size(); ++i) {
        if (text.at(i) != u'0') throw bad();
        ++p.exp_digits;
    }
    if (p.exp_digits == 0) throw bad();
    return p;
}

std::string fixed_text(double a, const Pattern& p, bool& is_zero)
{
    Decimal d = decimal_of(a);
    round_to_digits(d, d.exponent + 1 + p.frac_places);
    is_zero = d.is_zero();

    std::string text;  // most numbers' texts fit the string without a heap block
    int place = std::max(d.exponent, 0);
    while (place >= 0 && d.digit_at(place) == '0') --place;  // no leading zeros, nor a zero alone
    if (place + 1 < p.int_zeros) text.append(static_cast<std::size_t>(p.int_zeros - (place + 1)), '0');
    for (; place >= 0; --place) text += d.digit_at(place);
    if (p.point) text += '.';
    const std::size_t frac_at = text.size();
    for (int frac_place = -1; frac_place >= -p.frac_places; --frac_place) text += d.digit_at(frac_place);
    while (text.size() > frac_at + static_cast<std::size_t>(p.frac_zeros) && text.back() == '0') text.pop_back();
    return text;
}

std::string exponent_text(double a, const Pattern& p, bool& is_zero)
{
    const int int_digits = std::max(p.int_places, 1);
    Decimal d = decimal_of(a);
    round_to_digits(d, int_digits + p.frac_places);
    is_zero = d.is_zero();

    std::string text;  // most numbers' texts fit the string without a heap block
    int exponent = 0;
    if (is_zero) {
        text.append(static_cast<std::size_t>(std::max(p.int_zeros, 1)), '0');
    } else {
        for (int k = 0; k < int_digits; ++k) text += d.digit_at(d.exponent - k);
        exponent = d.exponent - (int_digits - 1);
    }
    if (p.point) text += '.';
    const std::size_t frac_at = text.size();
    for (int k = 0; k < p.frac_places; ++k) text += is_zero ? '0' : d.digit_at(d.exponent - int_digits - k);
    while (text.size() > frac_at + static_cast<std::size_t>(p.frac_zeros) && text.back() == '0') text.pop_back();

    text += p.exp_char;
    if (exponent < 0) {
        text += '-';
    } else if (p.exp_sign_always) {
        text += '+';
    }
    char digits[16];
    const auto written = std::to_chars(digits, digits + sizeof digits, std::abs(exponent));
    const auto count = static_cast<int>(written.ptr - digits);
    if (count < p.exp_digits) text.append(static_cast<std::size_t>(p.exp_digits - count), '0');
    text.append(digits, written.ptr);
    return text;
}

QString non_finite_text(double x)
{
    if (std::isnan(x)) return QStringLiteral("NaN");
    return x < 0 ? QStringLiteral("-Inf") : QStringLiteral("Inf");
}

// The decimal exponent of a > 0, the integer part of its base-10 logarithm, which decides the
// pattern of the fixed-point formats. It is found by comparing a with the powers of ten, never
// from a rounded logarithm: a logarithm rounded to single precision takes 99.99999 for a number
// of three digits before the point, and the pattern then writes it with a leading zero.
int decimal_exponent(double a)
{
    int binary_exponent = 0;
    std::frexp(a, &binary_exponent);
    int e = static_cast<int>(std::floor((binary_exponent - 1) * 0.30102999566398120));
    while (power_of_ten(e + 1) <= a) ++e;
    while (e > std::numeric_limits<double>::min_exponent10 - 20 && power_of_ten(e) > a) --e;
    return e;
}

int checked_int(double value)
{
    const double r = round_half_even(value);
    if (!(r >= std::numeric_limits<int>::min() && r <= std::numeric_limits<int>::max()))
        raise_overflow();
    return static_cast<int>(r);
}

// ---- reading numbers ----------------------------------------------------------------------

bool is_digit(QChar c) { return c >= u'0' && c <= u'9'; }

// A decimal number in the form from_chars takes ("-12.5e3"), parsed from s at i; empty when s
// has no number there. i ends after what was taken.
struct ScannedNumber {
    std::string text;
    int magnitude = 0;   // rough decimal exponent of the first significant digit
    bool non_zero = false;
};

ScannedNumber scan_decimal(const QString& s, qsizetype& i, bool allow_d_exponent)
{
    ScannedNumber n;
    const qsizetype start = i;
    if (i < s.size() && (s.at(i) == u'+' || s.at(i) == u'-')) {
        if (s.at(i) == u'-') n.text += '-';
        ++i;
    }
    bool any_digit = false;
    int int_digits = 0;        // significant digits before the point
    int leading_frac_zeros = 0;
    bool seen_point = false;
    for (; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (is_digit(c)) {
            any_digit = true;
            if (c != u'0') {
                if (!n.non_zero && seen_point) n.magnitude = -(leading_frac_zeros + 1);
                n.non_zero = true;
            }
            if (!seen_point && n.non_zero) ++int_digits;
            if (seen_point && !n.non_zero) ++leading_frac_zeros;
            n.text += static_cast<char>(c.unicode());
        } else if (c == u'.' && !seen_point) {
            seen_point = true;
            n.text += '.';
        } else {
            break;
        }
    }
    if (!any_digit) {
        i = start;
        return {};
    }
    if (int_digits > 0) n.magnitude = int_digits - 1;

    if (i < s.size()) {
        const QChar c = s.at(i).toUpper();
        if (c == u'E' || (allow_d_exponent && c == u'D')) {
            qsizetype j = i + 1;
            std::string exp = "e";
            if (j < s.size() && (s.at(j) == u'+' || s.at(j) == u'-')) exp += static_cast<char>(s.at(j++).unicode());
            long value = 0;
            const qsizetype digits_start = j;
            for (; j < s.size() && is_digit(s.at(j)); ++j) {
                exp += static_cast<char>(s.at(j).unicode());
                value = std::min(value * 10 + (s.at(j).unicode() - '0'), 100000L);
            }
            if (j > digits_start) {  // an exponent letter without digits is not taken
                n.text += exp;
                n.magnitude += static_cast<int>(exp[1] == '-' ? -value : value);
                i = j;
            }
        }
    }
    return n;
}

// The value of a scanned number; out of range above raises overflow, below reads as 0.
double value_of(const ScannedNumber& n)
{
    double value = 0;
    const char* first = n.text.data();
    const auto result = std::from_chars(first, first + n.text.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        if (n.non_zero && n.magnitude > 0) raise_overflow();
        return 0;
    }
    return value;
}

int digit_value(QChar c, int radix)
{
    int value = -1;
    const char16_t lower = c.toLower().unicode();
    if (lower >= u'0' && lower <= u'9') value = lower - u'0';
    else if (lower >= u'a' && lower <= u'f') value = lower - u'a' + 10;
    return value < radix ? value : -1;
}

// The digits of radix from s at i, as far as they go ("&H" and "&O" numbers).
double radix_number(const QString& s, qsizetype i, int radix)
{
    double value = 0;
    for (int digit; i < s.size() && (digit = digit_value(s.at(i), radix)) >= 0; ++i) value = value * radix + digit;
    if (!std::isfinite(value)) raise_overflow();
    return value;
}

}  // namespace

// ---- numbers ------------------------------------------------------------------------------

double leading_number(const QString& text)
{
    QString s;
    s.reserve(text.size());
    for (const QChar c : text)
        if (c != u' ' && c != u'\t' && c != u'\n') s += c;

    if (s.size() >= 2 && s.at(0) == u'&') {
        const QChar kind = s.at(1).toUpper();
        if (kind == u'H') return radix_number(s, 2, 16);
        if (kind == u'O') return radix_number(s, 2, 8);
        return 0;
    }
    qsizetype i = 0;
    const ScannedNumber n = scan_decimal(s, i, true);
    return n.text.empty() ? 0 : value_of(n);
}

bool is_numeric_text(const QString& text)
{
    const QString s = trim_blanks(text);
    qsizetype i = 0;
    const ScannedNumber n = scan_decimal(s, i, false);
    if (n.text.empty() || i != s.size()) return false;
    try {
        value_of(n);
    } catch (const RuntimeError&) {
        return false;
    }
    return true;
}

QString number_slip_note(const QString& text)
{
    const QString s = trim_blanks(text);
    if (!s.contains(u',') || is_numeric_text(s)) return {};
    // Digits in groups of three after the first one to three: "1,234,567.5", "-12.345".
    static const QRegularExpression comma_groups(QStringLiteral("^[+-]?[0-9]{1,3}(,[0-9]{3})+(\\.[0-9]*)?$"));
    static const QRegularExpression point_groups(QStringLiteral("^[+-]?[0-9]{1,3}(\\.[0-9]{3})+$"));
    // "1,234" may as well hold a decimal comma: it is told as one below.
    if (comma_groups.match(s).hasMatch() && (s.count(u',') > 1 || s.contains(u'.'))) {
        QString meant = s;
        meant.remove(u',');
        return QStringLiteral("has thousands separators; numbers are written without them: ") + meant;
    }
    if (s.count(u',') != 1) return {};
    const qsizetype comma = s.indexOf(u',');
    QString whole = s.left(comma);
    const QString fraction = s.mid(comma + 1);
    if (!whole.contains(u'.')) {
        const QString meant = whole + u'.' + fraction;
        if (!is_numeric_text(meant)) return {};
        return QStringLiteral("has a decimal comma; numbers are written with a point: ") + meant;
    }
    if (!point_groups.match(whole).hasMatch()) return {};
    const QString meant = whole.remove(u'.') + u'.' + fraction;
    if (!is_numeric_text(meant)) return {};
    return QStringLiteral("has thousands separators and a decimal comma; numbers are written with a point and "
                          "without separators: ") +
           meant;
}

QString number_slip_sentence(const QString& text)
{
    const QString slip = number_slip_note(text);
    if (slip.isEmpty()) return {};
    return u'"' + trim_blanks(text) + QStringLiteral("\" ") + slip + u'.';
}

QString with_number_slip(const QString& refusal, const QString& text)
{
    const QString slip = number_slip_sentence(text);
    return slip.isEmpty() ? refusal : refusal + u'\r' + slip;
}

bool is_leading_number_text(const QString& text)
{
    qsizetype first = 0;
    qsizetype end = text.size();
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t' || c == u'\n'; };
    while (first < end && blank(text.at(first))) ++first;
    while (end > first && blank(text.at(end - 1))) --end;
    const QString s = text.mid(first, end - first);
    if (s.size() >= 2 && s.at(0) == u'&') {
        const QChar kind = s.at(1).toUpper();
        const int radix = kind == u'H' ? 16 : kind == u'O' ? 8 : 0;
        if (radix == 0 || s.size() == 2) return false;
        for (qsizetype i = 2; i < s.size(); ++i)
            if (digit_value(s.at(i), radix) < 0) return false;
        return true;
    }
    qsizetype i = 0;
    return !scan_decimal(s, i, true).text.empty() && i == s.size();
}

namespace {

// The 15 digits of a, cut instead of rounded where rounding would go past the largest double
// (1.79769313486232E+308 does not read back), so that the digits always read back.
Decimal readable_decimal_of(double a)
{
    Decimal d = decimal_of(a);
    if (d.exponent < std::numeric_limits<double>::max_exponent10) return d;
    const std::string text = d.digits.substr(0, 1) + "." + d.digits.substr(1) + "e" + std::to_string(d.exponent);
    double back = 0;
    if (std::from_chars(text.data(), text.data() + text.size(), back).ec != std::errc::result_out_of_range) return d;
    char buf[64];
    const auto result = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, 20);
    const std::string exact(buf, result.ptr);  // "d.dddd...e+308", enough digits to cut
    d.digits = exact.substr(0, 1) + exact.substr(2, kSignificantDigits - 1);
    return d;
}

}  // namespace

std::optional<double> leading_number_in_range(const QString& text)
{
    try {
        return leading_number(text);
    } catch (const RuntimeError&) {
        return std::nullopt;
    }
}

double strict_number(const QString& text)
{
    if (!is_numeric_text(text)) throw RuntimeError(RuntimeError::kTypeMismatch, "Type mismatch");
    return leading_number(text);
}

namespace {

// A number's significant digits (d[0] at the place 10^exponent, no trailing zeros) laid out as
// the general text: fixed from 0.0001 up to 15 digits before the point, otherwise the exponent
// form with at least two exponent digits.
std::string general_layout(const std::string& digits, int exponent, bool negative)
{
    std::string out = negative ? "-" : "";
    const auto digit_at = [&](int place) {
        const int index = exponent - place;
        return index >= 0 && index < static_cast<int>(digits.size()) ? digits[static_cast<std::size_t>(index)] : '0';
    };
    if (exponent >= kSignificantDigits || exponent < -4) {
        out += digits.substr(0, 1);
        if (digits.size() > 1) out += "." + digits.substr(1);
        const std::string exp = std::to_string(std::abs(exponent));
        out += std::string("E") + (exponent < 0 ? "-" : "+") + (exp.size() < 2 ? "0" : "") + exp;
    } else {
        for (int place = std::max(exponent, 0); place >= 0; --place) out += digit_at(place);
        const int last_place = exponent - static_cast<int>(digits.size()) + 1;
        if (last_place < 0) {
            out += '.';
            for (int place = -1; place >= last_place; --place) out += digit_at(place);
        }
    }
    return out;
}

}  // namespace

QString number_text(double x)
{
    if (!std::isfinite(x)) return non_finite_text(x);
    if (x == 0) return QStringLiteral("0");
    Decimal d = readable_decimal_of(std::fabs(x));
    strip_trailing_zeros(d.digits, 1);
    return QString::fromStdString(general_layout(d.digits, d.exponent, x < 0));
}

QString full_number_text(double x)
{
    if (!std::isfinite(x)) return non_finite_text(x);
    if (x == 0) return QStringLiteral("0");
    // The shortest digits that read back as x: "d.ddde+XX" or "de-XX".
    char buf[40];
    const auto result = std::to_chars(buf, buf + sizeof buf, std::fabs(x), std::chars_format::scientific);
    const char* e = std::find(buf, result.ptr, 'e');
    std::string digits(1, buf[0]);
    if (e - buf > 2) digits.append(static_cast<const char*>(buf + 2), e);
    strip_trailing_zeros(digits, 1);
    int exponent = 0;
    std::from_chars(e + 2, result.ptr, exponent);
    if (e[1] == '-') exponent = -exponent;
    return QString::fromStdString(general_layout(digits, exponent, x < 0));
}

QString number_text_with_blank(double x)
{
    const QString text = number_text(x);
    return text.startsWith(u'-') ? text : u' ' + text;
}

QString format_pattern(double x, const QString& pattern)
{
    const Pattern p = parse_pattern(pattern);
    if (!std::isfinite(x)) return non_finite_text(x);
    bool is_zero = true;
    const double a = std::fabs(x);
    const std::string text = p.exp_char ? exponent_text(a, p, is_zero) : fixed_text(a, p, is_zero);
    return (x < 0 && !is_zero ? QStringLiteral("-") : QString()) + QString::fromStdString(text);
}

double round_half_even(double x) { return std::nearbyint(x); }

namespace {

// The significant digits of a positive number, at most 15 and without trailing zeros, as
// decimal_of gives them: d[0] stands at the place 10^exponent. Kept on the stack, for numbers
// written by the thousand.
struct ShortDecimal {
    char d[kSignificantDigits + 1];
    int count = 0;  // 0: zero
    int exponent = 0;

    char digit_at(int place) const
    {
        const int index = exponent - place;
        return index >= 0 && index < count ? d[index] : '0';
    }
    void drop_trailing_zeros()
    {
        while (count > 0 && d[count - 1] == '0') --count;
    }
};

ShortDecimal short_decimal_of(double a)
{
    ShortDecimal g;
    char digits[kSignificantDigits];
    g.exponent = fifteen_digits(a, digits);
    for (const char digit : digits) g.d[g.count++] = digit;
    g.drop_trailing_zeros();
    return g;
}

// round_to_digits on the short form.
void round_short(ShortDecimal& g, int keep)
{
    if (keep >= g.count) return;
    if (keep <= 0) {
        const bool up = keep == 0 && g.d[0] >= '5';
        g.count = up ? 1 : 0;
        if (up) {
            g.d[0] = '1';
            g.exponent += 1;
        }
        return;
    }
    const bool up = g.d[keep] >= '5';
    g.count = keep;
    if (up) {
        int i = keep - 1;
        while (i >= 0 && g.d[i] == '9') g.d[i--] = '0';
        if (i >= 0) {
            ++g.d[i];
        } else {
            g.d[0] = '1';
            g.count = 1;
            g.exponent += 1;
        }
    }
    g.drop_trailing_zeros();
}

// g laid out in the fixed form, down to its last significant digit: the whole part (at least
// int_zeros digits, zeros in front), then the point and the fraction. The point is written
// without a fraction too when `point` asks for it.
void append_fixed(const ShortDecimal& g, int int_zeros, bool point, std::string& out)
{
    const int int_digits = g.count > 0 && g.exponent >= 0 ? g.exponent + 1 : 0;
    const int zeros = std::max(int_zeros - int_digits, 0);
    const int last = g.count > 0 ? std::min(0, g.exponent - g.count + 1) : 0;
    const bool with_point = point || last < 0;
    // Written in place: numbers are written by the column.
    const std::size_t at = out.size();
    out.resize(at + static_cast<std::size_t>(zeros + int_digits + (with_point ? 1 : 0) + std::max(-last, 0)));
    char* to = out.data() + at;
    for (int k = 0; k < zeros; ++k) *to++ = '0';
    for (int place = int_digits - 1; place >= 0; --place) *to++ = g.digit_at(place);
    if (with_point) *to++ = '.';
    for (int place = -1; place >= last; --place) *to++ = g.digit_at(place);
}

// g > 0 laid out in the exponent form: its first digit, the point, the other digits (at least
// one, a "0" when there is none), "E", the exponent's sign and at least two exponent digits.
void append_exponent(const ShortDecimal& g, std::string& out)
{
    out += g.d[0];
    out += '.';
    out += g.count > 1 ? std::string_view(g.d + 1, static_cast<std::size_t>(g.count - 1)) : std::string_view("0");
    out += 'E';
    out += g.exponent < 0 ? '-' : '+';
    const int e = std::abs(g.exponent);
    if (e < 10) out += '0';
    char digits[8];
    out.append(digits, std::to_chars(digits, digits + sizeof digits, e).ptr);
}

// What format_number_digits writes for a = g's value > 0, appended to out: width - 2 significant
// digits in either form, so that a number keeps its digits whichever form its size gives it.
// fixed is the choice of the fixed form (magnitude within the width's range), and for it n is
// decimal_exponent(a). The fixed form keeps its point even without a fraction ("100.").
void append_digits(ShortDecimal g, int n, int width, bool fixed, std::string& out)
{
    if (fixed) {
        const int places = std::max(width - 3 - n, 0);
        round_short(g, g.exponent + 1 + places);
        append_fixed(g, 1 + std::max(n, 0), true, out);
        return;
    }
    round_short(g, std::max(width - 2, 2));
    append_exponent(g, out);
}

void append_number_digits(ShortDecimal g, double a, int width, bool fixed, std::string& out)
{
    append_digits(g, fixed ? decimal_exponent(a) : 0, width, fixed, out);
}

bool in_fixed_range(double a, int width)
{
    // The bounds of the last width asked for: numbers are written by the column.
    thread_local int bounds_width = 0;
    thread_local double low = 1, high = 1;
    if (width != bounds_width) {
        const int m = width / 2;
        low = std::pow(10.0, -m);
        high = std::pow(10.0, m);
        bounds_width = width;
    }
    return low <= a && a <= high;
}

// format_number_digits without its sign and blanks.
std::string number_digits_text(double x, int width)
{
    const double a = std::fabs(x);
    if (!std::isfinite(x)) return non_finite_text(a).toStdString();
    if (a == 0) return "0";
    std::string text;
    append_number_digits(short_decimal_of(a), a, width, in_fixed_range(a, width), text);
    return text;
}

// The digits of the report number field, at every size: those the fixed form gives from 1 up to
// 10000, where a number has four whole digits and four decimals.
constexpr int kReportDigits = 8;
// The most the report field shows: the digits a double holds for sure.
constexpr int kMostReportDigits = kSignificantDigits;
// The fixed form runs from 0.001 up to the numbers of eight whole digits; 0.001 itself is fixed.
constexpr int kLowestFixedExponent = -3;
constexpr int kHighestFixedExponent = kReportDigits - 1;

// x in the report number field with `digits` significant digits (trailing zeros dropped): a sign
// character, then the number in the fixed form from 0.001 up to the numbers of eight whole digits
// (or of `digits` whole digits when there are more) without a point when nothing follows it, and
// in the exponent form beyond; then blanks up to 10 characters. The size deciding the form is the
// number's after its rounding.
QString report_number_field(double x, int digits)
{
    const double a = std::fabs(x);
    std::string text;
    if (!std::isfinite(x)) {
        text = non_finite_text(a).toStdString();
    } else if (a == 0) {
        text = "0";
    } else {
        ShortDecimal g = short_decimal_of(a);
        round_short(g, digits);
        // More digits than the usual eight keep the fixed form as far as they reach.
        if (g.exponent >= kLowestFixedExponent && g.exponent <= std::max(kHighestFixedExponent, digits - 1))
            append_fixed(g, 1, false, text);
        else
            append_exponent(g, text);
    }
    const QString number = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
    return ((x < 0 ? u'-' : u' ') + number).leftJustified(kReportNumberWidth, u' ');
}

}  // namespace

QString format_number(double x) { return report_number_field(x, kReportDigits); }

QString format_number_beside(double x, double half_width)
{
    const double a = std::fabs(x);
    const double h = std::fabs(half_width);
    int digits = kReportDigits;
    // Down to the second digit of the half-width, so that the value is never shown coarser than
    // the uncertainty printed beside it.
    if (std::isfinite(a) && std::isfinite(h) && a > 0 && h > 0)
        digits = std::clamp(decimal_exponent(a) - decimal_exponent(h) + 2, kReportDigits, kMostReportDigits);
    return report_number_field(x, digits);
}

QString format_number_digits(double x, int width)
{
    const std::string text = number_digits_text(x, width);
    QString field = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
    return ((x < 0 ? u'-' : u' ') + field).leftJustified(width, u' ');
}

QString trimmed_number_digits(double x, int width)
{
    const std::string text = (x < 0 ? "-" : "") + number_digits_text(x, width);
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

bool plain_number_digits_text(QLatin1StringView text, int width, std::string& written)
{
    // A plain number: an optional "-", digits with an optional point, an optional exponent ("E"
    // or "e", an optional sign, digits).
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    const char* p = begin;
    const bool negative = p < end && *p == '-';
    if (negative) ++p;
    ShortDecimal g;
    int digits = 0;         // of the mantissa, zeros included
    int before_point = -1;  // digits before the point, once it is met
    int leading_zeros = 0;
    for (; p < end; ++p) {
        if (*p == '.' && before_point < 0) {
            before_point = digits;
            continue;
        }
        if (*p < '0' || *p > '9') break;
        if (g.count == 0 && *p == '0') {
            ++leading_zeros;
        } else {
            if (g.count == kSignificantDigits) return false;  // more than the program shows
            g.d[g.count++] = *p;
        }
        ++digits;
    }
    if (digits == 0) return false;
    if (before_point < 0) before_point = digits;
    int exponent = 0;
    if (p < end) {
        if (*p != 'E' && *p != 'e') return false;
        ++p;
        const bool exponent_negative = p < end && *p == '-';
        if (p < end && (*p == '-' || *p == '+')) ++p;
        const auto read = std::from_chars(p, end, exponent);
        if (p == end || read.ptr != end || read.ec != std::errc() || exponent > 1000) return false;
        if (exponent_negative) exponent = -exponent;
    }
    written.clear();
    g.drop_trailing_zeros();
    if (g.count == 0) {  // zero, with any sign
        written = "0";
        return true;
    }
    g.exponent = before_point - 1 - leading_zeros + exponent;
    // The number's own digits tell all the pattern needs: the double nearest to them has their
    // decimal exponent and lies on their side of 1 and of the fixed pattern's bounds, as a
    // number of at most 15 digits other than a power of ten lies further from the powers of
    // ten than rounding reaches. A power of ten on a bound is compared as a double, below.
    const int half_width = width / 2;
    const bool power_of_ten = g.count == 1 && g.d[0] == '1';
    const bool on_a_bound = power_of_ten && (g.exponent == half_width || g.exponent == -half_width);
    if (!on_a_bound && g.exponent >= -290 && g.exponent <= 290) {
        const bool fixed = g.exponent >= -half_width && g.exponent <= half_width - 1;
        if (negative) written += '-';
        append_digits(g, g.exponent, width, fixed, written);
        return true;
    }
    // Far from the smallest doubles, up to 15 significant digits read back from the nearest
    // double as they are: the number's own digits are those format_number_digits starts from.
    if (g.exponent > 290 || g.exponent < -290) return false;
    double x = 0;
    const auto read = std::from_chars(begin, end, x);
    if (read.ptr != end || read.ec != std::errc()) return false;
    const double a = std::fabs(x);
    if (negative) written += '-';
    append_number_digits(g, a, width, in_fixed_range(a, width), written);
    return true;
}

// ---- variants -----------------------------------------------------------------------------

double variant_to_double(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Bool: return v.toBool() ? 1 : 0;
    case QMetaType::QString: return leading_number(v.toString());
    default: return v.isValid() ? v.toDouble() : 0;
    }
}

int variant_to_int(const QVariant& v) { return checked_int(variant_to_double(v)); }

bool variant_to_bool(const QVariant& v)
{
    if (v.typeId() == QMetaType::Bool) return v.toBool();
    if (v.typeId() == QMetaType::QString) {
        const QString word = v.toString().trimmed().toLower();
        if (word == QLatin1String("true")) return true;
        if (word == QLatin1String("false")) return false;
    }
    return variant_to_double(v) != 0;
}

QString variant_to_text(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
    case QMetaType::Float: return number_text(v.toDouble());
    default: return v.isValid() ? v.toString() : QString();
    }
}

// ---- text, path and arithmetic helpers ----------------------------------------------------

bool file_exists(const QString& path) { return !path.isEmpty() && QFileInfo(file_system_path(path)).isFile(); }

QString trim_blanks(const QString& text)
{
    const QStringView trimmed = trim_blanks_view(text);
    return trimmed.size() == text.size() ? text : trimmed.toString();
}

QStringView trim_blanks_view(QStringView text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first) == u' ') ++first;
    while (last > first && text.at(last - 1) == u' ') --last;
    return text.mid(first, last - first);
}

namespace {

bool is_word_delimiter(const QString& t, qsizetype index)
{
    if (index < 0 || index >= t.size()) return true;  // an end of the text bounds a word too
    return QStringView(u"+-/*( )^=\r\n\t").contains(t.at(index));
}

}  // namespace

QString replace_whole_word(const QString& text, const QString& word, const QString& replacement)
{
    if (word.isEmpty()) return {};
    const QString t = u' ' + trim_blanks(text) + u' ';
    const QString with = trim_blanks(replacement);
    QString result;
    qsizetype last = 0;
    for (qsizetype p = t.indexOf(word); p >= 0; p = t.indexOf(word, p + word.size())) {
        const qsizetype after = p + word.size();
        if (is_word_delimiter(t, p - 1) && is_word_delimiter(t, after)) {
            result += t.mid(last, p - last) + with;
            last = after;
        }
    }
    return result + t.mid(last);
}

QString trim_blanks_and_tabs(const QString& text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    const auto blank = [&text](qsizetype i) { return text.at(i) == u' ' || text.at(i) == u'\t'; };
    while (first < last && blank(first)) ++first;
    while (last > first && blank(last - 1)) --last;
    return first == 0 && last == text.size() ? text : text.mid(first, last - first);
}

QString strip_whitespace(const QString& text)
{
    QString out;
    for (const QChar c : text)
        if (c != u'\r' && c != u'\t' && c != u'\n' && c != u' ') out += c;
    return out;
}

int positive_or(double a, double b) { return checked_int(a > 0 ? a : b); }

QString unqualified_class_name(const QObject& object)
{
    const QString name = QLatin1String(object.metaObject()->className());
    return name.mid(name.lastIndexOf(u':') + 1);
}

namespace {

// Closing a window hides its frame explicitly; a window not shown yet is hidden only
// implicitly and still counts as loaded.
bool is_closed(const QWidget& widget)
{
    const QWidget* frame = &widget;
    while (!frame->isWindow() && !qobject_cast<const QMdiSubWindow*>(frame)) frame = frame->parentWidget();
    return frame->isHidden() && frame->testAttribute(Qt::WA_WState_ExplicitShowHide);
}

}  // namespace

int count_forms_named(const QString& type_name)
{
    int count = 0;
    for (const QWidget* w : QApplication::allWidgets()) {
        const bool is_main_window = w->parentWidget() == nullptr && qobject_cast<const QMainWindow*>(w) != nullptr;
        if (!is_main_window && unqualified_class_name(*w) == type_name && !is_closed(*w)) ++count;
    }
    return count;
}

QString normalize_spaces(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (c == u'\n' || c == u'\r' || c == u'\t') c = u' ';
        if (c == u' ' && out.endsWith(u' ')) continue;
        out += c;
    }
    return out;
}

bool starts_with_letter(const QString& text)
{
    if (text.isEmpty()) return false;
    const char16_t c = text.at(0).toLower().unicode();
    return c >= u'a' && c <= u'z';
}

double log10_of(double x)
{
    if (!(x > 0)) raise_invalid_argument();
    return std::log(x) / std::log(10.0);
}

double power(double x, double y)
{
    if (std::isnan(x) || std::isnan(y) || (x < 0 && y != std::trunc(y)))
        raise_invalid_argument();
    if (x == 0 && y < 0) raise_division_by_zero();
    return check_finite(std::pow(x, y));
}

QString get_field(const QString& text, int n, const QString& delimiter)
{
    if (delimiter.isEmpty()) return n == 1 ? text : QString();
    const QStringList fields = text.split(delimiter, Qt::KeepEmptyParts, Qt::CaseSensitive);
    return (n >= 1 && n <= fields.size()) ? fields.at(n - 1) : QString();
}

QString file_title(const QString& path) { return path.mid(path.lastIndexOf(u'/') + 1) + u' '; }

QString escape_backslashes(const QString& path)
{
    QString out = path;
    return out.replace(u'\\', QLatin1String("\\\\"));
}

void swap_variants(QVariant& a, QVariant& b) { a.swap(b); }

}  // namespace kes
