#pragma once

#include <QObject>
#include <QString>
#include <QStringView>
#include <QVariant>

#include <optional>
#include <string>

namespace kes {

// The general library: text, number and path helpers shared by every window. Everything here
// is independent of the user's locale: "." is always the decimal point.

// ---- Numbers read from text -------------------------------------------------------------

// The number a text begins with. Blanks, tabs and line feeds anywhere in the text are ignored;
// then an optional sign, digits with an optional "." and an optional exponent (E, e, D or d,
// an optional sign, digits), or an integer after "&H" (hexadecimal) or "&O" (octal), letter
// case free. Reading stops at the first character that does not fit; a text that does not
// begin with a number reads as 0. A number beyond the range of a double raises
// RuntimeError(kOverflow); one too small to represent reads as 0.
double leading_number(const QString& text);

// leading_number's value, or none where that raises (a number beyond the range of a double).
std::optional<double> leading_number_in_range(const QString& text);

// True when the whole text, blanks around it allowed, is one number: an optional sign,
// digits with at most one ".", an optional exponent (E or e, an optional sign, digits). The
// empty text, and a number beyond the range of a double, are not numeric.
bool is_numeric_text(const QString& text);

// Why a text that is no number was likely meant as one, for a message that follows the quoted
// text: a decimal comma ("3,26": "has a decimal comma; numbers are written with a point: 3.26"),
// thousands separators ("1,234,567": "has thousands separators; numbers are written without
// them: 1234567"), or both ("1.234,5"). Empty for a number and for any other text. Nothing reads
// such a text as its number: the user is told, and writes it.
QString number_slip_note(const QString& text);

// The note as a sentence of its own, naming the text as typed (blanks around it dropped):
// "\"3,26\" has a decimal comma; numbers are written with a point: 3.26."; empty where
// number_slip_note is. Every refusal of a text that must be a number adds it.
QString number_slip_sentence(const QString& text);

// A refusal of text that must be a number, with number_slip_sentence of the text on a line of
// its own when it has one; the refusal alone otherwise.
QString with_number_slip(const QString& refusal, const QString& text);

// True when the whole text, blanks, tabs and line feeds around it allowed, is one number in the
// forms leading_number reads: is_numeric_text's numbers, an exponent written with D ("2.5D-3"),
// and an integer after "&H" or "&O". A number beyond the range of a double counts (it is a
// number, too large). For entries that take those forms and must not be read by their beginning.
bool is_leading_number_text(const QString& text);

// The number of a text that must be one: its value when is_numeric_text holds, otherwise
// RuntimeError(kTypeMismatch, "Type mismatch"). For cells whose non-numeric text cannot be
// read as 0 without a wrong result.
double strict_number(const QString& text);

// ---- Numbers written as text ------------------------------------------------------------

// The general text of a number: at most 15 significant digits without trailing zeros, no
// leading blank, a leading "0" before the point ("0.5"), and the exponent form with at least
// two exponent digits for magnitudes from 1E+15 up or below 0.0001 ("1E-07", "1.5E+20").
QString number_text(double x);

// The shortest text that reads back as exactly the same double, laid out as number_text lays
// out its digits (up to 17 of them): "1000001.5", "0.30000000000000004", "-2E-300". For values
// the program proposes in input boxes, where accepting the proposal must not change the number.
QString full_number_text(double x);

// number_text with a leading blank for a number that is not negative (" 2.5", "-2.5").
QString number_text_with_blank(double x);

// x written with a number pattern: "0" a digit always shown, "#" a digit shown only when
// significant, "." the decimal point (kept even when no digit follows it), and an optional
// exponent "E+00", "E-0", "e+0" ... ("+" shows the sign always, "-" only when negative; the
// zeros give the least number of exponent digits). With an exponent the integer placeholders
// give the digits before the point. Rounding is half away from zero, on the number's 15
// significant decimal digits. A malformed pattern throws std::invalid_argument.
// Examples: 6 with "#0.##" gives "6.", 12345.678 with "0.000E+00" gives "1.235E+04".
QString format_pattern(double x, const QString& pattern);

// x rounded to the nearest whole number, a half going to the even neighbour.
double round_half_even(double x);

// The report number field: "-" or a blank, then the number with 8 significant digits at every
// size (trailing zeros dropped), then blanks up to 10 characters. The fixed form runs from 0.001
// up to the numbers of eight whole digits ("101382.55", "0.0012345678", "10000"); beyond, the
// exponent form with at least two exponent digits ("1.2345679E+09", "1.0E-05"). The field is 10
// characters for most numbers and up to 15 for the longest: a table keeps its columns straight
// with number_column of basReport.
QString format_number(double x);
// The width of format_number's field for most numbers, and for the longest ("-1.2345679E-100").
inline constexpr int kReportNumberWidth = 10;
inline constexpr int kLongestReportNumberWidth = 15;

// format_number of a value printed beside its half-width (a confidence interval): as many more
// digits as reach the half-width's second digit (at most 15), so that the value is never shown
// coarser than the uncertainty beside it.
QString format_number_beside(double x, double half_width);

// A sign character ("-" or a blank), x with width - 2 significant digits in either form, and
// trailing blanks up to width characters. The fixed form serves magnitudes from 10^-m up to 10^m
// (m the whole part of width / 2) and keeps its point ("100."); the exponent form ("0.0###E+00")
// the others. Callers trim it.
QString format_number_digits(double x, int width);
// format_number_digits without its blanks: "-" and the number when x is negative, else the number.
QString trimmed_number_digits(double x, int width);

// format_number_digits without its blanks for the number a text is, taken from the text's own
// digits: a short way for the many number cells of a table read from a file. When text is a
// plain number (an optional "-", digits with an optional point, an optional exponent "E" or
// "e" with an optional sign and digits) of at most 15 significant digits and a magnitude between
// 1E-290 and 1E+290, written is set to trim_blanks(format_number_digits(leading_number(text),
// width)) and the result is true; otherwise the result is false.
bool plain_number_digits_text(QLatin1StringView text, int width, std::string& written);

// ---- Conversions of variant values (settings hold typed defaults or loaded texts) ------

// Numbers convert as they are, texts by their leading number, yes/no as 1 or 0.
double variant_to_double(const QVariant& v);
// variant_to_double rounded half to even; RuntimeError(kOverflow) outside the int range.
int variant_to_int(const QVariant& v);
// Yes/no as it is; a text "True" or "False" in any letter case (blanks around ignored);
// otherwise true when the value, or a text's leading number, is not 0.
bool variant_to_bool(const QVariant& v);
// Yes/no as "True" or "False", numbers as number_text, texts unchanged, nothing as "".
QString variant_to_text(const QVariant& v);

// ---- Text, path and arithmetic helpers --------------------------------------------------

// True when a regular file exists at path (hidden files included, folders not).
bool file_exists(const QString& path);

// Replaces every occurrence of word in " " + trimmed text + " " that has one of the
// characters + - / * ( ) ^ = blank CR LF TAB on both sides by the trimmed replacement. The
// blank added at each end stays in the result; an empty word gives the empty text.
QString replace_whole_word(const QString& text, const QString& word, const QString& replacement);

// The text without its leading and trailing blanks (only blanks: tabs and line ends stay).
QString trim_blanks(const QString& text);
// The same as a view into the text, for callers that convert it straight on.
QStringView trim_blanks_view(QStringView text);

// The text without the blanks and tabs at its ends: a field of a file as a number is read from
// it, for a hand-edited file may have either around its number.
QString trim_blanks_and_tabs(const QString& text);

// The text without any carriage return, tab, line feed or blank.
QString strip_whitespace(const QString& text);

// a when a > 0, else b, rounded half to even; RuntimeError(kOverflow) when the chosen value
// is outside the int range.
int positive_or(double a, double b);

// The class name of the object without its namespace ("frmNLE" for kes::frmNLE).
QString unqualified_class_name(const QObject& object);

// The number of loaded windows whose class name, namespace aside, is exactly type_name, the
// main window (the top-level QMainWindow) excepted. A window that has been closed no longer
// counts, even while its deletion is still pending: the window that frames the widget (its
// child-window frame inside the main window, or its own top-level window) has been hidden.
int count_forms_named(const QString& type_name);

// Line feeds, carriage returns and tabs become blanks, then every run of blanks becomes one
// blank. No trimming.
QString normalize_spaces(const QString& text);

// True when the text begins with a letter a-z or A-Z.
bool starts_with_letter(const QString& text);

// The base-10 logarithm; RuntimeError(kInvalidArgument) for x <= 0.
double log10_of(double x);

// x raised to y. RuntimeError(kInvalidArgument) for a negative x with a fractional y,
// RuntimeError(kDivisionByZero) for 0 raised to a negative y, RuntimeError(kOverflow) when
// the result is too large.
double power(double x, double y);

// Field n (from 1) of text split at every delimiter (exact case); the empty text when there
// is no such field. An empty text is one empty field; an empty delimiter leaves the text whole.
QString get_field(const QString& text, int n, const QString& delimiter);

// The part of path after its last "/" (all of it when there is none), followed by one blank.
QString file_title(const QString& path);

// Every "\" doubled, so that the text can stand inside rich text.
QString escape_backslashes(const QString& path);

// Exchanges the two values.
void swap_variants(QVariant& a, QVariant& b);

}  // namespace kes
