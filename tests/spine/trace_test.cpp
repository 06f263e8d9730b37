/*
 * Checks the exact text of error reports and that lines traced by two threads at once never mix,
 * both read back through a CVTraceCapture.
 */
#include "Velox/core/VTrace.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <thread>

TEST(Trace, ErrorReportNamesTheCallersFileAndLine) {
    CVTraceCapture trace;
    // Must stay directly above the first macro, with the second right below it.
    int line = __LINE__ + 1;
    VELOX_TRACE_ERROR(E_NOTFOUND);
    VELOX_TRACE_LIBRARY_ERROR("AL_INVALID_NAME", nullptr);
    std::string at = "DXError if trace_test.cpp on line " + std::to_string(line) + "\n";
    // The null description still leaves its empty line, hence the double newline.
    EXPECT_EQ(trace.text(), at + "E_NOTFOUND\nThe file or name was not found.\n" +
                                "DXError if trace_test.cpp on line " + std::to_string(line + 1) +
                                "\nAL_INVALID_NAME\n\n");
}

TEST(Trace, LinesFromTwoThreadsArriveWhole) {
    // The largest index, 99999, just fills %05d; more lines would break the six-character check.
    constexpr int kLines = 100000;
    CVTraceCapture trace;
    auto write = [](char tag) {
        for (int i = 0; i < kLines; ++i)
            VTrace("%c%05d\n", tag, i);
    };
    std::thread other(write, 'b');
    write('a');
    other.join();
    std::istringstream lines(trace.text());
    int count[2] = {};
    for (std::string line; std::getline(lines, line);) {
        ASSERT_TRUE(line.size() == 6 && (line[0] == 'a' || line[0] == 'b')) << line;
        ++count[line[0] - 'a'];
    }
    EXPECT_EQ(count[0], kLines);
    EXPECT_EQ(count[1], kLines);
}
