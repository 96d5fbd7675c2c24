// Swapping an edited script into a running presentation at the same demo time. An effect
// whose type and parameter text are unchanged, and none of whose files changed, keeps its
// instance and everything it built and simulated; any other effect is created anew and
// initialised. The new effects are initialised in index order from the random generator's
// state a fresh load would have at that point, so the show plays from the start exactly as
// if it had been loaded from scratch.
#pragma once

#include "script/demo_file.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace Demo {

class Effect;
class System;

// What an effect's init read and did to the random generator, kept per live effect.
struct EffectOrigin {
    std::set<std::string> files;  // absolute paths of every file init asked for
    uint32_t randomBefore = 0;    // the generator's state when init began
    uint32_t randomAfter = 0;     // and when it returned
};

class ScriptSwapper {
public:
    struct Result {
        std::vector<int32_t> recreated;         // indices in the new script of new effects
        // Indices whose new build failed (Effect::failedToBuild), so the instance that played
        // before plays on.
        std::vector<int32_t> keptLastGood;
        // Every effect of the new script whose build failed, kept or not, with its
        // buildProblems(), in index order.
        struct Unbuilt {
            int32_t index = 0;
            bool kept = false;  // the last good build plays in its place
            std::vector<std::string> problems;
        };
        std::vector<Unbuilt> unbuilt;
        std::vector<Effect*> added;             // those effects
        std::vector<const Effect*> removed;     // effects deleted (their memory is gone)
        // Demo time from which the state playing leaves behind may differ (infinite: nowhere).
        float firstChange = 0.0f;
        bool anyChange = false;                 // false: the new script plays as the old one
        uint32_t originRandomState = 1;         // the generator after a fresh load
    };

    // Installs `next` into system, which holds the presentation this swapper installed last
    // (or none). changedFiles holds absolute paths of files changed since then. The random
    // generator is left as it was before the call. freshRandomState is a new process's.
    Result swap(System& system, const DemoScript& next, const std::set<std::string>& changedFiles,
                uint32_t freshRandomState = 1);

    // The files the effect at index i of the installed script read.
    const std::set<std::string>& filesOf(const Effect* effect) const;
    // Every file the installed script's effects read, all of them together.
    std::set<std::string> installedFiles() const;

private:
    DemoScript installed_;
    std::vector<Effect*> effects_;  // of installed_, by index
    std::map<const Effect*, EffectOrigin> origins_;
};

}  // namespace Demo
