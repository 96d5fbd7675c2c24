// Compiling the TOML form of a demo script. Every error names the file, the line and the key.
#include "script/script_toml.h"

#include "script/effect_param_names.h"
#include "script/script_keys.h"
#include "script/sync_track_channels.h"

#include "player/effect_types.h"
#include "script/effect_factory.h"
#include "script/timeline.h"
#include "tracks/sync_tracks_text.h"

#include <toml++/toml.h>

#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <optional>
#include <set>

namespace lamina {
namespace {


class Compiler {
public:
    Compiler(const std::string& fileName, std::string& error) : file(fileName), error(error) {}

    bool compile(const toml::table& root, Demo::DemoScript& script);

private:
    bool fail(const toml::node* at, const std::string& key, const std::string& what) {
        long line = at ? static_cast<long>(at->source().begin.line) : 0;
        error = file + ":" + std::to_string(line) + ": key '" + key + "': " + what;
        return false;
    }

    bool onlyKeys(const toml::table& t, const std::string& where, const std::set<std::string>& allowed) {
        for (const auto& [k, v] : t)
            if (!allowed.count(std::string(k.str())))
                return fail(&v, std::string(k.str()), "unknown key in " + where);
        return true;
    }

    bool readFloat(const toml::node* n, const std::string& key, float& out) {
        if (auto f = n->value_exact<double>()) return out = static_cast<float>(*f), true;
        if (auto i = n->value_exact<int64_t>()) return out = static_cast<float>(*i), true;
        if (auto s = n->value_exact<std::string>()) {
            // "0xHHHHHHHH": the float's exact bits.
            if (s->size() == 10 && (*s)[0] == '0' && ((*s)[1] == 'x' || (*s)[1] == 'X') &&
                s->find_first_not_of("0123456789abcdefABCDEF", 2) == std::string::npos) {
                uint32_t bits = static_cast<uint32_t>(std::stoul(s->substr(2), nullptr, 16));
                std::memcpy(&out, &bits, 4);
                return true;
            }
        }
        return fail(n, key, "expected a number (or \"0xHHHHHHHH\" float bits)");
    }

    bool readFloatKey(const toml::table& t, const char* key, float& out, bool required = false) {
        const toml::node* n = t.get(key);
        if (!n) return required ? fail(&t, key, "missing") : true;
        return readFloat(n, key, out);
    }

    bool readInt(const toml::node* n, const std::string& key, int64_t lo, int64_t hi, int64_t& out) {
        auto i = n->value_exact<int64_t>();
        if (!i) return fail(n, key, "expected an integer");
        if (*i < lo || *i > hi)
            return fail(n, key, "must be from " + std::to_string(lo) + " to " + std::to_string(hi));
        out = *i;
        return true;
    }

    template <class T>
    bool readIntKey(const toml::table& t, const char* key, T& out, bool required = false) {
        const toml::node* n = t.get(key);
        if (!n) return required ? fail(&t, key, "missing") : true;
        int64_t v;
        if (!readInt(n, key, std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), v)) return false;
        out = static_cast<T>(v);
        return true;
    }

    bool readFloats(const toml::node* n, const std::string& key, float* out, size_t minCount, size_t maxCount) {
        const toml::array* a = n->as_array();
        if (!a) return fail(n, key, "expected an array of numbers");
        if (a->size() < minCount || a->size() > maxCount)
            return fail(n, key, minCount == maxCount ? "expected " + std::to_string(minCount) + " numbers"
                                                     : "expected at most " + std::to_string(maxCount) + " numbers");
        for (size_t i = 0; i < a->size(); ++i)
            if (!readFloat(a->get(i), key, out[i])) return false;
        return true;
    }

