/*
 * Sends each trace text to up to two places: the capture registered in g_capture and the stream
 * chosen from VELOX_TRACE. An error report is put together by VTraceError, formatted by VTrace and
 * written by VTraceText. One mutex covers the writing, the captured text and the registration of
 * the capture. The two status functions supply the name and description when the report is for a
 * Status.
 */
#include "Velox/core/VTrace.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

// One lock for the output and the capture, so that texts from several threads
// go out whole and a capture never grows under a reader.
std::mutex g_lock;
// Atomic because VTrace tests it without the lock; VTraceText loads it again under the lock before
// using it.
std::atomic<CVTraceCapture*> g_capture{nullptr};

// Opened on first use and never closed, so that traces from static destructors
// still have somewhere to go.
FILE* Destination() {
    static FILE* file = [] {
        // Runs once, so later changes to the variable have no effect, and a file that cannot be
        // opened leaves the output silent for the whole run.
        const char* target = std::getenv("VELOX_TRACE");
        if (!target || !*target)
            return static_cast<FILE*>(nullptr);
        if (std::strcmp(target, "stderr") == 0)
            return stderr;
        if (std::strcmp(target, "stdout") == 0)
            return stdout;
        FILE* f = std::fopen(target, "a");
        if (f)
            std::setvbuf(f, nullptr, _IOLBF, 0);
        return f;
    }();
    return file;
}

} // namespace

void VTraceText(const char* text) {
    FILE* out = Destination();
    std::lock_guard lock(g_lock);
    // The capture's destructor takes the same lock to clear the pointer, so the object cannot go
    // away during the append.
    if (CVTraceCapture* capture = g_capture.load())
        capture->text_ += text;
    if (out) {
        std::fputs(text, out);
        std::fflush(out);
    }
}

void VTrace(const char* format, ...) {
    // Skips the formatting when there is neither a capture nor an output.
    if (!g_capture && !Destination())
        return;
    char buffer[2048];
    va_list args;
    va_start(args, format);
    // Longer texts are cut to 2047 characters plus the terminator.
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    VTraceText(buffer);
}

void VTraceError(const char* file, int line, const char* name, const char* description) {
    // Keeps what follows the last slash: "core/VText.cpp" becomes "VText.cpp", and a name without
    // a slash is used whole.
    const char* slash = std::strrchr(file, '/');
    VTrace("DXError if %s on line %d\n%s\n%s\n", slash ? slash + 1 : file, line, name ? name : "",
           description ? description : "");
}

void VTraceError(const char* file, int line, Status status) {
    VTraceError(file, line, VStatusName(status), VStatusDescription(status));
}

CVTraceCapture::CVTraceCapture() {
    std::lock_guard lock(g_lock);
    g_capture = this;
}
CVTraceCapture::~CVTraceCapture() {
    std::lock_guard lock(g_lock);
    // Cleared before text_ is destroyed, which happens after this body ends, so no later trace can
    // reach it.
    g_capture = nullptr;
}

std::string CVTraceCapture::text() const {
    std::lock_guard lock(g_lock);
    // The copy is complete before the lock is released, so the caller's text is unaffected by
    // later traces.
    return text_;
}

bool CVTraceCapture::contains(const std::string& fragment) const {
    std::lock_guard lock(g_lock);
    return text_.find(fragment) != std::string::npos;
}

void CVTraceCapture::clear() {
    std::lock_guard lock(g_lock);
    text_.clear();
}

const char* VStatusName(Status status) {
    switch (status) {
    case S_OK:
        return "S_OK";
    case S_FALSE:
        return "S_FALSE";
    case E_FAIL:
        return "E_FAIL";
    case E_OUTOFMEMORY:
        return "E_OUTOFMEMORY";
    case E_INVALIDARG:
        return "E_INVALIDARG";
    case E_NOTFOUND:
        return "E_NOTFOUND";
    default:
        // The sign alone decides for a value not listed: -1 gives E_UNKNOWN and 2 gives S_UNKNOWN.
        return Failed(status) ? "E_UNKNOWN" : "S_UNKNOWN";
    }
}

const char* VStatusDescription(Status status) {
    switch (status) {
    case S_OK:
        return "The operation succeeded.";
    case S_FALSE:
        return "The operation succeeded with nothing to do.";
    case E_FAIL:
        return "Unspecified error.";
    case E_OUTOFMEMORY:
        return "Out of memory.";
    case E_INVALIDARG:
        return "An argument is invalid.";
    case E_NOTFOUND:
        return "The file or name was not found.";
    default:
        return Failed(status) ? "Unknown error." : "Unknown success code.";
    }
}
