// Writing a demo script as TOML, with full control of float text so every value round-trips.
#include "script/script_toml.h"

#include "player/effect_types.h"
#include "script/effect_factory.h"
#include "script/effect_param_names.h"
#include "script/timeline.h"
#include "script/sync_track_channels.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace lamina {
namespace {

uint32_t bitsOf(float f) {
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

bool isPlusZero(float f) { return bitsOf(f) == 0; }

// Shortest decimal text that reads back to the same float, or the bits when none does (NaN).
std::string floatText(float f) {
    char buf[64];
    if (!std::isnan(f)) {
        auto result = std::to_chars(buf, buf + sizeof buf, f);
        std::string s(buf, result.ptr);
        if (s == "inf" || s == "-inf") return s;
        if (s.find_first_of(".e") == std::string::npos) s += ".0";
        float back = static_cast<float>(std::strtod(s.c_str(), nullptr));
        if (bitsOf(back) == bitsOf(f)) return s;
    }
    std::snprintf(buf, sizeof buf, "\"0x%08X\"", bitsOf(f));
    return buf;
}

std::string floatArray(const float* v, int count) {
    std::string s = "[";
    for (int i = 0; i < count; ++i) s += (i ? ", " : "") + floatText(v[i]);
    return s + "]";
}

// Strict UTF-8 (no overlong forms, surrogates or code points past U+10FFFF), as TOML requires.
bool validUtf8(const std::string& s) {
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        int extra;
        uint32_t cp;
        if (c < 0x80) { ++i; continue; }
        if (c >= 0xC2 && c <= 0xDF) extra = 1, cp = c & 0x1F;
        else if (c >= 0xE0 && c <= 0xEF) extra = 2, cp = c & 0x0F;
        else if (c >= 0xF0 && c <= 0xF4) extra = 3, cp = c & 0x07;
        else return false;
        if (i + extra >= s.size()) return false;
        for (int k = 1; k <= extra; ++k) {
            unsigned char d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

// A TOML basic string; control characters, quotes and backslashes escaped.
std::string tomlQuoted(const std::string& s) {
    std::string out = "\"";
    for (char ch : s) {
        unsigned char c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20 || c == 0x7F) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04X", c);
                out += buf;
            } else {
                out += ch;
            }
        }
    }
    return out + "\"";
}

// The parameter text: as lines when it is a run of CR LF lines, else as one exact string, else
// (bytes that are not UTF-8 or hold a zero) in hex.
std::string textEntry(const std::string& text) {
    if (text.find('\0') != std::string::npos || !validUtf8(text)) {
        std::string hex;
        char buf[4];
        for (char c : text) {
            std::snprintf(buf, sizeof buf, "%02x", static_cast<unsigned char>(c));
            hex += buf;
        }
        return "text_hex = \"" + hex + "\"\n";
    }
    std::vector<std::string> lines;
    size_t pos = 0;
    bool asLines = true;
    while (pos < text.size()) {
        size_t end = text.find("\r\n", pos);
        if (end == std::string::npos) { asLines = false; break; }
        std::string line = text.substr(pos, end - pos);
        if (line.find_first_of("\r\n") != std::string::npos) { asLines = false; break; }
        lines.push_back(line);
        pos = end + 2;
    }
    if (!asLines) return "text = " + tomlQuoted(text) + "\n";
    if (lines.empty()) return "text = []\n";
    if (lines.size() == 1) return "text = [" + tomlQuoted(lines[0]) + "]\n";
    std::string s = "text = [\n";
    for (const std::string& line : lines) s += "  " + tomlQuoted(line) + ",\n";
    return s + "]\n";
}

// The type's name when that name compiles back to id, else null: of the ids registered as
// "nothing", only id 0 is written by name, the others by number.
const char* typeName(int32_t id) {
    const Demo::EffectType* type = Demo::findEffectType(id);
    if (!type || Demo::findEffectTypeByName(type->name) != type) return nullptr;
    return type->name;
}

std::string effectName(const Demo::DemoScript& script, size_t index) {
    const char* type = typeName(script.effects[index].typeId);
    return std::string(type ? type : "effect") + "-" + std::to_string(index);
}

using NamedParams = std::vector<Demo::TextParam>;

// The named parameters of the event's effect; null when the event has no effect.
const NamedParams* eventParams(const std::vector<NamedParams>& effectParams, const Demo::TimelineEvent& e) {
    if (e.effectIndex < 0 || static_cast<size_t>(e.effectIndex) >= effectParams.size()) return nullptr;
    return &effectParams[static_cast<size_t>(e.effectIndex)];
}

// A parameter of count 1 is written as one float, a longer one as an array.
void writeEventParams(std::ostringstream& out, const NamedParams* named, const float* p) {
    bool covered[Demo::eventParamCount] = {};
    if (named)
        for (const Demo::TextParam& n : *named)
            for (int i = 0; i < n.count; ++i) covered[n.first + i] = true;
    bool needRaw = false;
    for (int i = 0; i < Demo::eventParamCount; ++i) needRaw = needRaw || (!covered[i] && !isPlusZero(p[i]));
    if (needRaw) {
        int last = Demo::eventParamCount;
        while (last > 0 && isPlusZero(p[last - 1])) --last;
        out << "params = " << floatArray(p, last) << "\n";
        return;
    }
    if (!named) return;
    for (const Demo::TextParam& n : *named)
        out << n.name << " = " << (n.count == 1 ? floatText(p[n.first]) : floatArray(p + n.first, n.count)) << "\n";
}

std::string paramRef(const NamedParams* named, int32_t index) {
    if (named)
        for (const Demo::TextParam& n : *named)
            if (index >= n.first && index < n.first + n.count)
                return n.count == 1 ? "\"" + n.name + "\""
                                    : "\"" + n.name + "[" + std::to_string(index - n.first) + "]\"";
    return std::to_string(index);
}

void writeAnimator(std::ostringstream& out, const Demo::DemoScript& script,
                   const std::vector<NamedParams>& effectParams, const Demo::ParamAnimator& a) {
    const NamedParams* named = nullptr;
    if (a.eventIndex >= 0 && static_cast<size_t>(a.eventIndex) < script.events.size())
        named = eventParams(effectParams, script.events[static_cast<size_t>(a.eventIndex)]);
    out << "\n[[animator]]\n";
    out << "event = " << a.eventIndex << "\n";
    out << "param = " << paramRef(named, a.paramIndex) << "\n";
    out << "base = " << floatText(a.baseValue) << "\n";
    out << "scale = " << floatText(a.outputScale) << "\n";
    auto mode = [](uint8_t m) { return "{ mode = " + std::to_string(m); };
    if (a.powerMode || !isPlusZero(a.powerRate) || !isPlusZero(a.powerExponent))
        out << "power = " << mode(a.powerMode) << ", rate = " << floatText(a.powerRate)
            << ", exponent = " << floatText(a.powerExponent) << " }\n";
    if (a.sineMode || !isPlusZero(a.sineFrequency) || !isPlusZero(a.sineAmplitude) ||
        !isPlusZero(a.sinePhase) || !isPlusZero(a.sineOffset))
        out << "sine = " << mode(a.sineMode) << ", frequency = " << floatText(a.sineFrequency)
            << ", amplitude = " << floatText(a.sineAmplitude) << ", phase = " << floatText(a.sinePhase)
            << ", offset = " << floatText(a.sineOffset) << " }\n";
    if (a.randomMode || !isPlusZero(a.randomMin) || !isPlusZero(a.randomMax))
        out << "random = " << mode(a.randomMode) << ", min = " << floatText(a.randomMin)
            << ", max = " << floatText(a.randomMax) << " }\n";
    if (a.syncMode || a.syncChannel || !isPlusZero(a.syncScale))
        out << "sync = " << mode(a.syncMode) << ", channel = " << a.syncChannel
            << ", scale = " << floatText(a.syncScale) << " }\n";
    if (a.spareMode || a.spareA || a.spareB || a.spareC || a.spareD || a.spareE)
        out << "spare = " << mode(a.spareMode) << ", a = " << a.spareA << ", b = " << a.spareB
            << ", c = " << a.spareC << ", d = " << a.spareD << ", e = " << a.spareE << " }\n";
    int keys = Demo::animatorKeyCount;
    while (keys > 0 && isPlusZero(a.keys[keys - 1].time) && isPlusZero(a.keys[keys - 1].value)) --keys;
    if (a.curveMode || !isPlusZero(a.curveEdge) || keys > 0) {
        out << "[animator.curve]\nmode = " << int(a.curveMode) << "\nedge = " << floatText(a.curveEdge)
            << "\nkeys = [";
        for (int k = 0; k < keys; ++k)
            out << (k ? ",\n  " : "\n  ") << "[" << floatText(a.keys[k].time) << ", "
                << floatText(a.keys[k].value) << "]";
        out << (keys ? ",\n]\n" : "]\n");
    }
}

}  // namespace

