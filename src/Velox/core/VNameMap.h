// Tables keyed by name that are searched with a string_view, without making a
// string for each search: the transparent hash and the map type that uses it.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

struct CVStringHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const {
        return std::hash<std::string_view>{}(text);
    }
};

// Node-based: references to the values stay valid as the table grows.
template <class T>
using CVNameMap = std::unordered_map<std::string, T, CVStringHash, std::equal_to<>>;
