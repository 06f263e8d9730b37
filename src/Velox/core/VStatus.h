// Status values shared by every module.
//
// Operations that can fail return a Status: negative means failure, E_FAIL is the
// generic failure. Callers stop at the first negative status; no exceptions cross
// the engine's own code.
#pragma once

#include <cstdint>

using Status = std::int32_t;

constexpr Status S_OK = 0;
constexpr Status S_FALSE = 1;
constexpr Status E_FAIL = static_cast<Status>(0x80004005u);
constexpr Status E_OUTOFMEMORY = static_cast<Status>(0x8007000Eu);
constexpr Status E_INVALIDARG = static_cast<Status>(0x80070057u);
constexpr Status E_NOTFOUND = static_cast<Status>(0x80070002u); // file or name not found

inline bool Failed(Status status) {
    return status < 0;
}
inline bool Succeeded(Status status) {
    return status >= 0;
}

// Short name and one-line description of a status, for the error report.
const char* VStatusName(Status status);
const char* VStatusDescription(Status status);
