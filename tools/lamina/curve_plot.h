// A line plot of sampled (time, value) points as a PNG, drawn with cairo.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace lamina {

// A tick's value to four significant digits, written as people write it: "0.3", "12350", "-0.5".
std::string curveTickText(double value);

// The value axis for values from low to high (low < high, both finite): ticks a round step
// apart (1, 2, 2.5 or 5 times a power of ten) from the last at or below low to the first at or
// above high, at most 6 steps; the axis runs from the first tick to the last.
std::vector<double> curveValueTicks(double low, double high);

// False with error set when the file cannot be written.
bool writeCurvePng(const std::string& path, const std::string& title,
                   const std::vector<std::pair<float, float>>& points, std::string& error);

}  // namespace lamina
