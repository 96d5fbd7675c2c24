// Names for effect types and for the event parameters each type reads, used by the script's
// text form. One row per type id; a type without a row is written by its numeric id and its
// events by raw `params = [...]`.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lamina {

// params[first] .. params[first + count - 1]; count 1 is written as one float, more as an array.
struct ParamName {
    const char* name;
    int first;
    int count;
};

struct EffectParamNames {
    int32_t id;
    const char* type;  // the same name the effect factory registers
    std::vector<ParamName> params;
};

const std::vector<EffectParamNames>& effectParamNames();
const EffectParamNames* namesForId(int32_t id);
const EffectParamNames* namesForType(const std::string& type);

}  // namespace lamina
