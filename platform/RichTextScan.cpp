#include "platform/RichTextScan.h"

#include <algorithm>

namespace kes::rich_text {

namespace {

int hex_value(QChar c)
{
    if (is_ascii_digit(c))
        return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    return -1;
}

}  // namespace

ControlWord scan_control_word(QStringView rtf, qsizetype start)
{
    const qsizetype n = rtf.size();
    ControlWord control;
    qsizetype pos = start;
    while (pos < n && is_ascii_letter(rtf[pos]))
        ++pos;
    control.word = rtf.mid(start, pos - start);
    bool negative = false;
    if (pos + 1 < n && rtf[pos] == u'-' && is_ascii_digit(rtf[pos + 1])) {
        negative = true;
        ++pos;
    }
    while (pos < n && is_ascii_digit(rtf[pos])) {
        control.has_number = true;
        control.number = std::min(control.number * 10 + (rtf[pos].unicode() - u'0'), kControlNumberLimit);
        ++pos;
    }
    if (negative)
        control.number = -control.number;
    if (pos < n && rtf[pos] == u' ') {
        control.blank_delimited = true;
        ++pos;
    }
    control.end = pos;
    return control;
}

HexByte scan_hex_byte(QStringView rtf, qsizetype start)
{
    HexByte hex;
    int value = 0;
    int digits = 0;
    qsizetype pos = start;
    while (digits < 2 && pos < rtf.size() && hex_value(rtf[pos]) >= 0) {
        value = value * 16 + hex_value(rtf[pos]);
        ++digits;
        ++pos;
    }
    if (digits == 2)
        hex.value = value;
    hex.end = pos;
    return hex;
}

void UnicodeFallback::open_group()
{
    counts_.push_back(counts_.back());
    pending_ = 0;
}

void UnicodeFallback::close_group()
{
    if (counts_.size() > 1)
        counts_.pop_back();
    pending_ = 0;
}

bool UnicodeFallback::skip()
{
    if (pending_ == 0)
        return false;
    --pending_;
    return true;
}

void UnicodeFallback::control_word(const ControlWord& control)
{
    if (control.word == u"uc")
        counts_.back() = static_cast<std::uint8_t>(std::clamp<long long>(control.number, 0, kMaxCount));
    else if (control.word == u"u" && control.has_number)
        pending_ = counts_.back();
}

}  // namespace kes::rich_text
