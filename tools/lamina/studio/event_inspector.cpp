#include "studio/event_inspector.h"

#include "player/effect_types.h"
#include "script/effect_factory.h"
#include "script/effect_param_names.h"
#include "script/script_toml.h"
#include "studio/studio_show.h"

#include <toml++/toml.h>

#include <cmath>
#include <cstring>

namespace lamina::studio {
namespace {

// The ranges of the parameter names the effect types use (`lamina script types`).
const struct {
    const char* name;
    ParamRange range;
} namedRanges[] = {
    {"colour", {"colour", 0, 1, 0.01}},      {"ambient", {"colour", 0, 1, 0.01}},
    {"diffuse", {"colour", 0, 1, 0.01}},     {"specular", {"colour", 0, 1, 0.01}},
    {"emission", {"colour", 0, 1, 0.01}},    {"alpha", {"number", 0, 1, 0.01}},
    {"depth", {"number", 0, 1, 0.01}},       {"stencil", {"count", 0, 255, 1}},
    {"light", {"count", 0, 7, 1}},           {"viewport", {"number", 0, 800, 1}},
    {"fov", {"angle", 1, 179, 0.5}},         {"aspect", {"number", 0, 4, 0.01}},
    {"near", {"number", 0.01, 10, 0.01}},    {"far", {"number", 1, 1000, 1}},
    {"position", {"position", -20, 20, 0.01}}, {"eye", {"position", -20, 20, 0.01}},
    {"centre", {"position", -20, 20, 0.01}}, {"translate", {"position", -20, 20, 0.01}},
    {"up", {"number", -1, 1, 0.01}},         {"attenuation", {"number", 0, 2, 0.01}},
    {"shininess", {"number", 0, 128, 1}},    {"x", {"position", -2, 2, 0.01}},
    {"y", {"position", -2, 2, 0.01}},        {"width", {"scale", 0, 4, 0.01}},
    {"height", {"scale", 0, 4, 0.01}},       {"length", {"time", 0, 20, 0.05}},
    {"exponent", {"number", 0, 16, 0.05}},   {"rotation", {"angle", -360, 360, 1}},
    {"angle-x", {"angle", -360, 360, 1}},    {"scale", {"scale", 0, 10, 0.01}},
    {"factor", {"number", 0, 2, 0.01}},      {"offset", {"time", 0, 300, 0.01}},
};

// Lines without their CR LF (or LF) ends, as the TOML writes them.
nlohmann::json textLines(const std::string& text) {
    nlohmann::json lines = nlohmann::json::array();
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        at = end + 1;
    }
    return lines;
}

}  // namespace

ParamRange paramRange(const std::string& name, const float* values, int count) {
    for (const auto& named : namedRanges)
        if (name == named.name) return named.range;
    // A shader's uniform: a colour by its name, else a number whose range holds its values.
    std::string lower;
    for (const char c : name) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if ((count == 3 || count == 4) && (lower.find("colour") != std::string::npos || lower.find("color") != std::string::npos ||
                                        lower.find("tint") != std::string::npos))
        return {"colour", 0, 1, 0.01};
    double largest = 0.0;
    bool unit = true;
    for (int i = 0; i < count; ++i) {
        const double v = std::isfinite(values[i]) ? values[i] : 0.0;
        largest = std::max(largest, std::fabs(v));
        unit = unit && v >= 0.0 && v <= 1.0;
    }
    if (unit) return {"number", 0, 1, 0.01};
    // -M to M, M the power of ten at or above twice the largest value.
    const double m = std::pow(10.0, std::ceil(std::log10(largest * 2.0)));
    return {"number", -m, m, m / 100.0};
}

// The keys the type's text may hold, from the engine's own table (the compiler checks texts
// against the same list).
nlohmann::json textKeys(const Demo::EffectType* type) {
    nlohmann::json keys = nlohmann::json::array();
    if (!type) return keys;
    for (const Demo::EffectTextKey& key : type->textKeys)
        keys.push_back({{"key", key.name},
                        {"file", key.file},
                        {"required", key.required},
                        {"repeats", key.repeats},
                        {"about", key.about}});
    return keys;
}