    // A layer the player draws, 0 to 15; any other is written as its bits, "0xHHHHHHHH", as
    // a decompiled file does: the event is then never drawn, and the file says so on purpose.
    bool readLayer(const toml::table& t, int32_t& out) {
        const toml::node* n = t.get("layer");
        if (!n) return fail(&t, "layer", "missing");
        if (auto s = n->value_exact<std::string>()) {
            if (s->size() != 10 || (*s)[0] != '0' || ((*s)[1] != 'x' && (*s)[1] != 'X') ||
                s->find_first_not_of("0123456789abcdefABCDEF", 2) != std::string::npos)
                return fail(n, "layer", "expected a layer from 0 to " + std::to_string(Demo::layerCount - 1));
            out = static_cast<int32_t>(static_cast<uint32_t>(std::stoul(s->substr(2), nullptr, 16)));
            return true;
        }
        int64_t v = 0;
        if (!n->value_exact<int64_t>()) return fail(n, "layer", "expected an integer");
        v = *n->value_exact<int64_t>();
        if (v < 0 || v >= Demo::layerCount)
            return fail(n, "layer", "must be from 0 to " + std::to_string(Demo::layerCount - 1) +
                                        ": the player draws no other layer");
        out = static_cast<int32_t>(v);
        return true;
    }

    bool readEffect(const toml::table& t, Demo::EffectEntry& e, std::string& name);
    bool readEvent(const toml::table& t, Demo::TimelineEvent& e, const Demo::DemoScript& script);
    bool readAnimator(const toml::table& t, Demo::ParamAnimator& a, const Demo::DemoScript& script);
    bool readParamRef(const toml::node* n, const Demo::DemoScript& script, int32_t eventIndex, int32_t& out);
    bool readSyncTracks(const toml::table& t, Demo::EffectEntry& e, std::optional<float> showTempo);
    bool readSyncChannel(const toml::node* n, int32_t& out);

    std::string file;
    std::string& error;
    std::map<std::string, int32_t> effectIndex;
    std::map<std::string, int32_t> eventIndex;
    // Each effect's named event parameters, by effect index.
    std::vector<std::vector<Demo::TextParam>> effectParams;
    SyncTrackChannels trackChannels;

    const std::vector<Demo::TextParam>* paramsOfEffect(int32_t effect) const {
        if (effect < 0 || static_cast<size_t>(effect) >= effectParams.size()) return nullptr;
        return &effectParams[static_cast<size_t>(effect)];
    }
};

// A sync-tracks effect named by its type name: its tracks get channels animators can name, and
// it plays at the show's tempo unless its text gives one.
bool Compiler::readSyncTracks(const toml::table& t, Demo::EffectEntry& e, std::optional<float> showTempo) {
    const toml::node* at = t.get("text") ? t.get("text") : t.get("text_hex") ? t.get("text_hex") : &t;
    Demo::SyncTracksText settings = Demo::parseSyncTracksText(e.text);
    if (!settings.tempo && showTempo && settings.problems.empty()) {
        char line[48];
        std::snprintf(line, sizeof line, "Tempo=%.9g\r\n", static_cast<double>(*showTempo));
        if (!e.text.empty() && e.text.back() != '\n') e.text += "\r\n";
        e.text += line;
        settings.tempo = *showTempo;
    }
    std::string problem;
    if (!trackChannels.add(settings, problem)) return fail(at, "text", problem);
    return true;
}

// A channel index, or "track:NAME" for a track of a sync-tracks effect.
bool Compiler::readSyncChannel(const toml::node* n, int32_t& out) {
    if (auto s = n->value_exact<std::string>()) {
        if (s->rfind("track:", 0) != 0) return fail(n, "channel", "expected an index or \"track:NAME\"");
        std::optional<int32_t> channel = trackChannels.channelOf(s->substr(6));
        if (!channel) return fail(n, "channel", "no sync-tracks effect has a track \"" + s->substr(6) + "\"");
        out = *channel;
        return true;
    }
    int64_t v;
    if (!readInt(n, "channel", std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), v))
        return false;
    out = static_cast<int32_t>(v);
    return true;
}

