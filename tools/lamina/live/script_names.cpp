#include "live/script_names.h"

#include <toml++/toml.h>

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
    return names;
}

}  // namespace lamina
