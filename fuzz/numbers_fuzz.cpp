// The number conversions of the general library on any text and any double: what number_text
// writes reads back, format_number is a field of 10 to 15 characters, a numeric text always converts,
// and the only failure of a conversion is the overflow error.
#include "app/basGeneral_Lib.h"
#include "expr/RuntimeError.h"
#include "fuzz/FuzzSupport.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace {

void check_double(double x)
{
    const QString field = kes::format_number(x);
    KES_CONTRACT(field.size() >= 10 && field.size() <= 15);
    const QString text = kes::number_text(x);
    if (std::isfinite(x)) {
        const double back = kes::leading_number(text);  // must not overflow
        KES_CONTRACT(std::fabs(back - x) <= std::max(std::fabs(x) * 1e-14, DBL_MIN));
        KES_CONTRACT(kes::is_numeric_text(text));
    }
    for (int width = 1; width <= 24; width += 7) kes::format_number_digits(x, width);
    try {
        kes::variant_to_int(x);
    } catch (const kes::RuntimeError& e) {
        KES_CONTRACT(e.number() == 6);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 2048) return 0;
    if (size >= sizeof(double)) {
        double x = 0;
        std::memcpy(&x, data, sizeof x);
        check_double(x);
    }
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const bool numeric = kes::is_numeric_text(text);
    try {
        const double value = kes::leading_number(text);
        check_double(value);
        kes::variant_to_bool(text);
        kes::variant_to_double(QVariant(text));
    } catch (const kes::RuntimeError& e) {
        KES_CONTRACT(e.number() == 6);
        KES_CONTRACT(!numeric);  // a numeric text always converts
    }
    try {
        kes::format_pattern(1234.5678, text.left(40));
    } catch (const std::invalid_argument&) {
        // a malformed pattern is refused: its documented failure
    }
    return 0;
}
