#include "show_end.h"

#include <algorithm>
#include <cmath>

namespace lamina {

double showEndSeconds(const Demo::DemoScript& script) {
    double end = 0.0;
    for (const Demo::TimelineEvent& e : script.events) {
        const double eventEnd = static_cast<double>(e.start) + static_cast<double>(e.duration);
        if (std::isfinite(static_cast<double>(e.start)) && std::isfinite(eventEnd))
            end = std::max(end, eventEnd);
    }
    return std::min(end, maxShowSeconds);
}

}  // namespace lamina
