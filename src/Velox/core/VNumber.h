// Numbers read from text: data files, settings, messages, the environment and
// the tools' own inputs all take their numbers through these functions, so that
// no text can make a conversion undefined or a value leave the range its user
// expects.
//
//   VReadInt, VReadFloat   the leading number of a text, read the C way (atoi,
//                          atof: blanks, sign, digits; the rest is ignored and
//                          a text without a number reads as 0), made safe:
//                            - an int saturates at the int range, or at the
//                              range the caller gives;
//                            - a float is kept in the range the caller gives
//                              (the whole float range by default). NaN reads as
//                              0 (then kept in the range). With
//                              CVNonFinite::Clamp an infinity or a value beyond
//                              the range reads as the nearer bound; with
//                              CVNonFinite::Zero anything that is not a finite
//                              float (infinity, a value beyond the float range)
//                              reads as 0, as a text without a number does.
//   VParseInt, VParseFloat, VParseDouble
//                          strict: the whole text is one decimal number (an
//                          optional sign, digits, fraction, exponent; no
//                          blanks, no hexadecimal, nothing after it). False,
//                          and `out` untouched, for anything else, and for a
//                          number its type cannot hold (an int beyond the int
//                          range, a float beyond or below the float range, NaN
//                          and infinities).
//
// Ranges are given low bound first and must not be reversed (lo <= hi).
// Numbers use "." as the decimal point: the program never leaves the "C" locale.
#pragma once

#include <cfloat>
#include <climits>
#include <string_view>

enum class CVNonFinite {
    Clamp, // infinities and values beyond the range read as the nearer bound
    Zero,  // any value that is not a finite float reads as 0
};

int VReadInt(std::string_view text, int lo = INT_MIN, int hi = INT_MAX);
float VReadFloat(std::string_view text, float lo = -FLT_MAX, float hi = FLT_MAX,
                 CVNonFinite non_finite = CVNonFinite::Clamp);
inline float VReadFloat(std::string_view text, CVNonFinite non_finite) {
    return VReadFloat(text, -FLT_MAX, FLT_MAX, non_finite);
}

bool VParseInt(std::string_view text, int& out);
bool VParseFloat(std::string_view text, float& out);
bool VParseDouble(std::string_view text, double& out);
