/*
 * Parses message fields strictly, looks up game objects by handle text and traces malformed values
 * with little repetition. Except in VParseFloatFields, an output is written only on success.
 */
#include "Halcyra/kit/VMessageFields.h"

#include "Velox/core/VText.h"
#include "Velox/core/VTrace.h"
#include "Velox/scene/VGameObject.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <set>
#include <utility>

namespace {

constexpr std::size_t kRememberedBadValues = 256;

std::set<std::pair<std::string, std::string>, std::less<>>& TracedValues() {
    static std::set<std::pair<std::string, std::string>, std::less<>> traced;
    return traced;
}

} // namespace

bool VParseIntInRange(std::string_view text, int low, int high, int& out) {
    int value = 0;
    if (!VParseInt(text, value) || value < low || value > high)
        return false;
    out = value;
    return true;
}

bool VParseHandle(std::string_view text, VHandle& out) {
    text = VTrim(text);
    if (text.empty() || text.front() < '0' || text.front() > '9')
        return false;
    VHandle value = 0;
    // from_chars stops at the first non-digit, so "12x" parses as 12 and is refused by the end
    // test; a number too large for VHandle sets the error.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value == 0)
        return false;
    out = value;
    return true;
}

bool VParseFloatFields(const std::vector<std::string>& fields, std::size_t first, float* out,
                       std::size_t count) {
    // The first test guards the unsigned subtraction: with 3 fields and first = 5, 3 - 5 would
    // wrap to a huge count.
    if (first > fields.size() || fields.size() - first < count)
        return false;
    // Values go straight into `out`, so a bad third field leaves the first two already written.
    for (std::size_t i = 0; i < count; ++i)
        if (!VParseFloat(fields[first + i], out[i]))
            return false;
    return true;
}

std::string VHandleText(const CVObject& object) {
    return std::to_string(object.handle()); // the same digits as "%u"
}

CVGameObject* VGameObjectFromText(std::string_view text) {
    VHandle handle = 0;
    if (!VParseHandle(text, handle))
        return nullptr;
    // The cast also gives null for an object that is not a CVGameObject.
    return dynamic_cast<CVGameObject*>(VObjectFromHandle(handle));
}

void VTraceBadValue(std::string_view what, std::string_view text) {
    auto& traced = TracedValues();
    std::pair<std::string, std::string> key{std::string(what), std::string(text)};
    if (traced.count(key))
        return;
    // Once 256 pairs are remembered, a new bad value is still traced, but at every call.
    if (traced.size() < kRememberedBadValues)
        traced.insert(key);
    VTrace("bad %.*s: \"%.*s\"\n", static_cast<int>(what.size()), what.data(),
           static_cast<int>(text.size()), text.data());
}

void VResetBadValueTrace() {
    TracedValues().clear();
}