bool Compiler::readEffect(const toml::table& t, Demo::EffectEntry& e, std::string& name) {
    if (!onlyKeys(t, "[[effect]]", scriptKeyNames("[[effect]]"))) return false;
    const toml::node* n = t.get("name");
    if (!n || !n->is_string()) return fail(n ? n : &t, "name", "every effect needs a name (a string)");
    name = *n->value<std::string>();
    const toml::node* type = t.get("type");
    if (!type) return fail(&t, "type", "missing");
    if (auto s = type->value_exact<std::string>()) {
        const Demo::EffectType* named = Demo::findEffectTypeByName(s->c_str());
        if (!named) return fail(type, "type", "unknown effect type \"" + *s +
                                              "\" (use a name or a numeric type id; lamina script types lists them)");
        e.typeId = named->id;
    } else {
        int64_t id;
        if (!readInt(type, "type", std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), id))
            return false;
        e.typeId = static_cast<int32_t>(id);
    }
    const toml::node* text = t.get("text");
    const toml::node* hex = t.get("text_hex");
    if (text && hex) return fail(hex, "text_hex", "give either text or text_hex");
    if (text) {
        if (auto s = text->value_exact<std::string>()) {
            e.text = *s;
        } else if (const toml::array* lines = text->as_array()) {
            for (const toml::node& line : *lines) {
                auto s = line.value_exact<std::string>();
                if (!s) return fail(&line, "text", "expected an array of strings (lines)");
                e.text += *s + "\r\n";
            }
        } else {
            return fail(text, "text", "expected a string or an array of lines");
        }
    } else if (hex) {
        auto s = hex->value_exact<std::string>();
        if (!s || s->size() % 2 || s->find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
            return fail(hex, "text_hex", "expected a string of hex byte pairs");
        for (size_t i = 0; i < s->size(); i += 2)
            e.text += static_cast<char>(std::stoi(s->substr(i, 2), nullptr, 16));
    }
    if (e.text.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        return fail(text ? text : hex, text ? "text" : "text_hex", "text too long");
    return true;
}

bool Compiler::readEvent(const toml::table& t, Demo::TimelineEvent& e, const Demo::DemoScript&) {
    const toml::node* effect = t.get("effect");
    if (!effect) return fail(&t, "effect", "missing");
    if (auto s = effect->value_exact<std::string>()) {
        auto found = effectIndex.find(*s);
        if (found == effectIndex.end()) return fail(effect, "effect", "no effect is named \"" + *s + "\"");
        e.effectIndex = found->second;
    } else if (!readIntKey(t, "effect", e.effectIndex)) {
        return false;
    }
    if (!readFloatKey(t, "start", e.start, true) || !readFloatKey(t, "duration", e.duration, true) ||
        !readLayer(t, e.layer))
        return false;

    const std::vector<Demo::TextParam>* named = paramsOfEffect(e.effectIndex);
    // Keys that are not the event's own name its effect's parameters.
    static const std::set<std::string> eventKeys = scriptKeyNames("[[event]]");
    if (const toml::node* raw = t.get("params"))
        if (!readFloats(raw, "params", e.params, 0, Demo::eventParamCount)) return false;
    for (const auto& [k, v] : t) {
        std::string key(k.str());
        if (eventKeys.count(key)) continue;
        const Demo::TextParam* param = nullptr;
        if (named)
            for (const Demo::TextParam& p : *named)
                if (key == p.name) param = &p;
        if (!param) {
            const std::string known = named ? paramNameList(*named) : std::string();
            return fail(&v, key, "not a parameter of this event's effect" +
                                     (known.empty() ? std::string(" (it has no named parameters; use params)")
                                                    : " (known: " + known + ")"));
        }
        if (param->count == 1) {
            if (!readFloat(&v, key, e.params[param->first])) return false;
        } else if (!readFloats(&v, key, e.params + param->first, param->count, param->count)) {
            return false;
        }
    }
    return true;
}

bool Compiler::readParamRef(const toml::node* n, const Demo::DemoScript& script, int32_t event, int32_t& out) {
    auto s = n->value_exact<std::string>();
    if (!s) {
        int64_t v;
        if (!readInt(n, "param", std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), v))
            return false;
        out = static_cast<int32_t>(v);
        return true;
    }
    const std::vector<Demo::TextParam>* named = nullptr;
    if (event >= 0 && static_cast<size_t>(event) < script.events.size())
        named = paramsOfEffect(script.events[static_cast<size_t>(event)].effectIndex);
    std::string name = *s;
    int element = 0;
    size_t bracket = name.find('[');
    if (bracket != std::string::npos) {
        if (name.back() != ']' || bracket + 2 >= name.size() ||
            name.find_first_not_of("0123456789", bracket + 1) != name.size() - 1)
            return fail(n, "param", "expected \"name\" or \"name[i]\"");
        element = std::stoi(name.substr(bracket + 1, name.size() - bracket - 2));
        name = name.substr(0, bracket);
    }
    if (named)
        for (const Demo::TextParam& p : *named)
            if (name == p.name) {
                if (element >= p.count)
                    return fail(n, "param", "\"" + name + "\" has " + std::to_string(p.count) + " elements");
                out = p.first + element;
                return true;
            }
    const std::string known = named ? paramNameList(*named) : std::string();
    return fail(n, "param", "the target event's effect has no parameter \"" + name + "\"" +
                                (known.empty() ? std::string(" (it has no named parameters; give a raw index)")
                                               : " (known: " + known + ")"));
}

