// The built-in key names and the actions file "Velox\Velox.act".
//
// Actions file, read with CVTextReader: one binding per line,
// "action;description;key name", split at ";" with double quotes honoured;
// missing fields are empty. The key name is looked up exactly (capitals
// matter) in the key-name table from code 0 upwards. A later line for the same
// action replaces the earlier one. A name that is not in the table leaves the
// action unbound.
#include "Velox/files/VActions.h"

#include "Velox/core/VText.h"
#include "Velox/files/VFile.h"

#include <array>

namespace {

// Shared by gaps in the table and by KeyName for codes out of range. Passing this text to VKeyCode
// gives 0, the first code without a key, and not -1.
constexpr const char* kUndefined = "undefined key";

// Scan codes 0 .. 211 as the keyboard reports them; codes without a key of
// their own are "undefined key".
constexpr std::array<const char*, VKEY_COUNT> MakeKeyNames() {
    std::array<const char*, VKEY_COUNT> names{};
    // Fill every slot before the named keys go in. A slot left null would be handed out by KeyName
    // and compared as a string in VKeyCode.
    for (auto& name : names)
        name = kUndefined;
    struct Named {
        int code;
        const char* name;
    };
    // The spelling is part of the file format, as VKeyCode compares it exactly: "NumPad 7" has a
    // capital P, "Numpad =" does not. Renaming a key here unbinds the actions that use the old
    // name.
    constexpr Named named[] = {
        {1, "Esc"},         {2, "1"},
        {3, "2"},           {4, "3"},
        {5, "4"},           {6, "5"},
        {7, "6"},           {8, "7"},
        {9, "8"},           {10, "9"},
        {11, "0"},          {12, "-"},
        {13, "="},          {14, "Backspace"},
        {15, "Tab"},        {16, "Q"},
        {17, "W"},          {18, "E"},
        {19, "R"},          {20, "T"},
        {21, "Y"},          {22, "U"},
        {23, "I"},          {24, "O"},
        {25, "P"},          {26, "["},
        {27, "]"},          {28, "Enter"},
        {29, "LCtrl"},      {30, "A"},
        {31, "S"},          {32, "D"},
        {33, "F"},          {34, "G"},
        {35, "H"},          {36, "J"},
        {37, "K"},          {38, "L"},
        {39, ";"},          {40, "'"},
        {41, "`"},          {42, "LShift"},
        {43, "\\"},         {44, "Z"},
        {45, "X"},          {46, "C"},
        {47, "V"},          {48, "B"},
        {49, "N"},          {50, "M"},
        {51, ","},          {52, "."},
        {53, "/"},          {54, "RShift"},
        {55, "*"},          {56, "LAlt"},
        {57, "Space"},      {58, "CapsLock"},
        {59, "F1"},         {60, "F2"},
        {61, "F3"},         {62, "F4"},
        {63, "F5"},         {64, "F6"},
        {65, "F7"},         {66, "F8"},
        {67, "F9"},         {68, "F10"},
        {69, "NumLock"},    {70, "ScrollLock"},
        {71, "NumPad 7"},   {72, "NumPad 8"},
        {73, "NumPad 9"},   {74, "NumPad -"},
        {75, "NumPad 4"},   {76, "NumPad 5"},
        {77, "NumPad 6"},   {78, "NumPad +"},
        {79, "NumPad 1"},   {80, "NumPad 2"},
        {81, "NumPad 3"},   {82, "NumPad 0"},
        {83, "NumPad ."},   {87, "F11"},
        {88, "F12"},        {100, "F13"},
        {101, "F14"},       {102, "F15"},
        {112, "Kana"},      {121, "Convert"},
        {123, "NoConvert"}, {125, "Yen"},
        {141, "Numpad ="},  {144, "CircumFlex"},
        {145, "@"},         {146, ":"},
        {147, "_"},         {148, "Kanji"},
        {149, "Stop"},      {150, "Ax"},
        {151, "Unlabeled"}, {156, "NumPad Enter"},
        {157, "RCtrl"},     {179, "Numpad ,"},
        {181, "Numpad /"},  {183, "SysRq"},
        {184, "RAlt"},      {197, "Pause"},
        {199, "Home"},      {200, "Up"},
        {201, "PgUp"},      {203, "Left"},
        {205, "Right"},     {207, "End"},
        {208, "Down"},      {209, "PgDn"},
        {210, "Ins"},       {211, "Del"},
    };
    for (const Named& entry : named)
        names[entry.code] = entry.name;
    return names;
}

// Built at compile time, so the table is ready before any code runs, and an entry with a code of
// 212 or more stops the build.
constexpr std::array<const char*, VKEY_COUNT> kKeyNames = MakeKeyNames();

} // namespace

// The result points to a string literal: it is never null, stays valid for the whole run and must
// not be freed.
const char* KeyName(int code) {
    if (code < 0 || code >= VKEY_COUNT)
        return kUndefined;
    return kKeyNames[code];
}

// Compares the text with each name in turn. No key has an empty name, so a line without a key
// field gives -1.
int VKeyCode(std::string_view name) {
    for (int code = 0; code < VKEY_COUNT; ++code)
        if (name == kKeyNames[code])
            return code;
    return -1;
}

Status CVActionTable::load(std::string_view path) {
    CVFile file(path);
    Status status = file.load();
    // Leave before parse, which clears the table, so a failed load keeps the earlier bindings.
    if (Failed(status))
        return status;
    parse(file.data(), static_cast<std::size_t>(file.size()));
    return S_OK;
}

// Rebuilds the table from nothing, so bindings of an earlier file do not linger and pointers
// obtained from find before the call are no longer valid.
void CVActionTable::parse(const void* data, std::size_t size) {
    bindings_.clear();
    CVTextReader reader(data, size);
    std::string line, fields[3];
    while (reader.read_line(line)) {
        CVTokenizer tokens(line, ";", true);
        // The strings are reused from line to line, so a missing field must be emptied or it would
        // keep the previous line's text. After "jump;Jump;Space", the line "fire" gives "fire", ""
        // and "", an unbound action.
        for (std::string& field : fields)
            if (!tokens.next(field))
                field.clear();
        CVActionBinding binding;
        int code = VKeyCode(fields[2]);
        binding.bound = code >= 0;
        // Casting -1 would store 255, so an unbound action gets 0 instead. Code 0 alone therefore
        // doesn't mean unbound; test `bound`. The highest code, 211, fits the byte.
        binding.key_code = static_cast<std::uint8_t>(code >= 0 ? code : 0);
        binding.key_name = fields[2];
        binding.description = fields[1];
        bindings_[fields[0]] = std::move(binding);
    }
}

// Null means the file had no such action; an action with an unknown key name still returns a
// binding, with `bound` false. The pointer refers into the table and lasts until the next parse.
const CVActionBinding* CVActionTable::find(std::string_view action) const {
    auto it = bindings_.find(std::string(action));
    return it == bindings_.end() ? nullptr : &it->second;
}
