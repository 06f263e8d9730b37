// Numbers read from message texts and small data tables, checked before use.
//
// Everything a message carries is text written by another object, so a reader
// never trusts it: a number is taken only when the whole field is that number
// (after trimming blanks), a float only when it is finite, a kind or an index
// only when it lies in its range, and a handle only when it names a live object
// of the wanted type. A bad value makes the helper return false; the reader then
// ignores the message (or the line) instead of indexing anything with it.
//
// Rules of use:
//   - parse with these helpers, never with atoi/atof, wherever the value chooses
//     an array slot, a mailbox name or an object;
//   - call VTraceBadValue() for a rejected value: it traces each distinct
//     (what, text) pair once, so a malformed message repeated every frame does
//     not flood the trace;
//   - numbers use "." as the decimal point whatever the locale.
#pragma once

#include "Velox/core/VNumber.h"
#include "Velox/core/VObject.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class CVGameObject;

// Single numbers: VParseInt and VParseFloat of core/VNumber.h (strict; the
// bus's SplitArguments has already trimmed each field).
// An integer in [low, high].
bool VParseIntInRange(std::string_view text, int low, int high, int& out);
// A handle as written with "%u": digits only, not 0.
bool VParseHandle(std::string_view text, VHandle& out);

// Converts fields[first] .. fields[first + count - 1] into out[0 .. count - 1];
// false when a field is missing or is not a finite number.
bool VParseFloatFields(const std::vector<std::string>& fields, std::size_t first, float* out,
                       std::size_t count);

// A handle as messages carry it: "%u" of the object's handle.
std::string VHandleText(const CVObject& object);
// The live game object a handle text names, or null: not a handle, no such
// object (any more), or an object that is not a model.
CVGameObject* VGameObjectFromText(std::string_view text);

// Traces "bad <what>: "<text>"" the first time this pair is seen (at most a few
// hundred distinct pairs are remembered; later ones are traced every time).
void VTraceBadValue(std::string_view what, std::string_view text);
// Forgets the pairs already traced (tests).
void VResetBadValueTrace();
