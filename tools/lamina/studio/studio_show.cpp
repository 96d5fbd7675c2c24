#include "studio/studio_show.h"

#include "player/effect_types.h"
#include "player/frame_playback.h"
#include "script/effect_factory.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace lamina::studio {
namespace {

constexpr int32_t midiFileType = 49;
constexpr int beatsPerBar = 4;

// A whole number as an integer (220 rather than 220.0, as a page's script writes it); doubles
// this large are all whole.
nlohmann::json numberJson(double value) {
    if (!std::isfinite(value)) return nullptr;
    if (std::fabs(value) < 9.0e15 && value == std::trunc(value)) return static_cast<int64_t>(value);
    return value;
}

// Seconds of demo time: the script's times are floats, and doubles derived from them (an
// end, a place in a file) carry no more than a float's worth of meaning.
nlohmann::json timeJson(double seconds) { return floatJson(static_cast<float>(seconds)); }

bool namesEffect(const Demo::DemoScript& script, int32_t index) {
    return index >= 0 && static_cast<size_t>(index) < script.effects.size();
}

std::string effectName(const ScriptNames& names, size_t index) {
    return index < names.effects.size() ? names.effects[index] : "#" + std::to_string(index);
}

}  // namespace

nlohmann::json floatJson(float value) {
    if (!std::isfinite(value)) return nullptr;
    // A float's shortest round trip has at most 9 significant digits; with sign, point and a
    // three-digit exponent that is well inside 32 characters.
    char text[32];
    const std::to_chars_result written = std::to_chars(text, text + sizeof text - 1, value);
    *written.ptr = '\0';
    return numberJson(std::strtod(text, nullptr));
}

ShowBeat showBeat(const Demo::DemoScript& script, const ScriptNames& names, const MidiNotes* midi) {
    ShowBeat beat;
    if (names.tempo > 0.0) beat.tempo = names.tempo;
    else if (midi && midi->tempo > 0.0) beat.tempo = midi->tempo;
    for (const Demo::TimelineEvent& e : script.events)
        if (namesEffect(script, e.effectIndex) &&
            script.effects[static_cast<size_t>(e.effectIndex)].typeId == midiFileType) {
            beat.origin = e.start;
            break;
        }
    return beat;
}

nlohmann::json showJson(const Demo::DemoScript& script, const ScriptNames& names, const ShowFacts& facts,
                        const ShowMedia& media, const MidiNotes* midi) {
    Demo::registerAllEffectTypes();  // type names; registering again changes nothing

    nlohmann::json effects = nlohmann::json::array();
    for (size_t i = 0; i < script.effects.size(); ++i) {
        const int32_t id = script.effects[i].typeId;
        const Demo::EffectType* type = Demo::findEffectType(id);
        effects.push_back({{"name", effectName(names, i)},
                           {"type", id},
                           {"type_name", type && type->name ? nlohmann::json(type->name) : nlohmann::json(nullptr)}});
    }

    std::vector<bool> animated(script.events.size(), false);
    for (const Demo::ParamAnimator& a : script.animators)
        if (a.eventIndex >= 0 && static_cast<size_t>(a.eventIndex) < animated.size() && a.paramIndex >= 0 &&
            a.paramIndex < Demo::eventParamCount)
            animated[static_cast<size_t>(a.eventIndex)] = true;

    nlohmann::json events = nlohmann::json::array();
    for (size_t i = 0; i < script.events.size(); ++i) {
        const Demo::TimelineEvent& e = script.events[i];
        const bool hasEffect = namesEffect(script, e.effectIndex);
        std::string name;
        if (i < names.events.size()) name = names.events[i];
        else if (hasEffect) name = effectName(names, static_cast<size_t>(e.effectIndex));
        events.push_back({{"index", i},
                          {"name", name},
                          {"effect", hasEffect ? nlohmann::json(e.effectIndex) : nlohmann::json(nullptr)},
                          {"start", floatJson(e.start)},
                          {"duration", floatJson(e.duration)},
                          {"layer", e.layer},
                          {"animated", static_cast<bool>(animated[i])}});
    }

    nlohmann::json sound = nullptr;
    if (!media.soundPath.empty())
        sound = {{"start", timeJson(media.soundStart)},
                 {"position", timeJson(media.soundPosition)},
                 {"duration", facts.soundSeconds ? timeJson(*facts.soundSeconds) : nlohmann::json(nullptr)}};

    nlohmann::json midiJson = nullptr;
    if (media.hasMidiEvent && midi) {
        nlohmann::json tracks = nlohmann::json::array();
        for (size_t t = 0; t < midi->times.size(); ++t) {
            nlohmann::json times = nlohmann::json::array();
            for (float time : midi->times[t]) times.push_back(floatJson(time));
            const std::string name = t < midi->names.size() ? midi->names[t] : std::string();
            tracks.push_back({{"name", name}, {"times", std::move(times)}});
        }
        midiJson = {{"start", timeJson(midi->start)}, {"tracks", std::move(tracks)}};
    }

    nlohmann::json markers = nlohmann::json::array();
    for (size_t i = 0; i < names.markers.size(); ++i)
        markers.push_back({{"index", i}, {"name", names.markers[i].name}, {"time", floatJson(names.markers[i].time)}});

    return {{"name", facts.name},
            {"revision", facts.revision},
            {"source_hash", facts.sourceHash},
            {"end", timeJson(facts.end)},
            {"fps", Demo::FramePlayback::liveFramesPerSecond},
            {"tempo", numberJson(facts.beat.tempo)},
            {"beat_origin", timeJson(facts.beat.origin)},
            {"beats_per_bar", beatsPerBar},
            {"layers", Demo::layerCount},
            {"effects", std::move(effects)},
            {"events", std::move(events)},
            {"markers", std::move(markers)},
            {"sound", std::move(sound)},
            {"midi", std::move(midiJson)}};
}

}  // namespace lamina::studio
