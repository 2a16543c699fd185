#include "app/float_text.hpp"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace quorvale {

std::string FloatTextByPrintf(float v) {
    char scientific[32];
    int digits = 1;
    // The fewest significant digits that read back as v (nine always do).
    for (; digits < 9; ++digits) {
        std::snprintf(scientific, sizeof scientific, "%.*e", digits - 1, static_cast<double>(v));
        if (std::strtof(scientific, nullptr) == v) break;
    }
    std::snprintf(scientific, sizeof scientific, "%.*e", digits - 1, static_cast<double>(v));
    const char* e = scientific;
    while (*e != 'e') ++e;
    const int exponent = std::atoi(e + 1);
    // The same digits in fixed notation: as many decimals as the last digit's place needs.
    const int decimals = digits - 1 - exponent > 0 ? digits - 1 - exponent : 0;
    char fixed[64];
    std::snprintf(fixed, sizeof fixed, "%.*f", decimals, static_cast<double>(v));
    const std::string fixedText = fixed, scientificText = scientific;
    return fixedText.size() <= scientificText.size() ? fixedText : scientificText;
}

std::string ShortestFloatText(float v) {
#if defined(__cpp_lib_to_chars)
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, result.ptr);
#else
    return FloatTextByPrintf(v);
#endif
}

}  // namespace quorvale
