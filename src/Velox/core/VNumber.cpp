/*
 * Turns text into numbers along two paths. The lenient readers give a terminated copy to strtol or
 * strtod, then force the result into the caller's range, so they have no way to report failure.
 * The strict parsers share one template over from_chars and write the output only after the whole
 * text is accepted.
 */
#include "Velox/core/VNumber.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <system_error>
#include <type_traits>

namespace {

// The C conversions need a terminated text: short texts are copied to the
// stack, longer ones (rare: a number padded with many digits) to the heap.
template <class Convert> auto WithTerminated(std::string_view text, Convert convert) {
    char buffer[64];
    // A text of 63 characters still leaves room for the terminator; one of 64 goes to the heap.
    if (text.size() < sizeof buffer) {
        text.copy(buffer, text.size());
        buffer[text.size()] = '\0';
        return convert(buffer);
    }
    std::string copy(text);
    return convert(copy.c_str());
}

// from_chars takes no leading "+"; a strict number may have one.
std::string_view WithoutPlus(std::string_view text) {
    // A second sign keeps the plus in place, so "+-5" is refused instead of being read as -5.
    if (text.size() > 1 && text.front() == '+' && text[1] != '-' && text[1] != '+')
        text.remove_prefix(1);
    return text;
}

template <class T> bool ParseWhole(std::string_view text, T& out) {
    text = WithoutPlus(text);
    T value{};
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end)
        return false;
    // from_chars accepts the words "inf" and "nan"; they are refused here.
    if constexpr (std::is_floating_point_v<T>)
        if (!std::isfinite(value))
            return false;
    out = value;
    return true;
}

} // namespace

int VReadInt(std::string_view text, int lo, int hi) {
    long value = WithTerminated(text, [](const char* s) { return std::strtol(s, nullptr, 10); });
    return static_cast<int>(std::clamp<long>(value, lo, hi));
}

float VReadFloat(std::string_view text, float lo, float hi, CVNonFinite non_finite) {
    double value = WithTerminated(text, [](const char* s) { return std::strtod(s, nullptr); });
    if (std::isnan(value))
        value = 0;
    // The zero is still clamped afterwards: "1e39" with a range of 1 to 5 reads as 1.
    if (non_finite == CVNonFinite::Zero && !(std::fabs(value) <= FLT_MAX))
        value = 0;
    // Clamped as a double first, because casting a value beyond the float range is undefined.
    return static_cast<float>(std::clamp<double>(value, lo, hi));
}

bool VParseInt(std::string_view text, int& out) {
    return ParseWhole(text, out);
}

bool VParseFloat(std::string_view text, float& out) {
    return ParseWhole(text, out);
}

bool VParseDouble(std::string_view text, double& out) {
    return ParseWhole(text, out);
}
