// Whole shows written by the tests and loaded as a fresh process of the player would load
// them: effect types by name, timeline events, a stereo WAV of the test's own samples, and the
// offscreen player on the stepping clock with offline audio.
#pragma once

#include "base/random.h"
#include "platform/platform.h"
#include "player/frame_playback.h"
#include "player/show_player.h"
#include "script/effect_factory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

inline int32_t effectTypeId(const char* name) {
    const Demo::EffectType* type = Demo::findEffectTypeByName(name);
    EXPECT_NE(type, nullptr) << name;
    return type ? type->id : 0;
}

inline Demo::TimelineEvent timelineEvent(int32_t effect, float start, float duration, int32_t layer) {
    Demo::TimelineEvent e;
    e.effectIndex = effect;
    e.start = start;
    e.duration = duration;
    e.layer = layer;
    return e;
}

// 16-bit stereo at 44100 Hz, both channels sample(i) for frame i.
inline std::vector<uint8_t> stereoWav(uint32_t frames, const std::function<int16_t(uint32_t)>& sample) {
    std::vector<uint8_t> out;
    auto le = [&out](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(v >> (8 * i)));
    };
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    le(36 + frames * 4, 4);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    le(16, 4), le(1, 2), le(2, 2), le(44100, 4), le(44100 * 4, 4), le(4, 2), le(16, 2);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    le(frames * 4, 4);
    for (uint32_t i = 0; i < frames; ++i) {
        const uint16_t s = static_cast<uint16_t>(sample(i));
        le(s, 2), le(s, 2);
    }
    return out;
}

// A fresh process's player on the live grid's stepping clock with offline audio, the show in
// `folder` loaded. Audio stays open between loads (the sound layer starts it once per
// process); each load opens its own stream.
inline std::unique_ptr<Demo::ShowPlayer> loadOffscreenShow(const std::string& folder) {
    platform::setMessageSink(platform::MessageSink::Recording, false);
    platform::useSteppingClock(Demo::FramePlayback::liveFramesPerSecond);
    platform::selectAudioMode(platform::AudioMode::Offline);
    Demo::setRandomState(1);
    Demo::PlayerOptions options;
    options.offscreen = true;
    auto player = std::make_unique<Demo::ShowPlayer>(options);
    EXPECT_TRUE(player->hasContext());
    EXPECT_EQ(player->loadShow(folder), Demo::LoadResult::Loaded);
    return player;
}

}  // namespace testsupport