bool Compiler::readAnimator(const toml::table& t, Demo::ParamAnimator& a, const Demo::DemoScript& script) {
    if (!onlyKeys(t, "[[animator]]", scriptKeyNames("[[animator]]"))) return false;
    const toml::node* event = t.get("event");
    if (!event) return fail(&t, "event", "missing");
    if (auto s = event->value_exact<std::string>()) {
        auto found = eventIndex.find(*s);
        if (found == eventIndex.end()) return fail(event, "event", "no event is named \"" + *s + "\"");
        a.eventIndex = found->second;
    } else if (!readIntKey(t, "event", a.eventIndex)) {
        return false;
    }
    const toml::node* param = t.get("param");
    if (!param) return fail(&t, "param", "missing");
    if (!readParamRef(param, script, a.eventIndex, a.paramIndex)) return false;
    if (!readFloatKey(t, "base", a.baseValue) || !readFloatKey(t, "scale", a.outputScale)) return false;

    auto component = [&](const char* key, const toml::table*& out) -> bool {
        out = nullptr;
        const toml::node* n = t.get(key);
        if (!n) return true;
        out = n->as_table();
        if (!out) return fail(n, key, "expected a table");
        return onlyKeys(*out, key, scriptKeyNames(key));
    };
    const toml::table* c;
    if (!component("power", c)) return false;
    if (c && (!readIntKey(*c, "mode", a.powerMode) || !readFloatKey(*c, "rate", a.powerRate) ||
              !readFloatKey(*c, "exponent", a.powerExponent)))
        return false;
    if (!component("sine", c)) return false;
    if (c && (!readIntKey(*c, "mode", a.sineMode) || !readFloatKey(*c, "frequency", a.sineFrequency) ||
              !readFloatKey(*c, "amplitude", a.sineAmplitude) || !readFloatKey(*c, "phase", a.sinePhase) ||
              !readFloatKey(*c, "offset", a.sineOffset)))
        return false;
    if (!component("random", c)) return false;
    if (c && (!readIntKey(*c, "mode", a.randomMode) || !readFloatKey(*c, "min", a.randomMin) ||
              !readFloatKey(*c, "max", a.randomMax)))
        return false;
    // `sync = "track:NAME"` adds the track's value: mode 1, scale 1.
    if (const toml::node* sync = t.get("sync"); sync && sync->is_string()) {
        if (!readSyncChannel(sync, a.syncChannel)) return false;
        a.syncMode = 1;
        a.syncScale = 1.0f;
    } else {
        if (!component("sync", c)) return false;
        if (c && (!readIntKey(*c, "mode", a.syncMode) || !readFloatKey(*c, "scale", a.syncScale)))
            return false;
        if (c && c->get("channel") && !readSyncChannel(c->get("channel"), a.syncChannel)) return false;
    }
    if (!component("spare", c)) return false;
    if (c && (!readIntKey(*c, "mode", a.spareMode) || !readIntKey(*c, "a", a.spareA) ||
              !readIntKey(*c, "b", a.spareB) || !readIntKey(*c, "c", a.spareC) || !readIntKey(*c, "d", a.spareD) ||
              !readIntKey(*c, "e", a.spareE)))
        return false;
    if (!component("curve", c)) return false;
    if (c) {
        if (!readIntKey(*c, "mode", a.curveMode) || !readFloatKey(*c, "edge", a.curveEdge)) return false;
        if (const toml::node* keys = c->get("keys")) {
            const toml::array* list = keys->as_array();
            if (!list || list->size() > Demo::animatorKeyCount)
                return fail(keys, "keys", "expected at most 100 [time, value] pairs");
            for (size_t k = 0; k < list->size(); ++k) {
                float pair[2];
                if (!readFloats(list->get(k), "keys", pair, 2, 2)) return false;
                a.keys[k] = {pair[0], pair[1]};
            }
        }
    }
    return true;
}