std::optional<nlohmann::json> eventJson(const Demo::DemoScript& script, const ScriptNames& names, size_t index,
                                        const std::string& sourceHash, const std::string* tomlText) {
    if (index >= script.events.size()) return std::nullopt;
    Demo::registerAllEffectTypes();
    const Demo::TimelineEvent& e = script.events[index];
    const bool hasEffect = e.effectIndex >= 0 && static_cast<size_t>(e.effectIndex) < script.effects.size();
    const Demo::EffectEntry* effect = hasEffect ? &script.effects[static_cast<size_t>(e.effectIndex)] : nullptr;
    const Demo::EffectType* type = effect ? Demo::findEffectType(effect->typeId) : nullptr;

    std::vector<bool> driven(Demo::eventParamCount, false);
    for (const Demo::ParamAnimator& a : script.animators)
        if (a.eventIndex == static_cast<int32_t>(index) && a.paramIndex >= 0 && a.paramIndex < Demo::eventParamCount)
            driven[static_cast<size_t>(a.paramIndex)] = true;

    const std::vector<Demo::TextParam> params = effect ? effectParamNames(type, &effect->text).params
                                                       : std::vector<Demo::TextParam>();
    nlohmann::json paramList = nlohmann::json::array();
    for (const Demo::TextParam& p : params) {
        if (p.first < 0 || p.count < 1 || p.first + p.count > Demo::eventParamCount) continue;
        const ParamRange range = paramRange(p.name, e.params + p.first, p.count);
        nlohmann::json values = nlohmann::json::array(), animated = nlohmann::json::array();
        for (int i = 0; i < p.count; ++i) {
            values.push_back(floatJson(e.params[p.first + i]));
            animated.push_back(static_cast<bool>(driven[static_cast<size_t>(p.first + i)]));
        }
        paramList.push_back({{"name", p.name},
                             {"kind", range.kind},
                             {"size", p.count},
                             {"value", std::move(values)},
                             {"min", range.min},
                             {"max", range.max},
                             {"step", range.step},
                             {"animated", std::move(animated)}});
    }

    nlohmann::json animators = nlohmann::json::array();
    for (size_t i = 0; i < script.animators.size(); ++i) {
        const Demo::ParamAnimator& a = script.animators[i];
        if (a.eventIndex != static_cast<int32_t>(index)) continue;
        std::string param = "params[" + std::to_string(a.paramIndex) + "]", paramName;
        int element = 0;
        for (const Demo::TextParam& p : params)
            if (a.paramIndex >= p.first && a.paramIndex < p.first + p.count) {
                element = a.paramIndex - p.first;
                paramName = p.name;
                param = p.count == 1 ? p.name : p.name + "[" + std::to_string(element) + "]";
            }
        animators.push_back({{"index", i},
                             {"param", param},
                             {"element", element},
                             {"param_name", paramName.empty() ? nlohmann::json(nullptr) : nlohmann::json(paramName)},
                             {"has_curve", a.curveMode != 0}});
    }

    nlohmann::json effectJson = nullptr;
    if (effect) {
        const size_t ei = static_cast<size_t>(e.effectIndex);
        nlohmann::json lines = textLines(effect->text);
        if (tomlText) {
            const char* unsafe = nullptr;
            if (!unsafeNonAsciiLine(*tomlText, unsafe)) {
                try {
                    const toml::table root = toml::parse(*tomlText);
                    const toml::array* effects = root["effect"].as_array();
                    const toml::table* t = effects && ei < effects->size() ? effects->get(ei)->as_table() : nullptr;
                    if (const toml::array* written = t ? (*t)["text"].as_array() : nullptr) {
                        nlohmann::json own = nlohmann::json::array();
                        for (const toml::node& line : *written)
                            if (auto s = line.value<std::string>()) own.push_back(*s);
                        if (own.size() == written->size()) lines = std::move(own);
                    }
                } catch (const toml::parse_error&) {
                }
            }
        }
        effectJson = {{"index", ei},
                      {"name", ei < names.effects.size() ? names.effects[ei] : "#" + std::to_string(ei)},
                      {"type_name", type && type->name ? nlohmann::json(type->name) : nlohmann::json(nullptr)},
                      {"text", std::move(lines)},
                      {"text_keys", textKeys(type)}};
    }
    std::string name = index < names.events.size() ? names.events[index] : std::string();
    return nlohmann::json{{"index", index},
                          {"name", name},
                          {"start", floatJson(e.start)},
                          {"duration", floatJson(e.duration)},
                          {"layer", e.layer},
                          {"source_hash", sourceHash},
                          {"effect", std::move(effectJson)},
                          {"params", std::move(paramList)},
                          {"animators", std::move(animators)}};
}

}  // namespace lamina::studio
