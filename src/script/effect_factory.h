// Creating effects by numeric type id.
//
// The script engine cannot see the classes above it, so each library that defines effects
// has one table of its types and registers it once at start-up; registerAllEffectTypes (in
// the scenes library, the top of the engine) registers every table. Adding an effect class
// is one line in its library's table.
#pragma once

#include "script/effect.h"

#include <cstddef>
#include <cstdint>

namespace Demo {

constexpr int32_t lastEffectTypeId = 67;

using EffectMaker = Effect* (*)();

struct EffectType {
    int32_t id;
    const char* name;  // for tools and messages, e.g. "clear-colour"
    EffectMaker make;
};

// Adds or replaces the classes of the given ids. Ids outside 0..67 and id 61 are ignored:
// those never have a class.
void registerEffectTypes(const EffectType* types, size_t count);

// A new effect of the class registered for id, or null for id 61, ids outside 0..67, and ids
// whose class is not registered. Ids 0, 17, 18, 34 to 36, 39, 41 to 47 and 50 to 55 are
// plain Effects that do nothing; they are always registered.
Effect* createEffect(int32_t id);

// The registered type of id, or null.
const EffectType* findEffectType(int32_t id);

template <class T>
Effect* makeEffect() {
    return new T;
}

}  // namespace Demo
