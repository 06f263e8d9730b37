/*
 * Checks how numbers are read from text and how floats become ints. The VRead functions are
 * lenient: they take the leading number, ignore what follows and bring the result into a range.
 * The VParse functions accept a text only if all of it is a number that fits, and report failure
 * through their return value. VClampedInt covers the step from float to int.
 */
#include "Velox/core/VClamp.h"
#include "Velox/core/VNumber.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <limits>
#include <string>

TEST(NumberReader, LeadingIntTheAtoiWaySaturated) {
    struct Case {
        std::string text;
        int value;
    } cases[] = {
        {"42", 42},
        {"  -7xyz", -7},
        {"+3", 3},
        {"10.7", 10},
        {"", 0},
        {"abc", 0},
        {"0x10", 0},
        {"2147483647", INT_MAX},
        {"2147483648", INT_MAX},
        {"-2147483648", INT_MIN},
        {"-99999999999999999999999", INT_MIN},
        {std::string(200, '9'), INT_MAX}, // longer than the stack copy
    };
    for (const Case& c : cases)
        EXPECT_EQ(VReadInt(c.text), c.value) << "text: " << c.text;
    // The bounds apply to the number read: 4000 is cut to 1024, and -4 is raised to 1.
    EXPECT_EQ(VReadInt("4000", 1, 1024), 1024);
    EXPECT_EQ(VReadInt("-4", 1, 1024), 1);
    // A view is read to its end, never past it.
    std::string_view cut = std::string_view("12345").substr(0, 2);
    // The characters 345 still follow the view in memory and there is no terminator at its end, so
    // a reader relying on one would return 12345.
    EXPECT_EQ(VReadInt(cut), 12);
}

TEST(NumberReader, LeadingFloatNeverNaNNorBeyondItsRange) {
    struct Case {
        const char* text;
        float lo, hi;
        // Decides what an infinity or an overflow becomes: Clamp gives the nearer bound, Zero
        // gives 0. NaN counts as 0 in both modes before the range is applied.
        CVNonFinite mode;
        float value;
    } cases[] = {
        {"0.25", 0, 1, CVNonFinite::Clamp, 0.25f},
        {" -1.5e1 m", -FLT_MAX, FLT_MAX, CVNonFinite::Clamp, -15.0f},
        {"nan", 0, 1, CVNonFinite::Clamp, 0.0f},
        {"-nan", 0.5f, 1, CVNonFinite::Clamp, 0.5f}, // 0, then into the range
        {"inf", 0, 1, CVNonFinite::Clamp, 1.0f},
        {"-infinity", 0, 1, CVNonFinite::Clamp, 0.0f},
        {"1e39", -FLT_MAX, FLT_MAX, CVNonFinite::Clamp, FLT_MAX},
        {"-1e300", -FLT_MAX, FLT_MAX, CVNonFinite::Clamp, -FLT_MAX},
        {"7", 0, 1, CVNonFinite::Clamp, 1.0f},
        {"inf", -FLT_MAX, FLT_MAX, CVNonFinite::Zero, 0.0f},
        {"1e39", -FLT_MAX, FLT_MAX, CVNonFinite::Zero, 0.0f},
        {"nan", -FLT_MAX, FLT_MAX, CVNonFinite::Zero, 0.0f},
        {"3.5", -FLT_MAX, FLT_MAX, CVNonFinite::Zero, 3.5f},
        {"x", -FLT_MAX, FLT_MAX, CVNonFinite::Zero, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VReadFloat(c.text, c.lo, c.hi, c.mode), c.value) << "text: " << c.text;
}

TEST(NumberReader, StrictNumbersFailOnAnythingElse) {
    int i = 5;
    // Some of these are fine for the lenient reader, such as "1x". Blanks on either side fail
    // here, and so do values one past either int limit.
    for (const char* bad : {"", " 1", "1 ", "1x", "2147483648", "-2147483649", "0x1", "+", "+-1"})
        EXPECT_FALSE(VParseInt(bad, i)) << bad;
    EXPECT_EQ(i, 5) << "untouched on failure";
    EXPECT_TRUE(VParseInt("-2147483648", i));
    EXPECT_EQ(i, INT_MIN);
    EXPECT_TRUE(VParseInt("+12", i));
    EXPECT_EQ(i, 12);

    float f = 2;
    for (const char* bad : {"nan", "inf", "-inf", "1e39", "1.5.", "", ".", "1,5"})
        EXPECT_FALSE(VParseFloat(bad, f)) << bad;
    EXPECT_EQ(f, 2.0f);
    EXPECT_TRUE(VParseFloat("-0.125e1", f));
    EXPECT_EQ(f, -1.25f);

    double d = 0;
    // A double ends near 1.8e308, so 1e400 overflows while 1e300, far too large for a float, still
    // fits.
    EXPECT_FALSE(VParseDouble("1e400", d));
    EXPECT_TRUE(VParseDouble("+1e300", d));
    EXPECT_EQ(d, 1e300);
}

// A float becomes an int inside a range: clamped before the conversion, so
// values no int holds give the nearer bound, and NaN the lower one.
TEST(NumberReader, FloatToIntClampedFirst) {
    struct SCase {
        float value;
        int lo, hi, expected;
    };
    // Values inside the range lose their fraction, so 3.7 gives 3. The full int range is the
    // delicate case: INT_MAX becomes 2147483648 as a float, which no int holds, so limiting the
    // value in float alone would not be enough.
    const SCase cases[] = {
        {3.7f, 0, 8, 3},
        {-0.5f, 0, 8, 0},
        {1e30f, 0, 8, 8},
        {-1e30f, 0, 8, 0},
        {std::numeric_limits<float>::infinity(), -5, 5, 5},
        {-std::numeric_limits<float>::infinity(), -5, 5, -5},
        {std::numeric_limits<float>::quiet_NaN(), 2, 9, 2},
        {3e9f, INT_MIN, INT_MAX, INT_MAX},
        {-3e9f, INT_MIN, INT_MAX, INT_MIN},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(VClampedInt(c.value, c.lo, c.hi), c.expected) << c.value;
}
