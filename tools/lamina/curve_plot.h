// A line plot of sampled (time, value) points as a PNG, drawn with cairo.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace lamina {

// A tick's value to four significant digits, written as people write it: "0.3", "12350", "-0.5".
std::string curveTickText(double value);

// False with error set when the file cannot be written.
bool writeCurvePng(const std::string& path, const std::string& title,
                   const std::vector<std::pair<float, float>>& points, std::string& error);

}  // namespace lamina
