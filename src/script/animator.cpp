#include "script/animator.h"

#include "script/system.h"
#include "base/random.h"

#include <cmath>

namespace Demo {
namespace {

constexpr float singlePi = 3.1415927410125732f;
constexpr float oneOver32767 = 3.0518509e-05f;  // the float nearest 1/32767

// Folds one component into the accumulator. The sum or product is formed in the component's
// own precision (double for the power and sine components) and stored back as a float.
template <class T>
void combine(float& v, uint8_t mode, T component) {
    if (mode == 1) v = static_cast<float>(v + component);
    else if (mode == 2) v = static_cast<float>(component * v);
}

}  // namespace

float cubicInterpolate(float y0, float y1, float y2, float y3, float m) {
    float a0 = (y3 - y2) - (y0 - y1);
    float a1 = (y0 - y1) - a0;
    float a2 = y2 - y0;
    return ((a0 * m + a1) * m + a2) * m + y1;
}

float ParamAnimator::evaluate(float u, const float* syncChannels) const {
    float v = baseValue;

    if (powerMode != 0) {
        double p = std::pow(static_cast<double>(powerRate * u), static_cast<double>(powerExponent));
        combine(v, powerMode, p);
    }
    if (sineMode != 0) {
        float angle = ((u * sineFrequency) * 2.0f) * singlePi + sinePhase;
        double s = std::sin(static_cast<double>(angle)) * sineAmplitude + sineOffset;
        combine(v, sineMode, s);
    }
    if (randomMode != 0) {
        int r = randomInt();  // drawn even when the mode discards it
        float x = randomMin + static_cast<float>(r) * oneOver32767 * (randomMax - randomMin);
        combine(v, randomMode, x);
    }
    if (syncMode != 0) {
        // A channel outside the array reads 0.
        float channel = (syncChannels && syncChannel >= 0 && syncChannel < syncChannelCount)
                            ? syncChannels[syncChannel]
                            : 0.0f;
        combine(v, syncMode, channel * syncScale);
    }
    if (curveMode != 0) {
        float f = 0.0f;
        // Segments 0..96 between keys 0..98; every segment is tested, none stops the scan.
        for (int i = 0; i < animatorKeyCount - 3; ++i) {
            const AnimatorKey& k0 = keys[i];
            const AnimatorKey& k1 = keys[i + 1];
            if (!(k0.time < u && u <= k1.time)) continue;
            float y0 = i == 0 ? curveEdge : keys[i - 1].value;
            float y3 = keys[i + 2].time < 0.0f ? curveEdge : keys[i + 2].value;
            float span = k1.time - k0.time;
            if (static_cast<double>(span) > 0.001)
                f = cubicInterpolate(y0, k0.value, k1.value, y3, (u - k0.time) / span);
        }
        if (curveMode == 1) v = v + f;
        else if (curveMode == 2) return (f * v) * outputScale;
    }
    return v * outputScale;
}

}  // namespace Demo
