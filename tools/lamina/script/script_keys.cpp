#include "script/script_keys.h"

namespace lamina {
namespace {

const ScriptKey topLevel[] = {
    {"time_offset", "seconds added to every frame's demo time (default 0)"},
    {"tempo", "beats per minute for the authoring tools' beats and bars, above 0, at most 1000"},
    {"version", "the demo file version, 3 when given"},
    {"effect", "the [[effect]] tables"},
    {"event", "the [[event]] tables"},
    {"animator", "the [[animator]] tables"},
    {"marker", "the [[marker]] tables"},
};

const ScriptKey effect[] = {
    {"name", "unique; events refer to the effect by it (required)"},
    {"type", "an effect type's name or numeric id (required)"},
    {"text", "the parameter text: an array of Key=value lines, or one string of exact bytes"},
    {"text_hex", "the parameter text as hex byte pairs, instead of text"},
};

const ScriptKey event[] = {
    {"effect", "the effect's name or index (required)"},
    {"name", "optional; animators refer to the event by it"},
    {"start", "seconds; drawn while start < time < start + duration (required)"},
    {"duration", "seconds (required)"},
    {"layer", "0 to 15, drawn in order, events of a layer in file order (required)"},
    {"params", "raw parameters params[0..99]; named parameters override them"},
};

const ScriptKey animator[] = {
    {"event", "the event's name or index (required)"},
    {"param", "a parameter name, NAME[i] for one element, or a raw index (required)"},
    {"base", "the value to start from"},
    {"scale", "what the result is multiplied by"},
    {"power", "(rate t)^exponent"},
    {"sine", "sin(2 pi frequency t + phase) amplitude + offset"},
    {"random", "a new number from min to max every frame"},
    {"sync", "a sync channel times scale; or \"track:NAME\" for a hand-keyed track"},
    {"spare", "five integers the player keeps and does not read"},
    {"curve", "a cubic through [time, value] keys"},
};

const ScriptKey marker[] = {
    {"name", "what the studio shows on the ruler (required)"},
    {"time", "seconds (required); the player ignores markers"},
};

const ScriptKey power[] = {{"mode", "0 off, 1 add, 2 multiply"}, {"rate", ""}, {"exponent", ""}};
const ScriptKey sine[] = {{"mode", "0 off, 1 add, 2 multiply"}, {"frequency", "Hz"}, {"amplitude", ""},
                          {"phase", "radians"}, {"offset", ""}};
const ScriptKey random[] = {{"mode", "0 off, 1 add, 2 multiply"}, {"min", ""}, {"max", ""}};
const ScriptKey sync[] = {{"mode", "0 off, 1 add, 2 multiply"},
                          {"channel", "0 to 2047, or \"track:NAME\""},
                          {"scale", ""}};
const ScriptKey spare[] = {{"mode", ""}, {"a", ""}, {"b", ""}, {"c", ""}, {"d", ""}, {"e", ""}};
const ScriptKey curve[] = {{"mode", "1 adds the curve, 2 multiplies the value so far by it"},
                           {"edge", "the value before the first key and after the last"},
                           {"keys", "up to 100 [time, value] pairs; a negative time ends them"}};

template <size_t N>
constexpr size_t countOf(const ScriptKey (&)[N]) {
    return N;
}

}  // namespace

const ScriptTable scriptTables[] = {
    {"the top level", "the script's own keys", topLevel, countOf(topLevel)},
    {"[[effect]]", "a named instance of an effect type with the files it loads", effect, countOf(effect)},
    {"[[event]]",
     "when, on which layer and with which parameters an effect is drawn; the named event "
     "parameters of its effect's type (EFFECT TYPES) are keys too",
     event, countOf(event)},
    {"[[animator]]", "one event parameter driven over the event's time", animator, countOf(animator)},
    {"[[marker]]", "a named time for the authoring tools", marker, countOf(marker)},
    {"power", "an animator's power component", power, countOf(power)},
    {"sine", "an animator's sine component", sine, countOf(sine)},
    {"random", "an animator's random component", random, countOf(random)},
    {"sync", "an animator's sync component", sync, countOf(sync)},
    {"spare", "an animator's spare fields", spare, countOf(spare)},
    {"curve", "an animator's curve, [animator.curve]", curve, countOf(curve)},
};
const size_t scriptTableCount = sizeof scriptTables / sizeof scriptTables[0];

std::set<std::string> scriptKeyNames(const std::string& table) {
    std::set<std::string> names;
    for (const ScriptTable& t : scriptTables)
        if (table == t.name)
            for (size_t i = 0; i < t.count; ++i) names.insert(t.keys[i].key);
    return names;
}

}  // namespace lamina
