// Progress of a long tool run on stderr. On a terminal it is one bar redrawn in place; in a
// log (stderr not a terminal) it is a plain line every few seconds and one at the end, so a
// log holds a handful of lines rather than thousands of carriage-return updates.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace lamina {

class ProgressBar {
public:
    // Writes to stderr, as a bar when stderr is a terminal.
    ProgressBar(std::string label, int64_t total);
    ProgressBar(std::string label, int64_t total, std::FILE* out, bool terminal);
    // A bar is redrawn at most a few times per second, a line every lineSeconds; the last
    // step is always shown.
    void update(int64_t done);
    void finish();

    static constexpr double lineSeconds = 5.0;

private:
    std::string text(int64_t done, double seconds) const;

    std::string label;
    int64_t total;
    std::FILE* out;
    bool terminal;
    std::chrono::steady_clock::time_point start;
    std::chrono::steady_clock::time_point lastDraw;
    bool drawn = false;
    int64_t lastShown = -1;
};

}  // namespace lamina
