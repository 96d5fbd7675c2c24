#include "studio/show_edits.h"

#include "atomic_output.h"
#include "base/file_reader.h"
#include "live/script_names.h"
#include "script/effect_factory.h"
#include "script/effect_param_names.h"
#include "script/script_toml.h"
#include "script/toml_splice.h"
#include "tracks/track_file.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <set>
#include <stdexcept>

namespace lamina::studio {
namespace {

using json = nlohmann::json;

constexpr size_t maxTomlBytes = size_t(64) << 20;  // as the live session reads it

const char* const editCommands[] = {"edit-param",    "edit-event",  "move-events",  "add-event",
                                    "duplicate-event", "delete-event", "edit-text",  "edit-curve",
                                    "add-marker",    "edit-marker", "delete-marker", "undo", "redo"};

// A refusal inside an edit; editShowText turns it into its error.
struct Refused : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The command's fields, checked as they are read.
class Fields {
public:
    explicit Fields(const json& c) : c_(c), cmd_(c.value("cmd", std::string())) {}
    [[noreturn]] void refuse(const std::string& what) const { throw Refused(cmd_ + ": " + what); }
    bool has(const char* key) const { return c_.contains(key) && !c_[key].is_null(); }
    double number(const char* key) const {
        if (!has(key) || !c_[key].is_number()) refuse(std::string(key) + " (a number) is missing or not a number");
        const double v = c_[key].get<double>();
        if (!std::isfinite(v)) refuse(std::string(key) + " is not finite");
        return v;
    }
    float single(const char* key) const { return toFloat(number(key), key); }
    int64_t integer(const char* key) const {
        const double v = has(key) && c_[key].is_number() ? c_[key].get<double>() : NAN;
        if (!(std::fabs(v) < 9e15) || v != std::trunc(v)) refuse(std::string(key) + " (an integer) is missing or not one");
        return static_cast<int64_t>(v);
    }
    size_t index(const char* key, size_t count, const char* what) const {
        const int64_t i = integer(key);
        if (i < 0 || static_cast<uint64_t>(i) >= count) refuse("there is no " + std::string(what) + " " + std::to_string(i));
        return static_cast<size_t>(i);
    }
    std::string string(const char* key) const {
        if (!has(key) || !c_[key].is_string()) refuse(std::string(key) + " (a string) is missing or not a string");
        return c_[key].get<std::string>();
    }
    const json& raw(const char* key) const { return c_[key]; }
    float toFloat(double v, const std::string& key) const {
        const float f = static_cast<float>(v);
        if (!std::isfinite(f)) refuse(key + ": " + std::to_string(v) + " is beyond a 32-bit float");
        return f;
    }

private:
    const json& c_;
    std::string cmd_;
};

std::string number(float v) { return tomlFloat(v).value_or("0.0"); }

// The compiled script beside the parsed text it came from, and the places of its tables.
class Show {
public:
    Show(const std::string& text, const std::string& fileName, const Fields& f) : f_(f) {
        std::string error;
        if (!scriptFromToml(text, fileName, script, error)) throw Refused(error);
        if (!doc.parse(text, error, true)) throw Refused(fileName + ":" + error);
        events = tables("event", script.events.size());
        animators = tables("animator", script.animators.size());
        effects = tables("effect", script.effects.size());
        markers = tables("marker", std::nullopt);
    }

    Demo::DemoScript script;
    TomlText doc;
    std::vector<const toml::table*> events, animators, effects, markers;
    std::vector<Splice> splices;

    void add(std::optional<Splice> s, const std::string& what) {
        if (!s) f_.refuse("cannot find where to write " + what);
        splices.push_back(std::move(*s));
    }
    void add(std::vector<Splice> s) { splices.insert(splices.end(), s.begin(), s.end()); }

