#include "player/script_swap.h"

#include "base/file_reader.h"
#include "base/random.h"
#include "script/effect_factory.h"
#include "script/system.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <limits>

namespace Demo {
namespace {

void collectPath(const char* path, void* user) {
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    if (ec) return;
    static_cast<std::set<std::string>*>(user)->insert(absolute.lexically_normal().string());
}

bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool sameEvent(const TimelineEvent& a, const TimelineEvent& b) {
    return sameBits(a.start, b.start) && sameBits(a.duration, b.duration) && a.layer == b.layer &&
           std::memcmp(a.params, b.params, sizeof a.params) == 0;
}

// Compared as the demo file stores them: the record has padding between its fields.
bool sameAnimator(const ParamAnimator& a, const ParamAnimator& b) {
    DemoScript one, other;
    one.animators.push_back(a);
    other.animators.push_back(b);
    return writeDemoFile(one) == writeDemoFile(other);
}

Effect* effectAt(const std::vector<Effect*>& effects, int32_t index) {
    return index >= 0 && index < static_cast<int32_t>(effects.size()) ? effects[index] : nullptr;
}

float eventStart(const DemoScript& script, int32_t index) {
    return index >= 0 && index < static_cast<int32_t>(script.events.size())
               ? script.events[index].start
               : 0.0f;
}

// Whether what the effect does in a frame carries over to later frames: it keeps state of its
// own or writes sync channels that animators read.
bool affectsState(const Effect* effect) {
    if (!effect) return false;
    if (effect->writesSyncChannels()) return true;
    StateBytes bytes;
    effect->saveState(bytes);
    return !bytes.empty();
}

}  // namespace

const std::set<std::string>& ScriptSwapper::filesOf(const Effect* effect) const {
    static const std::set<std::string> none;
    auto it = origins_.find(effect);
    return it == origins_.end() ? none : it->second.files;
}

std::set<std::string> ScriptSwapper::installedFiles() const {
    std::set<std::string> files;
    for (const Effect* effect : effects_) {
        const std::set<std::string>& read = filesOf(effect);
        files.insert(read.begin(), read.end());
    }
    return files;
}

ScriptSwapper::Result ScriptSwapper::swap(System& system, const DemoScript& next,
                                          const std::set<std::string>& changedFiles,
                                          uint32_t freshRandomState) {
    Result result;
    const uint32_t randomNow = randomState();

    // Old effects that may be kept, by (type, text), each usable once.
    std::vector<bool> taken(effects_.size(), false);
    auto findKept = [&](const EffectEntry& entry, uint32_t randomBefore) -> int32_t {
        for (size_t i = 0; i < effects_.size(); ++i) {
            if (taken[i] || !effects_[i]) continue;
            const EffectEntry& old = installed_.effects[i];
            if (old.typeId != entry.typeId || old.text != entry.text) continue;
            const EffectOrigin& origin = origins_[effects_[i]];
            if (origin.randomBefore != randomBefore) continue;
            bool touched = false;
            for (const std::string& file : origin.files) touched = touched || changedFiles.count(file);
            if (touched) continue;
            return static_cast<int32_t>(i);
        }
        return -1;
    };

    // Index order, as a load initialises them.
    uint32_t random = freshRandomState;
    std::vector<Effect*> effects(next.effects.size(), nullptr);
    for (size_t i = 0; i < next.effects.size(); ++i) {
        const EffectEntry& entry = next.effects[i];
        const int32_t kept = findKept(entry, random);
        if (kept >= 0) {
            taken[kept] = true;
            effects[i] = effects_[kept];
            random = origins_[effects[i]].randomAfter;
            continue;
        }
        Effect* effect = createEffect(entry.typeId);
        if (!effect) effect = new Effect;  // System::load has reported the unknown id
        effect->system = &system;
        EffectOrigin origin;
        origin.randomBefore = random;
        setRandomState(random);
        setFileOpenObserver(collectPath, &origin.files);
        effect->init(entry.text.c_str());
        setFileOpenObserver(nullptr, nullptr);
        origin.randomAfter = random = randomState();
        // The last good build of the same effect plays on until the author's fix builds; it
        // is made anew when any file either build read changes again. Only for effects whose
        // init draws no random numbers, so the generator runs on as a fresh load's would.
        if (effect->failedToBuild() && i < effects_.size() && !taken[i] && effects_[i] &&
            installed_.effects[i].typeId == entry.typeId && !effects_[i]->failedToBuild() &&
            origin.randomAfter == origin.randomBefore) {
            EffectOrigin& kept = origins_[effects_[i]];
            if (kept.randomAfter == kept.randomBefore) {
                result.unbuilt.push_back({static_cast<int32_t>(i), true, effect->buildProblems()});
                delete effect;
                taken[i] = true;
                effects[i] = effects_[i];
                kept.files.insert(origin.files.begin(), origin.files.end());
                result.keptLastGood.push_back(static_cast<int32_t>(i));
                continue;
            }
        }
        if (effect->failedToBuild())
            result.unbuilt.push_back({static_cast<int32_t>(i), false, effect->buildProblems()});
        origins_[effect] = std::move(origin);
        effects[i] = effect;
        result.recreated.push_back(static_cast<int32_t>(i));
        result.added.push_back(effect);
    }
    result.originRandomState = random;

    // The first demo time from which the two scripts leave different state behind (effects'
    // state, sync channels, random draws): checkpoints before it stay valid. An edit that only
    // changes what is drawn (a colour, a stateless effect made anew) changes no state.
    float first = std::numeric_limits<float>::infinity();
    auto touch = [&first](float t) { first = std::min(first, t); };
    if (next.timeOffset != installed_.timeOffset) touch(-std::numeric_limits<float>::infinity());
    auto randomOn = [](const DemoScript& script, int32_t event) {
        for (const ParamAnimator& a : script.animators)
            if (a.eventIndex == event && a.randomMode != 0) return true;
        return false;
    };
    const size_t eventCount = std::max(next.events.size(), installed_.events.size());
    for (size_t i = 0; i < eventCount; ++i) {
        const bool inOld = i < installed_.events.size(), inNew = i < next.events.size();
        const Effect* before = inOld ? effectAt(effects_, installed_.events[i].effectIndex) : nullptr;
        const Effect* after = inNew ? effectAt(effects, next.events[i].effectIndex) : nullptr;
        const int32_t index = static_cast<int32_t>(i);
        if (inOld && inNew && sameEvent(installed_.events[i], next.events[i]) && before == after)
            continue;
        bool matters = affectsState(before) || affectsState(after);
        if (inOld && inNew) {
            const TimelineEvent& a = installed_.events[i];
            const TimelineEvent& b = next.events[i];
            // Its animators draw random numbers while it is active: its times count.
            const bool timed = !sameBits(a.start, b.start) || !sameBits(a.duration, b.duration) ||
                               a.layer != b.layer;
            matters = matters || (timed && (randomOn(installed_, index) || randomOn(next, index)));
        } else {
            matters = matters || (inOld && randomOn(installed_, index)) || (inNew && randomOn(next, index));
        }
        if (!matters) continue;
        if (inOld) touch(installed_.events[i].start);
        if (inNew) touch(next.events[i].start);
    }
    const size_t animatorCount = std::max(next.animators.size(), installed_.animators.size());
    for (size_t i = 0; i < animatorCount; ++i) {
        const bool inOld = i < installed_.animators.size(), inNew = i < next.animators.size();
        if (inOld && inNew && sameAnimator(installed_.animators[i], next.animators[i])) continue;
        // An animator changes state when its event's effect keeps state, or when it draws a
        // random number on other frames than before.
        auto matters = [&](const DemoScript& script, const std::vector<Effect*>& list, const ParamAnimator& a) {
            const int32_t e = a.eventIndex;
            const bool valid = e >= 0 && e < static_cast<int32_t>(script.events.size());
            return a.randomMode != 0 || (valid && affectsState(effectAt(list, script.events[e].effectIndex)));
        };
        const bool oldMatters = inOld && matters(installed_, effects_, installed_.animators[i]);
        const bool newMatters = inNew && matters(next, effects, next.animators[i]);
        if (!oldMatters && !newMatters) continue;
        if (inOld) touch(eventStart(installed_, installed_.animators[i].eventIndex));
        if (inNew) touch(eventStart(next, next.animators[i].eventIndex));
    }
    // The effects not taken are deleted by install.
    for (size_t i = 0; i < effects_.size(); ++i) {
        if (taken[i] || !effects_[i]) continue;
        result.removed.push_back(effects_[i]);
        origins_.erase(effects_[i]);
    }
    result.anyChange = !result.added.empty() || !result.removed.empty() ||
                       writeDemoFile(next) != writeDemoFile(installed_);
    result.firstChange = first;

    system.install(next, effects);
    installed_ = next;
    effects_ = std::move(effects);
    setRandomState(randomNow);
    return result;
}

}  // namespace Demo
