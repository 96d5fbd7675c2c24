#include "script/effect_param_names.h"

namespace lamina {

EffectParamNames effectParamNames(const Demo::EffectType* type, const std::string* text) {
    EffectParamNames names;
    if (!type) return names;
    for (const Demo::EffectParam& p : type->params) names.params.push_back({p.name, p.first, p.count});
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
