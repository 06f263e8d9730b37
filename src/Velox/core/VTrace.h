// The engine's one diagnostics path.
//
// VTrace() writes progress and error lines. Nothing of it reaches the player: the
// trace is silent unless the environment variable VELOX_TRACE names a destination,
// "stderr" or a file path (appended to). Formats are checked by the compiler;
// never pass data as the format.
//
// VTraceError() writes the engine's error report for a failed library call or a
// failed update: "DXError if <module> on line <n>\n<name>\n<description>\n",
// <module> being the name of the caller's source file without its folders. Call
// it through the macros, which pass the caller's __FILE__ and __LINE__: the name
// and description of a status, or those a library gives for its own error.
//
// Tests capture the lines with CVTraceCapture.
//
// Any thread may trace (the music decoders do): each text goes out whole, one
// at a time, in the order the threads hand them over.
#pragma once

#include "Velox/core/VStatus.h"

#include <string>
#include <vector>

void VTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));
void VTraceError(const char* file, int line, Status status);
void VTraceError(const char* file, int line, const char* name, const char* description);

// Reports a failed status with the current source file and line.
#define VELOX_TRACE_ERROR(status) VTraceError(__FILE__, __LINE__, (status))
// Reports a library's error (its name and description; null reads as "") with
// the current source file and line.
#define VELOX_TRACE_LIBRARY_ERROR(name, description)                                               \
    VTraceError(__FILE__, __LINE__, (name), (description))

// While alive, every trace line is also collected here (nesting is not supported).
class CVTraceCapture {
public:
    CVTraceCapture();
    ~CVTraceCapture();
    CVTraceCapture(const CVTraceCapture&) = delete;
    CVTraceCapture& operator=(const CVTraceCapture&) = delete;

    // Everything traced so far, as one text.
    std::string text() const;
    bool contains(const std::string& fragment) const;
    void clear();

private:
    friend void VTraceText(const char* text);
    std::string text_; // guarded by the trace's lock
};

// Writes a text that is already formatted (used by VTrace and by readers that echo data).
void VTraceText(const char* text);
