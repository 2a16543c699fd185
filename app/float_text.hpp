// Floats as the shortest decimal text that reads back as the same float (as std::to_chars writes
// them: fixed or scientific, whichever is shorter, fixed on a tie), so equal states give equal
// bytes on every build.
#pragma once

#include <string>

namespace quorvale {

// The shortest round-trip text of a finite float, by the standard library where it has float
// to_chars, else by FloatTextByPrintf.
std::string ShortestFloatText(float v);
// The same text found with printf and strtof, for libraries without float to_chars (the browser
// build's); kept apart so tests can hold it against to_chars.
std::string FloatTextByPrintf(float v);

}  // namespace quorvale
