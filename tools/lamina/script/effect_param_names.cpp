#include "script/effect_param_names.h"

#include <algorithm>
#include <set>

namespace lamina {

std::string textKeyList(const Demo::EffectType& type) {
    std::string list;
    for (const Demo::EffectTextKey& key : type.textKeys) list += (list.empty() ? "" : ", ") + std::string(key.name);
    return list;
}

std::string textKeyProblem(const Demo::EffectType& type, const std::string& text, int& line) {
    line = 0;
    if (type.textKeys.empty()) return std::string();
    const std::string reads = std::string(type.name) + " reads " + textKeyList(type);
    std::set<std::string> seen;
    size_t at = 0;
    for (int number = 1; at < text.size(); ++number) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string content = text.substr(at, end - at);
        at = end + 1;
        if (!content.empty() && content.back() == '\r') content.pop_back();
        if (content.find_first_not_of(" \t") == std::string::npos) continue;
        line = number;
        const size_t equals = content.find('=');
        if (equals == std::string::npos)
            return "line " + std::to_string(number) + ": " + content + ": expected KEY=VALUE (" + reads + ")";
        // findParam finds a key with spaces around it as well.
        std::string key = content.substr(0, equals);
        key.erase(0, key.find_first_not_of(" \t"));
        key.erase(key.find_last_not_of(" \t") + 1);
        const Demo::EffectTextKey* known = type.textKeys.find(key);
        if (!known)
            return "line " + std::to_string(number) + ": " + content + ": unknown key \"" + key + "\" (" + reads + ")";
        if (!known->repeats && !seen.insert(key).second)
            return "line " + std::to_string(number) + ": " + content + ": " + key + " is given twice";
    }
    line = 0;
    // A reader of its own says what it misses in its own words.
    if (type.textParams) return std::string();
    for (const Demo::EffectTextKey& key : type.textKeys)
        if (key.required && !seen.count(key.name))
            return "no " + std::string(key.name) + "= line (" + reads + "; give an empty value for none)";
    // findParam takes the first place the key's name appears, so a value that holds another
    // key's name before that key's own line would be read as that key.
    for (const Demo::EffectTextKey& key : type.textKeys) {
        const size_t first = text.find(key.name);
        if (first == std::string::npos) continue;
        const size_t lineStart = text.rfind('\n', first) == std::string::npos ? 0 : text.rfind('\n', first) + 1;
        if (text.find_first_not_of(" \t", lineStart) == first) continue;
        line = 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(first), '\n'));
        return "line " + std::to_string(line) + ": \"" + key.name + "\" in a value comes before its own line, and " +
               "the player would read " + key.name + " from there";
    }
    return std::string();
}

EffectParamNames effectParamNames(const Demo::EffectType* type, const std::string* text) {
    EffectParamNames names;
    if (!type) return names;
    for (const Demo::EffectParam& p : type->params) names.params.push_back({p.name, p.first, p.count});
    if (text) {
        names.problem = textKeyProblem(*type, *text, names.problemLine);
        if (!names.problem.empty()) return names;
    }
    if (!type->textParams || !text) return names;
    std::vector<Demo::TextParam> declared;
    if (!type->textParams(text->c_str(), declared, names.problem)) {
        if (names.problem.empty()) names.problem = "the text is refused";
        return names;
    }
    for (Demo::TextParam& p : declared) {
        for (const Demo::TextParam& known : names.params)
            if (known.name == p.name) {
                names.problem = "\"" + p.name + "\" is already a parameter of " + type->name;
                return names;
            }
        names.params.push_back(std::move(p));
    }
    return names;
}

std::string paramNameList(const std::vector<Demo::TextParam>& params) {
    std::string list;
    for (const Demo::TextParam& p : params) list += (list.empty() ? "" : ", ") + p.name;
    return list;
}

}  // namespace lamina
