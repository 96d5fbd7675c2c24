#include "show_end.h"

#include <algorithm>
#include <cmath>

namespace lamina {

double showEndSeconds(const Demo::DemoScript& script) {
    bool found = false;
    double lastStart = 0.0, end = 0.0;
    for (const Demo::TimelineEvent& e : script.events) {
        const double start = static_cast<double>(e.start);
        const double eventEnd = start + static_cast<double>(e.duration);
        if (!std::isfinite(start) || !std::isfinite(eventEnd)) continue;
        if (!found || start > lastStart) {
            lastStart = start;
            end = eventEnd;
        } else if (start == lastStart) {
            end = std::max(end, eventEnd);
        }
        found = true;
    }
    return std::clamp(end, 0.0, maxShowSeconds);
}

}  // namespace lamina
