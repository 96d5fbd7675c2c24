// The records of the demo file: timeline events and parameter animators.
#pragma once

#include <cstdint>

namespace Demo {

constexpr int eventParamCount = 100;
constexpr int animatorKeyCount = 100;
constexpr int layerCount = 16;
// The sync channels: 0..511 the soundtrack spectrum, 512..1023 a pair per MIDI track, and from
// 1024 on the hand-keyed tracks of sync-tracks effects, one channel each.
constexpr int spectrumChannelCount = 512;
constexpr int firstTrackChannel = 1024;
constexpr int trackChannelCount = 1024;
constexpr int syncChannelCount = firstTrackChannel + trackChannelCount;

struct TimelineEvent {
    float start = 0.0f;     // seconds of demo time after which the event is active
    float duration = 0.0f;  // seconds
    int32_t layer = 0;      // the player runs layers 0 to 15
    int32_t effectIndex = 0;
    float params[eventParamCount] = {};
};

struct AnimatorKey {
    float time = 0.0f;  // seconds of event-local time
    float value = 0.0f;
};

// Drives one event parameter from up to five components. Mode fields: 0 off, 1 add,
// 2 multiply, anything else computed and discarded.
struct ParamAnimator {
    int32_t eventIndex = 0;
    int32_t paramIndex = 0;
    float baseValue = 0.0f;
    float outputScale = 0.0f;
    uint8_t powerMode = 0;
    float powerRate = 0.0f;
    float powerExponent = 0.0f;
    uint8_t sineMode = 0;
    float sineFrequency = 0.0f;  // cycles per second
    float sineAmplitude = 0.0f;
    float sinePhase = 0.0f;      // radians
    float sineOffset = 0.0f;
    uint8_t randomMode = 0;
    float randomMin = 0.0f;
    float randomMax = 0.0f;
    uint8_t syncMode = 0;
    int32_t syncChannel = 0;     // index into the sync channels
    float syncScale = 0.0f;
    uint8_t spareMode = 0;       // stored, never evaluated
    uint32_t spareA = 0, spareB = 0, spareC = 0, spareD = 0, spareE = 0;
    uint8_t curveMode = 0;
    float curveEdge = 0.0f;      // control value before the first and after the last key
    AnimatorKey keys[animatorKeyCount] = {};

    // The value at event-local time localTime (seconds). syncChannels holds syncChannelCount
    // floats, or is null (every channel reads 0). A random component draws one number from the
    // program's generator per call.
    float evaluate(float localTime, const float* syncChannels) const;
};

}  // namespace Demo
