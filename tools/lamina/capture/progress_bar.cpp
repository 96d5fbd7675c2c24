#include "capture/progress_bar.h"

#include <algorithm>
#include <cstdio>

namespace lamina {

ProgressBar::ProgressBar(std::string text, int64_t count)
    : label(std::move(text)), total(std::max<int64_t>(1, count)),
      start(std::chrono::steady_clock::now()), lastDraw(start) {}

void ProgressBar::update(int64_t done) {
    auto now = std::chrono::steady_clock::now();
    if (drawn && done < total && now - lastDraw < std::chrono::milliseconds(250)) return;
    lastDraw = now;
    drawn = true;
    const double seconds = std::chrono::duration<double>(now - start).count();
    const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0.0;
    const double left = rate > 0 ? static_cast<double>(total - done) / rate : 0.0;
    const int width = 30;
    const int filled = static_cast<int>(width * std::min<int64_t>(done, total) / total);
    std::string bar(static_cast<size_t>(filled), '#');
    bar.resize(width, '.');
    std::fprintf(stderr, "\r%s [%s] %3d%% %lld/%lld  %.1f fps  %d:%02d left ", label.c_str(),
                 bar.c_str(), static_cast<int>(100 * std::min<int64_t>(done, total) / total),
                 static_cast<long long>(done), static_cast<long long>(total), rate,
                 static_cast<int>(left) / 60, static_cast<int>(left) % 60);
    std::fflush(stderr);
}

void ProgressBar::finish() {
    if (drawn) std::fprintf(stderr, "\n");
    drawn = false;
}

}  // namespace lamina
