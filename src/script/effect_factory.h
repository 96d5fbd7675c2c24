// Creating effects by numeric type id.
//
// The script engine cannot see the classes above it, so each library that defines effects
// has one table of its types and registers it once at start-up; registerAllEffectTypes
// (player/effect_types.h) registers every table. Adding an effect class is one line in its
// library's table; the same line names the event parameters the class reads, for the tools
// that write scripts as text.
#pragma once

#include "script/effect.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Demo {

constexpr int32_t lastEffectTypeId = 71;

using EffectMaker = Effect* (*)();

// A named run of event parameters: params[first] to params[first + count - 1] of an event
// that plays the effect, e.g. {"colour", 0, 4}.
struct EffectParam {
    const char* name;
    int32_t first;
    int32_t count;
};

// A type's named event parameters: a view of a static array, or none. Parameters a type
// reads without a name here are still read; only the tools' text form lacks a name for them.
class EffectParams {
public:
    constexpr EffectParams() = default;
    template <size_t count>
    constexpr EffectParams(const EffectParam (&list)[count]) : list_(list), count_(count) {}

    const EffectParam* begin() const { return list_; }
    const EffectParam* end() const { return list_ + count_; }
    size_t size() const { return count_; }

private:
    const EffectParam* list_ = nullptr;
    size_t count_ = 0;
};

// A named run of event parameters that an effect's parameter text declares (a shader's
// Uniform= lines), as opposed to the ones its type always has.
struct TextParam {
    std::string name;
    int32_t first;
    int32_t count;
};
// Reads the parameters a text declares into params. False, with problem saying why, when the
// text is one the type refuses; the tools then refuse the script.
using EffectTextParams = bool (*)(const char* text, std::vector<TextParam>& params, std::string& problem);

// A key of an effect's parameter text that its init reads: the lines "Key=value" a type
// understands. The compiler refuses a key no type of the effect reads, `lamina script types`
// lists them, and the studio's inspector and the manual show them.
struct EffectTextKey {
    const char* name;   // exactly as init looks it up, e.g. "MeshFile"
    bool file;          // the value names a file under the show's folder (empty: none)
    bool required;      // init always asks for it: without the line the player shows a message
    bool repeats;       // may be given on more than one line, in order (a shader's Uniform=)
    const char* about;  // what the value is, in a few words
};

// A type's text keys: a view of a static array, or none for a type that reads no text.
class EffectTextKeys {
public:
    constexpr EffectTextKeys() = default;
    template <size_t count>
    constexpr EffectTextKeys(const EffectTextKey (&list)[count]) : list_(list), count_(count) {}

    const EffectTextKey* begin() const { return list_; }
    const EffectTextKey* end() const { return list_ + count_; }
    size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    const EffectTextKey* find(const std::string& name) const {
        for (const EffectTextKey& key : *this)
            if (name == key.name) return &key;
        return nullptr;
    }

private:
    const EffectTextKey* list_ = nullptr;
    size_t count_ = 0;
};

struct EffectType {
    int32_t id;
    const char* name;  // for tools and messages, e.g. "clear-colour"
    EffectMaker make;
    EffectParams params = {};
    EffectTextParams textParams = nullptr;  // for types whose text declares parameters
    EffectTextKeys textKeys = {};           // what its text may say; none: it reads no text
};

// Adds or replaces the classes of the given ids. Ids outside 0..lastEffectTypeId and id 61 are ignored:
// those never have a class.
void registerEffectTypes(const EffectType* types, size_t count);

// A new effect of the class registered for id, or null for id 61, ids outside
// 0..lastEffectTypeId, and ids
// whose class is not registered. Ids 0, 17, 18, 34 to 36, 39, 41 to 47 and 50 to 55 are
// plain Effects that do nothing; they are always registered.
Effect* createEffect(int32_t id);

// The registered type of id, or null.
const EffectType* findEffectType(int32_t id);

// The registered type of that name with the lowest id, or null. Several ids share the name
// "nothing"; it finds id 0.
const EffectType* findEffectTypeByName(const char* name);

template <class T>
Effect* makeEffect() {
    return new T;
}

}  // namespace Demo
