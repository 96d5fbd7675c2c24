#include "show_end.h"

#include <algorithm>
#include <cmath>

namespace lamina {

double showEndSeconds(const Demo::DemoScript& script) {
    // The players stop at this time whatever the script holds.
    constexpr double playersEnd = 219.0;
    bool any = false, anyHeld = false;
    double end = 0.0, heldEnd = 0.0;
    for (const Demo::TimelineEvent& e : script.events) {
        const double start = static_cast<double>(e.start);
        const double eventEnd = start + static_cast<double>(e.duration);
        if (!std::isfinite(start) || !std::isfinite(eventEnd)) continue;
        if (start <= 0.0 && eventEnd >= playersEnd) {
            heldEnd = anyHeld ? std::max(heldEnd, eventEnd) : eventEnd;
            anyHeld = true;
        } else {
            end = any ? std::max(end, eventEnd) : eventEnd;
            any = true;
        }
    }
    return std::clamp(any ? end : anyHeld ? heldEnd : 0.0, 0.0, maxShowSeconds);
}

}  // namespace lamina