bool Compiler::compile(const toml::table& root, Demo::DemoScript& script) {
    if (!onlyKeys(root, "the top level", scriptKeyNames("the top level")))
        return false;
    // The show's tempo in beats per minute, for the authoring tools' beat grid; the demo file
    // does not store it.
    std::optional<float> showTempo;
    if (const toml::node* tempo = root.get("tempo")) {
        float bpm = 0.0f;
        if (!readFloat(tempo, "tempo", bpm)) return false;
        if (!(bpm > 0.0f && bpm <= 1000.0f)) return fail(tempo, "tempo", "expected beats per minute above 0, at most 1000");
        showTempo = bpm;
    }
    if (const toml::node* v = root.get("version")) {
        int64_t version;
        if (!readInt(v, "version", Demo::demoFileVersion, Demo::demoFileVersion, version)) return false;
    }
    if (!readFloatKey(root, "time_offset", script.timeOffset)) return false;

    auto tables = [&](const char* key, const toml::array*& out) -> bool {
        out = nullptr;
        const toml::node* n = root.get(key);
        if (!n) return true;
        out = n->as_array();
        if (!out || !out->is_array_of_tables()) return fail(n, key, std::string("expected [[") + key + "]] tables");
        return true;
    };
    const toml::array* list;
    if (!tables("effect", list)) return false;
    if (list)
        for (const toml::node& n : *list) {
            Demo::EffectEntry e;
            std::string name;
            if (!readEffect(*n.as_table(), e, name)) return false;
            const toml::node* type = n.as_table()->get("type");
            if (e.typeId == syncTracksTypeId && type && type->is_string() &&
                !readSyncTracks(*n.as_table(), e, showTempo))
                return false;
            // A type given by name has its text's parameters checked and named; by number the
            // text is taken as it is, as a decompiled file writes a text the type refuses.
            const Demo::EffectType* effectType = Demo::findEffectType(e.typeId);
            EffectParamNames names =
                effectParamNames(effectType, type && type->is_string() ? &e.text : nullptr);
            if (!names.problem.empty()) {
                const toml::node* text = n.as_table()->get("text");
                if (!text) text = n.as_table()->get("text_hex");
                // Text given as lines: the line's own element.
                const toml::array* lines = text ? text->as_array() : nullptr;
                if (lines && names.problemLine >= 1 && static_cast<size_t>(names.problemLine) <= lines->size())
                    text = lines->get(static_cast<size_t>(names.problemLine - 1));
                return fail(text ? text : n.as_table(), "text", names.problem);
            }
            effectParams.push_back(std::move(names.params));
            if (!effectIndex.emplace(name, static_cast<int32_t>(script.effects.size())).second)
                return fail(n.as_table()->get("name"), "name", "two effects are named \"" + name + "\"");
            script.effects.push_back(std::move(e));
        }
    if (!tables("event", list)) return false;
    if (list)
        for (const toml::node& n : *list) {
            const toml::table& t = *n.as_table();
            if (const toml::node* name = t.get("name")) {
                auto s = name->value_exact<std::string>();
                if (!s) return fail(name, "name", "expected a string");
                if (!eventIndex.emplace(*s, static_cast<int32_t>(script.events.size())).second)
                    return fail(name, "name", "two events are named \"" + *s + "\"");
            }
            script.events.emplace_back();
            if (!readEvent(t, script.events.back(), script)) return false;
        }
    // Markers name places on the authoring tools' time line; the player never sees them.
    if (!tables("marker", list)) return false;
    if (list)
        for (const toml::node& n : *list) {
            const toml::table& t = *n.as_table();
            if (!onlyKeys(t, "[[marker]]", scriptKeyNames("[[marker]]"))) return false;
            const toml::node* name = t.get("name");
            if (!name) return fail(&t, "name", "missing");
            if (!name->is_string()) return fail(name, "name", "expected a string");
            float time = 0.0f;
            if (!readFloatKey(t, "time", time, true)) return false;
        }
    if (!tables("animator", list)) return false;
    if (list)
        for (const toml::node& n : *list) {
            script.animators.emplace_back();
            if (!readAnimator(*n.as_table(), script.animators.back(), script)) return false;
        }
    return true;
}

