#include "capture/progress_bar.h"

#include "atomic_output.h"

#include <algorithm>
#include <unistd.h>

namespace lamina {

ProgressBar::ProgressBar(std::string text, int64_t count)
    : ProgressBar(std::move(text), count, stderr, isatty(STDERR_FILENO) == 1) {}

ProgressBar::ProgressBar(std::string text, int64_t count, std::FILE* stream, bool isTerminal)
    : label(std::move(text)), total(std::max<int64_t>(1, count)), out(stream),
      terminal(isTerminal), start(std::chrono::steady_clock::now()), lastDraw(start) {}

std::string ProgressBar::text(int64_t done, double seconds) const {
    const int64_t shown = std::min(done, total);
    const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0.0;
    const double left = rate > 0 ? static_cast<double>(total - shown) / rate : 0.0;
    char numbers[160];
    std::snprintf(numbers, sizeof numbers, "%3d%% %lld/%lld  %.1f fps  %d:%02d left",
                  static_cast<int>(100 * shown / total), static_cast<long long>(shown),
                  static_cast<long long>(total), rate, static_cast<int>(left) / 60,
                  static_cast<int>(left) % 60);
    if (!terminal) return label + ": " + numbers;
    const int width = 30;
    std::string bar(static_cast<size_t>(width * shown / total), '#');
    bar.resize(width, '.');
    return label + " [" + bar + "] " + numbers + " ";
}

void ProgressBar::update(int64_t done) {
    const auto now = std::chrono::steady_clock::now();
    const auto interval = terminal ? std::chrono::duration<double>(0.25)
                                   : std::chrono::duration<double>(lineSeconds);
    const bool last = done >= total;
    if (drawn && !last && now - lastDraw < interval) return;
    if (!terminal && last && lastShown >= total) return;
    lastDraw = now;
    drawn = true;
    lastShown = done;
    const std::string line = text(done, std::chrono::duration<double>(now - start).count());
    std::fprintf(out, terminal ? "\r%s" : "%s\n", line.c_str());
    std::fflush(out);
    if (terminal && out == stderr) setOpenLine(true);
}

void ProgressBar::finish() {
    if (drawn && terminal) std::fprintf(out, "\n");
    if (drawn && terminal && out == stderr) setOpenLine(false);
    drawn = false;
}

}  // namespace lamina