    std::string eventName(size_t i) const {
        if (auto name = (*events[i])["name"].value<std::string>()) return *name;
        return {};
    }
    // The animators of event i, in script order.
    std::vector<size_t> animatorsOf(size_t event) const {
        std::vector<size_t> out;
        for (size_t a = 0; a < script.animators.size(); ++a)
            if (script.animators[a].eventIndex == static_cast<int32_t>(event)) out.push_back(a);
        return out;
    }
    // The table after which a table that belongs with event i goes: the last of its own and
    // of its animators' tables that lie after it and before the next event's.
    const toml::table* groupEnd(size_t event) const {
        const int64_t from = events[event]->source().begin.line;
        const int64_t to = event + 1 < events.size() ? events[event + 1]->source().begin.line : INT64_MAX;
        const toml::table* last = events[event];
        int64_t lastLine = from;
        for (size_t a : animatorsOf(event)) {
            const int64_t line = animators[a]->source().begin.line;
            if (line > lastLine && line < to) last = animators[a], lastLine = line;
        }
        return last;
    }
    // Splices that renumber the animators that name events by index, for an event added at
    // `at` (+1 from there on) or removed there (-1 past it). Animators in `skip` are left.
    void renumber(size_t at, int delta, const std::set<size_t>& skip = {}) {
        for (size_t a = 0; a < animators.size(); ++a) {
            if (skip.count(a)) continue;
            const toml::node* ref = animators[a]->get("event");
            const auto index = ref ? ref->value_exact<int64_t>() : std::nullopt;
            if (!index || *index < static_cast<int64_t>(at) + (delta < 0 ? 1 : 0)) continue;
            add(doc.replace(*ref, tomlInteger(*index + delta)), "an animator's event");
        }
    }
    // A name no event has: base-2, base-3, ... (a trailing -N of base counts on from N).
    std::string freeEventName(std::string base) const {
        std::set<std::string> names;
        for (size_t i = 0; i < events.size(); ++i) names.insert(eventName(i));
        int n = 2;
        if (const size_t dash = base.rfind('-');
            dash != std::string::npos && dash + 1 < base.size() &&
            base.find_first_not_of("0123456789", dash + 1) == std::string::npos && base.size() - dash < 8) {
            n = std::stoi(base.substr(dash + 1)) + 1;
            base.erase(dash);
        }
        for (;; ++n)
            if (!names.count(base + "-" + std::to_string(n))) return base + "-" + std::to_string(n);
    }
    // The named parameters of effect e, as the compiler knows them.
    std::vector<Demo::TextParam> paramsOf(int32_t effect) const {
        if (effect < 0 || static_cast<size_t>(effect) >= script.effects.size()) return {};
        const Demo::EffectEntry& entry = script.effects[static_cast<size_t>(effect)];
        const toml::node* type = effects[static_cast<size_t>(effect)]->get("type");
        return effectParamNames(Demo::findEffectType(entry.typeId), type && type->is_string() ? &entry.text : nullptr)
            .params;
    }

private:
    // The [[NAME]] tables in file order; count, when given, is how many the script has.
    std::vector<const toml::table*> tables(const char* name, std::optional<size_t> count) const {
        std::vector<const toml::table*> out;
        if (const toml::array* list = doc.root()[name].as_array())
            for (const toml::node& n : *list) {
                const toml::table* t = n.as_table();
                const auto at = t ? doc.range(*t) : std::nullopt;
                if (!t || t->is_inline() || !at || doc.text()[at->first] != '[')
                    throw Refused(std::string("the studio edits [[") + name + "]] tables written with their header only");
                out.push_back(t);
            }
        if (count && out.size() != *count) throw Refused(std::string("cannot match the [[") + name + "]] tables");
        return out;
    }
    const Fields& f_;
};

// The numbers of an array, element by element where the array has as many, so a number that
// does not change keeps its characters; else the whole value.
void setNumbers(Show& show, const toml::table& t, const std::string& key, const std::vector<float>& old,
                const std::vector<float>& values, bool scalar) {
    const toml::node* node = t.get(key);
    if (scalar) {
        if (!node || values[0] != old[0] || !node->is_number()) show.add(show.doc.setKey(t, key, number(values[0])), key);
        return;
    }
    const toml::array* a = node ? node->as_array() : nullptr;
    if (a && a->size() == values.size()) {
        for (size_t i = 0; i < values.size(); ++i)
            if (values[i] != old[i] || !a->get(i)->is_number())
                show.add(show.doc.replace(*a->get(i), number(values[i])), key);
        return;
    }
    show.add(show.doc.setKey(t, key, tomlFloatArray(values.data(), values.size()).value_or("[]")), key);
}

void editParam(Show& show, const Fields& f) {
    const size_t event = f.index("event", show.events.size(), "event");
    std::string name = f.string("param");
    std::optional<int> element;
    if (const size_t bracket = name.find('['); bracket != std::string::npos) {
        if (name.back() != ']' || bracket + 2 >= name.size() ||
            name.find_first_not_of("0123456789", bracket + 1) != name.size() - 1 || name.size() - bracket > 6)
            f.refuse("param is \"name\" or \"name[i]\"");
        element = std::stoi(name.substr(bracket + 1));
        name.erase(bracket);
    }
    const Demo::TimelineEvent& e = show.script.events[event];
    const std::vector<Demo::TextParam> params = show.paramsOf(e.effectIndex);
    const Demo::TextParam* p = nullptr;
    for (const Demo::TextParam& candidate : params)
        if (candidate.name == name) p = &candidate;
    if (!p) f.refuse("event " + std::to_string(event) + "'s effect has no parameter \"" + name + "\"");
    if (element && *element >= p->count)
        f.refuse("\"" + name + "\" has " + std::to_string(p->count) + " elements");
    const std::vector<float> old(e.params + p->first, e.params + p->first + p->count);
    std::vector<float> values = old;
    const json& value = f.raw("value");
    if (!element && p->count == 1 && value.is_array() && value.size() == 1 && value[0].is_number()) {
        values[0] = f.toFloat(value[0].get<double>(), name);
    } else if (element || p->count == 1) {
        values[static_cast<size_t>(element.value_or(0))] = f.single("value");
    } else {
        if (!value.is_array() || value.size() != static_cast<size_t>(p->count))
            f.refuse("value of \"" + name + "\" is an array of " + std::to_string(p->count) + " numbers");
        for (size_t i = 0; i < values.size(); ++i) {
            if (!value[i].is_number()) f.refuse("value of \"" + name + "\" is an array of numbers");
            values[i] = f.toFloat(value[i].get<double>(), name);
        }
    }
    setNumbers(show, *show.events[event], p->name, old, values, p->count == 1);
}

void setEventPlace(Show& show, const Fields& f, size_t event, std::optional<float> start, std::optional<float> duration,
                   std::optional<int64_t> layer) {
    const Demo::TimelineEvent& e = show.script.events[event];
    const toml::table& t = *show.events[event];
    if (start && *start != e.start) {
        if (*start < 0) f.refuse("event " + std::to_string(event) + " would start before 0");
        show.add(show.doc.setKey(t, "start", number(*start)), "start");
    }
    if (duration && *duration != e.duration) {
        if (*duration < 0) f.refuse("a duration is 0 or more");
        show.add(show.doc.setKey(t, "duration", number(*duration)), "duration");
    }
    if (layer && *layer != e.layer) {
        if (*layer < 0 || *layer >= Demo::layerCount)
            f.refuse("layers are 0 to " + std::to_string(Demo::layerCount - 1));
        show.add(show.doc.setKey(t, "layer", tomlInteger(*layer)), "layer");
    }
}

void editEvent(Show& show, const Fields& f) {
    const size_t event = f.index("event", show.events.size(), "event");
    if (!f.has("start") && !f.has("duration") && !f.has("layer")) f.refuse("give start, duration or layer");
    setEventPlace(show, f, event, f.has("start") ? std::optional<float>(f.single("start")) : std::nullopt,
                  f.has("duration") ? std::optional<float>(f.single("duration")) : std::nullopt,
                  f.has("layer") ? std::optional<int64_t>(f.integer("layer")) : std::nullopt);
}

void moveEvents(Show& show, const Fields& f) {
    const json& list = f.raw("events");
    if (!list.is_array() || list.empty()) f.refuse("events is an array of event indexes");
    const double by = f.number("by");
    const int64_t layers = f.has("layers") ? f.integer("layers") : 0;
    std::set<size_t> seen;
    for (const json& item : list) {
        if (!item.is_number_integer() || item.get<int64_t>() < 0 ||
            static_cast<uint64_t>(item.get<int64_t>()) >= show.events.size())
            f.refuse("events holds an index that names no event");
        const size_t event = item.get<size_t>();
        if (!seen.insert(event).second) continue;
        const Demo::TimelineEvent& e = show.script.events[event];
        setEventPlace(show, f, event, f.toFloat(static_cast<double>(e.start) + by, "start"), std::nullopt,
                      e.layer + layers);
    }
}

// The effect named by index or by name.
size_t effectOf(const Show& show, const Fields& f) {
    const json& effect = f.raw("effect");
    if (effect.is_string()) {
        for (size_t i = 0; i < show.effects.size(); ++i)
            if ((*show.effects[i])["name"].value<std::string>() == effect.get<std::string>()) return i;
        f.refuse("no effect is named \"" + effect.get<std::string>() + "\"");
    }
    return f.index("effect", show.effects.size(), "effect");
}

void addEvent(Show& show, const Fields& f) {
    const size_t effect = effectOf(show, f);
    const float start = f.single("start"), duration = f.single("duration");
    const int64_t layer = f.integer("layer");
    if (start < 0 || duration < 0) f.refuse("start and duration are 0 or more");
    if (layer < 0 || layer >= Demo::layerCount) f.refuse("layers are 0 to " + std::to_string(Demo::layerCount - 1));
    const std::string& nl = show.doc.newline();
    const std::string table = "[[event]]" + nl + "effect = " +
                              tomlString((*show.effects[effect])["name"].value<std::string>().value_or("")) + nl +
                              "start = " + number(start) + nl + "duration = " + number(duration) + nl +
                              "layer = " + tomlInteger(layer) + nl;
    std::optional<size_t> after;
    for (size_t i = 0; i < show.script.events.size(); ++i)
        if (show.script.events[i].layer == layer) after = i;
    if (after) {
        show.renumber(*after + 1, +1);
        show.splices.push_back(show.doc.insertAfter(show.groupEnd(*after), table));
    } else {
        show.splices.push_back(show.doc.insertAfter(nullptr, table));
    }
}

void duplicateEvent(Show& show, const Fields& f) {
    const size_t event = f.index("event", show.events.size(), "event");
    const toml::table& t = *show.events[event];
    std::vector<Splice> inside;
    const std::string name = show.eventName(event);
    const std::string copyName = name.empty() ? std::string() : show.freeEventName(name);
    if (!name.empty()) inside.push_back(*show.doc.replace(*t.get("name"), tomlString(copyName)));
    if (f.has("start")) {
        const float start = f.single("start");
        if (start < 0) f.refuse("start is 0 or more");
        if (auto s = show.doc.setKey(t, "start", number(start))) inside.push_back(*s);
    }
    std::optional<std::string> text = show.doc.tableText(t, inside);
    if (!text) f.refuse("cannot copy event " + std::to_string(event));
    // Its animators, each naming the copy the way it names the original.
    for (size_t a : show.animatorsOf(event)) {
        const toml::node* ref = show.animators[a]->get("event");
        const std::string value = ref && ref->is_string() ? tomlString(copyName) : tomlInteger(int64_t(event) + 1);
        const std::optional<std::string> animator = show.doc.tableText(*show.animators[a], {*show.doc.replace(*ref, value)});
        if (!animator) f.refuse("cannot copy animator " + std::to_string(a));
        *text += show.doc.newline() + *animator;
    }
    show.renumber(event + 1, +1);
    show.splices.push_back(show.doc.insertAfter(show.groupEnd(event), *text));
}

void deleteEvent(Show& show, const Fields& f) {
    const size_t event = f.index("event", show.events.size(), "event");
    const std::vector<size_t> own = show.animatorsOf(event);
    show.add(show.doc.removeTable(*show.events[event]));
    for (size_t a : own) show.add(show.doc.removeTable(*show.animators[a]));
    show.renumber(event, -1, std::set<size_t>(own.begin(), own.end()));
}

// Whether a text line's value (after its key's "=") names a place outside the show's folder:
// an absolute path, a home folder or a ".." step. The page edits the user's TOML, but a file it
// names is read by this process, so what arrives over the network stays inside the show.
bool leavesTheShow(const std::string& line) {
    const size_t equals = line.find('=');
    std::string value = equals == std::string::npos ? line : line.substr(equals + 1);
    for (const char* prefix : {"cube:buffer:", "cube:", "buffer:"})
        if (value.rfind(prefix, 0) == 0) value = value.substr(std::strlen(prefix));
    if (value.empty()) return false;
    if (value[0] == '/' || value[0] == '\\' || value[0] == '~') return true;
    size_t at = 0;
    while (at <= value.size()) {
        size_t end = value.find_first_of("/\\", at);
        if (end == std::string::npos) end = value.size();
        if (value.compare(at, end - at, "..") == 0 && end - at == 2) return true;
        at = end + 1;
    }
    return false;
}

void editText(Show& show, const Fields& f) {
    const size_t effect = f.index("effect", show.effects.size(), "effect");
    const toml::table& t = *show.effects[effect];
    if (t.get("text_hex")) f.refuse("effect " + std::to_string(effect) + "'s text is written as text_hex; edit it by hand");
    const json& lines = f.raw("text");
    if (!lines.is_array()) f.refuse("text is an array of lines");
    std::vector<std::string> values;
    for (const json& line : lines) {
        if (!line.is_string()) f.refuse("text is an array of strings");
        const std::string s = line.get<std::string>();
        if (s.find_first_of("\r\n") != std::string::npos) f.refuse("a line of text holds no line break");
        values.push_back(s);
    }
    const toml::array* old = t.get("text") ? t.get("text")->as_array() : nullptr;
    // Lines the file holds already stay as they are; a new or changed one names files inside
    // the show's folder only.
    for (const std::string& value : values) {
        bool kept = false;
        if (old)
            for (const toml::node& line : *old) kept = kept || line.value<std::string>() == value;
        if (!kept && leavesTheShow(value))
            f.refuse("\"" + value + "\" names a file outside the show's folder; the studio names files inside it only");
    }
    if (old && old->size() == values.size()) {
        for (size_t i = 0; i < values.size(); ++i)
            if (old->get(i)->value<std::string>() != values[i])
                show.add(show.doc.replace(*old->get(i), tomlString(values[i])), "text");
        return;
    }
    std::string array = "[";
    for (size_t i = 0; i < values.size(); ++i) array += (i ? ", " : "") + tomlString(values[i]);
    show.add(show.doc.setKey(t, "text", array + "]"), "text");
}

void editCurve(Show& show, const Fields& f) {
    const size_t animator = f.index("animator", show.animators.size(), "animator");
    const toml::table* curve = (*show.animators[animator])["curve"].as_table();
    if (!curve) f.refuse("animator " + std::to_string(animator) + " has no curve table (add [animator.curve] with its mode)");
    const json& keys = f.raw("keys");
    if (!keys.is_array() || keys.size() > static_cast<size_t>(Demo::animatorKeyCount))
        f.refuse("keys is an array of at most " + std::to_string(Demo::animatorKeyCount) + " [time, value] pairs");
    std::vector<std::pair<float, float>> pairs;
    for (const json& key : keys) {
        if (!key.is_array() || key.size() != 2 || !key[0].is_number() || !key[1].is_number())
            f.refuse("each key is [time, value]");
        pairs.emplace_back(f.toFloat(key[0].get<double>(), "keys"), f.toFloat(key[1].get<double>(), "keys"));
    }
    const toml::array* old = curve->get("keys") ? curve->get("keys")->as_array() : nullptr;
    auto pairText = [](const std::pair<float, float>& p) { return "[" + number(p.first) + ", " + number(p.second) + "]"; };
    if (old && old->size() == pairs.size()) {
        for (size_t i = 0; i < pairs.size(); ++i) {
            const toml::array* was = old->get(i)->as_array();
            if (!was || was->size() != 2) {
                show.add(show.doc.replace(*old->get(i), pairText(pairs[i])), "keys");
                continue;
            }
            const float values[2] = {pairs[i].first, pairs[i].second};
            for (size_t k = 0; k < 2; ++k)
                if (!was->get(k)->is_number() ||
                    static_cast<float>(was->get(k)->value<double>().value_or(NAN)) != values[k])
                    show.add(show.doc.replace(*was->get(k), number(values[k])), "keys");
        }
        return;
    }
    std::string text = "[";
    const bool multiLine = old && old->source().begin.line != old->source().end.line && !old->empty();
    if (multiLine) {
        // One key a line, indented as the first key was, the bracket where it closed.
        const auto first = show.doc.range(*old->get(0));
        const auto whole = show.doc.range(*old);
        const std::string& src = show.doc.text();
        auto indentAt = [&](size_t byte) {
            size_t lineStart = src.rfind('\n', byte == 0 ? 0 : byte - 1);
            lineStart = lineStart == std::string::npos ? 0 : lineStart + 1;
            size_t end = lineStart;
            while (end < src.size() && (src[end] == ' ' || src[end] == '\t')) ++end;
            return src.substr(lineStart, end - lineStart);
        };
        const std::string indent = first ? indentAt(first->first) : "  ";
        const std::string closing = whole ? indentAt(whole->second - 1) : "";
        for (const auto& p : pairs) text += show.doc.newline() + indent + pairText(p) + ",";
        text += show.doc.newline() + closing + "]";
    } else {
        for (size_t i = 0; i < pairs.size(); ++i) text += (i ? ", " : "") + pairText(pairs[i]);
        text += "]";
    }
    show.add(show.doc.setKey(*curve, "keys", text), "keys");
}

void addMarker(Show& show, const Fields& f) {
    const std::string name = f.string("name");
    const float time = f.single("time");
    const std::string& nl = show.doc.newline();
    show.splices.push_back(show.doc.insertAfter(show.markers.empty() ? nullptr : show.markers.back(),
                                                "[[marker]]" + nl + "name = " + tomlString(name) + nl +
                                                    "time = " + number(time) + nl));
}

void editMarker(Show& show, const Fields& f) {
    const size_t marker = f.index("marker", show.markers.size(), "marker");
    const toml::table& t = *show.markers[marker];
    if (!f.has("name") && !f.has("time")) f.refuse("give name or time");
    if (f.has("name") && t["name"].value<std::string>() != f.string("name"))
        show.add(show.doc.setKey(t, "name", tomlString(f.string("name"))), "name");
    if (f.has("time")) {
        const float time = f.single("time");
        const toml::node* old = t.get("time");
        if (!old || !old->is_number() || static_cast<float>(old->value<double>().value_or(NAN)) != time)
            show.add(show.doc.setKey(t, "time", number(time)), "time");
    }
}

void deleteMarker(Show& show, const Fields& f) {
    show.add(show.doc.removeTable(*show.markers[f.index("marker", show.markers.size(), "marker")]));
}

}  // namespace

bool isEditCommand(const std::string& cmd) {
    for (const char* name : editCommands)
        if (cmd == name) return true;
    return false;
}

bool editShowText(const std::string& text, const std::string& fileName, const json& command, std::string& newText,
                  std::string& error, Demo::DemoScript* compiledOut) {
    const Fields f(command);
    const std::string cmd = command.value("cmd", std::string());
    try {
        Show show(text, fileName, f);
        if (cmd == "edit-param") editParam(show, f);
        else if (cmd == "edit-event") editEvent(show, f);
        else if (cmd == "move-events") moveEvents(show, f);
        else if (cmd == "add-event") addEvent(show, f);
        else if (cmd == "duplicate-event") duplicateEvent(show, f);
        else if (cmd == "delete-event") deleteEvent(show, f);
        else if (cmd == "edit-text") editText(show, f);
        else if (cmd == "edit-curve") editCurve(show, f);
        else if (cmd == "add-marker") addMarker(show, f);
        else if (cmd == "edit-marker") editMarker(show, f);
        else if (cmd == "delete-marker") deleteMarker(show, f);
        else f.refuse("not an edit");
        std::string spliceError;
        if (!applySplices(text, show.splices, newText, spliceError)) f.refuse(spliceError);
        Demo::DemoScript compiled;
        std::string compileError;
        if (!scriptFromToml(newText, fileName, compiled, compileError)) throw Refused(compileError);
        if (compiledOut) *compiledOut = std::move(compiled);
    } catch (const Refused& refused) {
        error = refused.what();
        return false;
    }
    return true;
}

ShowEditor::ShowEditor(std::string path, std::string fileName) : path_(std::move(path)), fileName_(std::move(fileName)) {}

json ShowEditor::stale() const {
    return {{"ok", false},
            {"stale", true},
            {"error", fileName_ + " changed on disk since the page read it; the page now shows the new text"}};
}

namespace {

bool readFile(const std::string& path, std::string& text, std::string& error) {
    std::vector<uint8_t> bytes;
    if (Demo::readFileBytes(path.c_str(), bytes, maxTomlBytes) != Demo::FileRead::Ok) {
        error = path + ": cannot read";
        return false;
    }
    text.assign(bytes.begin(), bytes.end());
    return true;
}

}  // namespace

json ShowEditor::write(const std::string& text, const std::string& replaced) {
    AtomicOutput out(path_);
    if (!out.ok() || !out.write(text.data(), text.size())) return {{"ok", false}, {"error", out.error()}};
    // A save from an editor since the file was read is not overwritten: looked for once more
    // just before the new bytes take the file's place.
    std::string now, error;
    if (!readFile(path_, now, error) || now != replaced) return stale();
    if (!out.commit()) return {{"ok", false}, {"error", out.error()}};
    wrote_ = true;
    return {{"ok", true}, {"hash", sourceHash(text)}};
}


json ShowEditor::run(const json& command) {
    wrote_ = false;
    writtenText_.clear();
    writtenScript_.reset();
    const std::string cmd = command.value("cmd", std::string());
    if (cmd == "undo" || cmd == "redo") return undoOrRedo(command, cmd == "undo");
    if (!command.contains("hash") || !command["hash"].is_string())
        return {{"ok", false}, {"error", cmd + ": hash (a string, the show's source_hash) is missing"}};
    std::string text, error;
    if (!readFile(path_, text, error)) return {{"ok", false}, {"error", error}};
    if (sourceHash(text) != command["hash"].get<std::string>()) {
        json reply = stale();
        // The session plays on the last text that compiled: say why the page stays with it.
        Demo::DemoScript ignored;
        if (!scriptFromToml(text, fileName_, ignored, error))
            reply["error"] = fileName_ + " changed on disk since the page read it and does not compile: " + error;
        return reply;
    }
    std::string next;
    Demo::DemoScript script;
    if (!editShowText(text, fileName_, command, next, error, &script)) return {{"ok", false}, {"error", error}};
    if (next == text) return {{"ok", true}, {"hash", sourceHash(text)}};
    json reply = write(next, text);
    if (!wrote_) return reply;
    writtenText_ = next;
    writtenScript_ = std::move(script);
    const std::string gesture = command.contains("gesture") && command["gesture"].is_string()
                                    ? command["gesture"].get<std::string>()
                                    : std::string();
    if (!gesture.empty() && gesture == lastGesture_ && !undo_.empty() && undo_.back().track.empty() &&
        undo_.back().after == text) {
        undo_.back().after = next;
        redo_.clear();
    } else {
        pushStep({std::string(), text, next, gesture});
    }
    lastGesture_ = gesture;
    reply["undo"] = undo_.size();
    reply["redo"] = redo_.size();
    return reply;
}

void ShowEditor::pushStep(Step step) {
    undo_.push_back(std::move(step));
    // Bounds on what the history holds (a step holds the file twice): the oldest steps go first.
    constexpr size_t maxSteps = 200;
    constexpr size_t maxBytes = size_t(256) << 20;
    auto held = [&] {
        size_t bytes = 0;
        for (const Step& s : undo_) bytes += (s.before ? s.before->size() : 0) + (s.after ? s.after->size() : 0);
        return bytes;
    };
    while (undo_.size() > 1 && (undo_.size() > maxSteps || held() > maxBytes)) undo_.erase(undo_.begin());
    redo_.clear();
}

bool ShowEditor::readTrackFile(const std::string& track, std::optional<std::string>& bytes, std::string& error) const {
    bytes.reset();
    if (!trackFiles_.pathOf) {
        error = "the sync tracks' files are not part of this history";
        return false;
    }
    const std::string path = trackFiles_.pathOf(track);
    std::vector<uint8_t> read;
    // A track file holds at most a count and maxTrackKeys keys.
    const size_t maxTrackFileBytes = 4 + Demo::trackKeyBytes * size_t(Demo::maxTrackKeys);
    switch (Demo::readFileBytesUnobserved(path.c_str(), read, maxTrackFileBytes)) {
    case Demo::FileRead::Ok: bytes = std::string(read.begin(), read.end()); return true;
    case Demo::FileRead::CannotOpen:
        if (errno == ENOENT) return true;
        break;
    default: break;
    }
    error = path + ": cannot read";
    return false;
}

void ShowEditor::recordTrackEdit(const std::string& track, std::optional<std::string> before,
                                 std::optional<std::string> after) {
    if (before == after) return;
    pushStep({track, std::move(before), std::move(after), std::string()});
    lastGesture_.clear();
}

// A track's step undone or redone: refused when its file is not what the step left (a save
// from elsewhere since), else its file gets the other bytes and the show plays them.
json ShowEditor::undoOrRedoTrack(bool undo) {
    std::vector<Step>& from = undo ? undo_ : redo_;
    std::vector<Step>& to = undo ? redo_ : undo_;
    const Step& step = from.back();
    std::optional<std::string> now;
    std::string error;
    if (!readTrackFile(step.track, now, error)) return {{"ok", false}, {"error", error}};
    if (now != (undo ? step.after : step.before)) {
        return {{"ok", false},
                {"stale", true},
                {"error", "the file of the sync track \"" + step.track + "\" (" + trackFiles_.pathOf(step.track) +
                              ") changed on disk since the studio's edit: nothing was " + (undo ? "undone" : "redone")}};
    }
    if (!trackFiles_.restore(step.track, undo ? step.before : step.after, error))
        return {{"ok", false}, {"error", std::string(undo ? "undo" : "redo") + ": " + error}};
    json reply = {{"ok", true}, {"track", step.track}};
    to.push_back(step);
    from.pop_back();
    lastGesture_.clear();
    reply["undo"] = undo_.size();
    reply["redo"] = redo_.size();
    return reply;
}

json ShowEditor::undoOrRedo(const json& command, bool undo) {
    std::vector<Step>& from = undo ? undo_ : redo_;
    std::vector<Step>& to = undo ? redo_ : undo_;
    const char* name = undo ? "undo" : "redo";
    if (from.empty()) return {{"ok", false}, {"error", std::string(name) + ": nothing to " + name}};
    if (!from.back().track.empty()) return undoOrRedoTrack(undo);
    std::string text, error;
    if (!readFile(path_, text, error)) return {{"ok", false}, {"error", error}};
    const Step& step = from.back();
    const std::string& expected = undo ? *step.after : *step.before;
    if (text != expected) return stale();
    if (command.contains("hash") && command["hash"].is_string() && command["hash"].get<std::string>() != sourceHash(text))
        return stale();
    json reply = write(undo ? *step.before : *step.after, text);
    if (!wrote_) return reply;
    to.push_back(step);
    from.pop_back();
    lastGesture_.clear();
    reply["undo"] = undo_.size();
    reply["redo"] = redo_.size();
    return reply;
}

}  // namespace lamina::studio
