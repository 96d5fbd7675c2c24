/*
 * Keeps one slot per effect type id and makes effects from the slots. Tables are copied in, the
 * do-nothing types first when the registry is first used, and lookups by id or name hand back
 * pointers to the slots themselves. Creation goes through the id lookup, so a library's table must
 * be registered before its effects can be created.
 */
#include "script/effect_factory.h"

#include <cstring>
#include <new>

namespace Demo {
namespace {

constexpr int32_t noClassId = 61;

// Ids that are plain Effects: all three operations do nothing.
const EffectType baseEffectTypes[] = {
    {0, "nothing", makeEffect<Effect>},   {17, "nothing", makeEffect<Effect>},
    {18, "nothing", makeEffect<Effect>},  {34, "nothing", makeEffect<Effect>},
    {35, "nothing", makeEffect<Effect>},  {36, "nothing", makeEffect<Effect>},
    {39, "nothing", makeEffect<Effect>},  {41, "nothing", makeEffect<Effect>},
    {42, "nothing", makeEffect<Effect>},  {43, "nothing", makeEffect<Effect>},
    {44, "nothing", makeEffect<Effect>},  {45, "nothing", makeEffect<Effect>},
    {46, "nothing", makeEffect<Effect>},  {47, "nothing", makeEffect<Effect>},
    {50, "nothing", makeEffect<Effect>},  {51, "nothing", makeEffect<Effect>},
    {52, "nothing", makeEffect<Effect>},  {53, "nothing", makeEffect<Effect>},
    {54, "nothing", makeEffect<Effect>},  {55, "nothing", makeEffect<Effect>},
};

struct Registry {
    EffectType types[lastEffectTypeId + 1] = {};
    bool present[lastEffectTypeId + 1] = {};

    Registry() { add(baseEffectTypes, sizeof baseEffectTypes / sizeof baseEffectTypes[0]); }

    // The copy is shallow, so the names and parameter lists a table points to must outlive the
    // registry. A later entry for an id overwrites the same slot, so a pointer handed out earlier
    // then shows the new type.
    void add(const EffectType* table, size_t count) {
        for (size_t i = 0; i < count; ++i) {
            int32_t id = table[i].id;
            if (id < 0 || id > lastEffectTypeId || id == noClassId || !table[i].make) continue;
            types[id] = table[i];
            present[id] = true;
        }
    }
};

Registry& registry() {
    // Built on the first call, so the do-nothing types are in place before another table can
    // replace them.
    static Registry instance;
    return instance;
}

}  // namespace

void registerEffectTypes(const EffectType* types, size_t count) { registry().add(types, count); }

const EffectType* findEffectType(int32_t id) {
    if (id < 0 || id > lastEffectTypeId || !registry().present[id]) return nullptr;
    return &registry().types[id];
}

const EffectType* findEffectTypeByName(const char* name) {
    if (!name) return nullptr;
    for (int32_t id = 0; id <= lastEffectTypeId; ++id) {
        const EffectType* type = findEffectType(id);
        if (type && type->name && std::strcmp(type->name, name) == 0) return type;
    }
    return nullptr;
}

Effect* createEffect(int32_t id) {
    const EffectType* type = findEffectType(id);
    if (!type) return nullptr;
    // Only running out of memory becomes null; another exception from a constructor reaches the
    // caller.
    try {
        return type->make();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // namespace Demo
