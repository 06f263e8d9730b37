// Player actions and key names.
//
// The key-name table gives each keyboard scan code 0 .. 211 its printable name
// ("Esc", "Space", "NumPad 7", "undefined key" for codes without a key). The
// action table maps action names to one key each; it is read from
// "Velox\Velox.act", lines "action;description;key name", and is owned by the
// input manager.
#pragma once

#include "Velox/core/VStatus.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

constexpr int VKEY_COUNT = 212;

// Name of a scan code; "undefined key" outside 0 .. 211.
const char* KeyName(int code);
// First scan code whose name equals `name` exactly, or -1.
int VKeyCode(std::string_view name);

struct CVActionBinding {
    std::uint8_t key_code = 0;
    bool bound = false; // false when the key name is not in the key-name table
    std::string key_name;
    std::string description;
};

class CVActionTable {
public:
    // Loads a file through the file layer; on success the table is replaced.
    Status load(std::string_view path);
    void parse(const void* data, std::size_t size);

    const CVActionBinding* find(std::string_view action) const;
    const std::unordered_map<std::string, CVActionBinding>& bindings() const { return bindings_; }

private:
    std::unordered_map<std::string, CVActionBinding> bindings_;
};
