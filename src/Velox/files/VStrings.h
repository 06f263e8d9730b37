// The string table: the game's words, keyed by text keys, loaded at start-up
// from "Velox\Velox.str" (lines "key^text", quotes honoured). After loading,
// the keys "level1" .. "level16" hold "001" .. "016".
#pragma once

#include "Velox/core/VStatus.h"

#include <string>
#include <string_view>

Status LoadStrings();
// Parses a strings file already in memory into the table (used by LoadStrings).
void VParseStrings(const void* data, std::size_t size);
// The text of a key; a missing key yields the empty text (and is then present).
const std::string& Text(std::string_view key);
// Empties the table.
void VClearStrings();
