// Numbers and counts as people write them: the shortest decimal that reads back as the same float, so a
// time of 12 s reads "12" and 0.1 reads "0.1", not "12.000001" or "0.100000001". The tools'
// numbers are the engine's floats; a double made from one has more digits than it means.
#pragma once

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace lamina {

// "12", "0.1", "-2.5", "1e-07", "inf", "nan": std::to_chars' shortest round trip for a
// float, fixed or scientific, whichever is shorter.
inline std::string shortestFloatText(float value) {
    if (std::isnan(value)) return "nan";
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// The double nearest that shortest decimal: what a JSON or %g writer then prints as it reads.
// Values outside the float range and non-finite ones come back unchanged.
inline double asWrittenFloat(double value) {
    if (!std::isfinite(value) || std::fabs(value) > 3.4028234663852886e38) return value;
    return std::strtod(shortestFloatText(static_cast<float>(value)).c_str(), nullptr);
}

// "1 frame", "2 frames", "0 frames": a count with its noun, plural unless it is one. The
// plural is the singular with an "s" unless given.
inline std::string counted(long long count, const char* singular, const char* plural = nullptr) {
    return std::to_string(count) + " " +
           (count == 1 ? std::string(singular) : plural ? std::string(plural) : std::string(singular) + "s");
}

}  // namespace lamina