std::string scriptToToml(const Demo::DemoScript& script) {
    // Type and parameter names come from the registered effect tables.
    Demo::registerAllEffectTypes();
    std::ostringstream out;
    out << "# lamina demo script; `lamina script compile` turns it into a version-3 demo file\n";
    out << "time_offset = " << floatText(script.timeOffset) << "\n";
    SyncTrackChannels trackChannels;
    std::vector<NamedParams> effectParams;
    for (size_t i = 0; i < script.effects.size(); ++i) {
        const Demo::EffectEntry& e = script.effects[i];
        const char* type = typeName(e.typeId);
        // A sync-tracks effect goes by name only when the compiler takes its text as it is,
        // and so does an effect whose text declares parameters.
        std::string refused;
        if (e.typeId == syncTracksTypeId &&
            !trackChannels.add(Demo::parseSyncTracksText(e.text), refused))
            type = nullptr;
        const Demo::EffectType* effectType = Demo::findEffectType(e.typeId);
        EffectParamNames names = effectParamNames(effectType, type ? &e.text : nullptr);
        if (!names.problem.empty()) {
            type = nullptr;
            names = effectParamNames(effectType, nullptr);
        }
        out << "\n[[effect]]\n";
        out << "name = " << tomlQuoted(effectName(script, i)) << "\n";
        if (type) out << "type = " << tomlQuoted(type) << "\n";
        else out << "type = " << e.typeId << "\n";
        out << textEntry(e.text);
        if (type && effectType && effectType->textParams && !names.params.empty()) {
            out << "# its events' parameters:";
            for (const Demo::TextParam& p : names.params)
                out << " " << p.name << (p.count > 1 ? "[" + std::to_string(p.count) + "]" : "");
            out << "\n";
        }
        effectParams.push_back(std::move(names.params));
    }
    for (size_t i = 0; i < script.events.size(); ++i) {
        const Demo::TimelineEvent& e = script.events[i];
        out << "\n[[event]]  # " << i << "\n";
        if (e.effectIndex >= 0 && static_cast<size_t>(e.effectIndex) < script.effects.size())
            out << "effect = " << tomlQuoted(effectName(script, static_cast<size_t>(e.effectIndex))) << "\n";
        else
            out << "effect = " << e.effectIndex << "\n";
        out << "start = " << floatText(e.start) << "\n";
        out << "duration = " << floatText(e.duration) << "\n";
        if (e.layer >= 0 && e.layer < Demo::layerCount) {
            out << "layer = " << e.layer << "\n";
        } else {
            char bits[16];
            std::snprintf(bits, sizeof bits, "0x%08X", static_cast<uint32_t>(e.layer));
            out << "layer = \"" << bits << "\"  # " << e.layer << ": outside 0 to "
                << Demo::layerCount - 1 << ", never drawn\n";
        }
        writeEventParams(out, eventParams(effectParams, e), e.params);
    }
    for (const Demo::ParamAnimator& a : script.animators) writeAnimator(out, script, effectParams, a);
    return out.str();
}

}  // namespace lamina
