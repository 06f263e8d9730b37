#include "Velox/core/VTrace.h"

#include <gtest/gtest.h>

#include <string>

TEST(Trace, ErrorReportNamesTheCallersFileAndLine) {
    CVTraceCapture trace;
    int line = __LINE__ + 1;
    VELOX_TRACE_ERROR(E_NOTFOUND);
    VELOX_TRACE_LIBRARY_ERROR("AL_INVALID_NAME", nullptr);
    std::string at = "DXError if trace_test.cpp on line " + std::to_string(line) + "\n";
    EXPECT_EQ(trace.text(), at + "E_NOTFOUND\nThe file or name was not found.\n" +
                                "DXError if trace_test.cpp on line " + std::to_string(line + 1) +
                                "\nAL_INVALID_NAME\n\n");
}
