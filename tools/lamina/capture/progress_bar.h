// A one-line progress bar on stderr for long tool runs.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace lamina {

class ProgressBar {
public:
    ProgressBar(std::string label, int64_t total);
    // Redraws at most a few times per second, and always for the last step.
    void update(int64_t done);
    void finish();

private:
    std::string label;
    int64_t total;
    std::chrono::steady_clock::time_point start;
    std::chrono::steady_clock::time_point lastDraw;
    bool drawn = false;
};

}  // namespace lamina
