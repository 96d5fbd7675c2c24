#include "script/animator_curve.h"

#include "base/random.h"

#include <algorithm>

namespace lamina {

std::vector<std::pair<float, float>> sampleAnimator(const Demo::ParamAnimator& animator, double from, double step,
                                                    size_t count, const float* fixed, const CurveChannels& channels) {
    std::vector<float> values(Demo::syncChannelCount, 0.0f);
    if (fixed) std::copy(fixed, fixed + Demo::syncChannelCount, values.begin());
    const uint32_t saved = Demo::randomState();
    Demo::setRandomState(1);
    std::vector<std::pair<float, float>> points;
    points.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const float u = static_cast<float>(from + static_cast<double>(i) * step);
        if (channels) channels(u, values.data());
        points.emplace_back(u, animator.evaluate(u, values.data()));
    }
    Demo::setRandomState(saved);
    return points;
}

}  // namespace lamina
