#include "live/script_names.h"

#include <toml++/toml.h>

#include <cstdint>

namespace lamina {

ScriptNames readScriptNames(const std::string& tomlText) {
    ScriptNames names;
    toml::table root;
    try {
        root = toml::parse(tomlText);
    } catch (const toml::parse_error&) {
        return names;
    }
    if (auto tempo = root["tempo"].value<double>()) names.tempo = *tempo > 0.0 ? *tempo : 0.0;
    if (const toml::array* effects = root["effect"].as_array()) {
        for (size_t i = 0; i < effects->size(); ++i) {
            const toml::table* t = effects->get(i)->as_table();
            auto name = t ? (*t)["name"].value<std::string>() : std::nullopt;
            names.effects.push_back(name ? *name : "#" + std::to_string(i));
        }
    }
    if (const toml::array* events = root["event"].as_array()) {
        for (size_t i = 0; i < events->size(); ++i) {
            const toml::table* t = events->get(i)->as_table();
            std::string name = "#" + std::to_string(i);
            if (t) {
                if (auto own = (*t)["name"].value<std::string>()) {
                    name = *own;
                } else if (auto effect = (*t)["effect"].value<std::string>()) {
                    name = *effect;
                } else if (auto index = (*t)["effect"].value<int64_t>()) {
                    if (*index >= 0 && static_cast<size_t>(*index) < names.effects.size())
                        name = names.effects[static_cast<size_t>(*index)];
                }
            }
            names.events.push_back(name);
        }
    }
    if (const toml::array* markers = root["marker"].as_array()) {
        for (const toml::node& node : *markers) {
            const toml::table* t = node.as_table();
            if (!t) continue;
            ScriptMarker marker;
            if (auto name = (*t)["name"].value<std::string>()) marker.name = *name;
            if (auto time = (*t)["time"].value<double>()) marker.time = static_cast<float>(*time);
            names.markers.push_back(std::move(marker));
        }
    }
    return names;
}

std::string sourceHash(const std::string& bytes) {
    uint64_t hash = 0xcbf29ce484222325ull;
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ull;
    }
    static const char digits[] = "0123456789abcdef";
    std::string text(16, '0');
    for (int i = 15; i >= 0; --i, hash >>= 4) text[static_cast<size_t>(i)] = digits[hash & 15];
    return text;
}

}  // namespace lamina