// toml++ 3.3 decides whether a non-ASCII character is whitespace through a table with
// undefined behaviour for some code points (U+00A1..U+0499, U+2D8E..U+3187 and U+FB36..U+FEFE
// but for a few). It asks only where TOML allows no non-ASCII character at all (outside strings
// and comments, after a backslash), and at the first character after a line-ending backslash in
// a multi-line string. Such text is refused here, before the parser sees it: the line of the
// first such byte, or 0 for none. This scan's idea of where strings are is TOML's for a
// well-formed document only; asciiShape below covers the others.
}  // namespace

long unsafeNonAsciiLine(const std::string& text, const char*& what) {
    enum class In { Normal, Comment, Basic, Literal, MultiBasic, MultiLiteral } in = In::Normal;
    auto isAscii = [](char c) { return static_cast<unsigned char>(c) < 0x80; };
    auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    auto starts = [&](size_t i, const char* three) { return text.compare(i, 3, three) == 0; };
    long line = 1;
    size_t i = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;  // a byte order mark
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\n') ++line;
        switch (in) {
        case In::Normal:
            if (!isAscii(c)) {
                what = "a character outside ASCII outside a string or comment";
                return line;
            }
            if (c == '#') in = In::Comment;
            if (c == '"') in = starts(i, "\"\"\"") ? (i += 2, In::MultiBasic) : In::Basic;
            if (c == '\'') in = starts(i, "'''") ? (i += 2, In::MultiLiteral) : In::Literal;
            break;
        case In::Comment:
            if (c == '\n') in = In::Normal;
            break;
        case In::Literal:
        case In::Basic:
            if (c == '\n' || c == (in == In::Basic ? '"' : '\'')) in = In::Normal;
            break;
        case In::MultiLiteral:
        case In::MultiBasic: {
            const char* close = in == In::MultiBasic ? "\"\"\"" : "'''";
            if (starts(i, close)) {
                // Up to two more quotes belong to the string before the closing three.
                size_t run = 3;
                while (run < 5 && i + run < text.size() && text[i + run] == close[0]) ++run;
                i += run - 1;
                in = In::Normal;
            }
            break;
        }
        }
        if ((in == In::Basic || in == In::MultiBasic) && c == '\\' && i + 1 < text.size()) {
            ++i;
            if (in == In::MultiBasic && isSpace(text[i])) {
                while (i < text.size() && isSpace(text[i])) line += text[i++] == '\n';
                if (i < text.size() && !isAscii(text[i])) {
                    what = "a character outside ASCII first after a line-ending backslash "
                           "(write it as \\uXXXX)";
                    return line;
                }
                continue;
            }
            if (!isAscii(text[i])) {
                what = "a character outside ASCII after a backslash";
                return line;
            }
            if (text[i] == '\n') ++line;
        }
        ++i;
    }
    return 0;
}

namespace {

// The text with every byte outside ASCII (but a leading byte order mark) replaced by an ASCII
// letter: line for line the same document to the parser, which reads it without ever
// classifying a character outside ASCII. In a malformed document a quote inside a bare value
// is no string to the parser, so a character the scan above took for part of a string can
// reach the parser's table; parsing this copy first lets only well-formed documents through.
std::string asciiShape(const std::string& text) {
    std::string shape = text;
    const size_t from = shape.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    for (size_t i = from; i < shape.size(); ++i)
        if (static_cast<unsigned char>(shape[i]) >= 0x80) shape[i] = 'x';
    return shape;
}

std::string parseError(const std::string& fileName, const toml::parse_error& e) {
    return fileName + ":" + std::to_string(e.source().begin.line) + ": " + std::string(e.description());
}

}  // namespace

bool scriptFromToml(const std::string& text, const std::string& fileName, Demo::DemoScript& script,
                    std::string& error) {
    script = Demo::DemoScript();
    // Type and parameter names come from the registered effect tables.
    Demo::registerAllEffectTypes();
    const char* unsafe = nullptr;
    if (const long line = unsafeNonAsciiLine(text, unsafe)) {
        error = fileName + ":" + std::to_string(line) + ": " + unsafe;
        return false;
    }
    toml::table root;
    try {
        static_cast<void>(toml::parse(asciiShape(text), fileName));
        root = toml::parse(text, fileName);
    } catch (const toml::parse_error& e) {
        error = parseError(fileName, e);
        return false;
    }
    return Compiler(fileName, error).compile(root, script);
}

}  // namespace lamina
