// Interface description files (".int"): the layout of every screen.
//
// LoadInterface reads "Velox\Interface\<resolution folder>\<file>" and builds a
// CVInterface with the elements in the order their blocks close and a table of
// cursors by name. The resolution folder comes from the configured screen size:
// "<width>x<height>\" up to 1024 pixels wide, "1024x768\" above (that layout is
// then stretched by the interface scale). Loading never fails: a missing file
// gives an empty interface, a malformed one the elements read before the error;
// every problem is reported to the trace.
//
// Keys, values and tags are lower-cased, so element names, texture, effect and
// font names and string keys all arrive in lower case.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

class CVInterface;

std::unique_ptr<CVInterface> LoadInterface(std::string_view file);
// Parses an interface file already in memory into `target`; `file` names it in
// the trace.
void VParseInterface(std::string_view file, const void* data, std::size_t size,
                     CVInterface& target);
// "800x600\" for the configured screen size, "1024x768\" above 1024 pixels wide.
std::string VInterfaceFolder();
