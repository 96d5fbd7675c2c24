#include "script/effect_type_list.h"

#include "player/effect_types.h"
#include "script/effect_factory.h"

#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <vector>

namespace lamina {
namespace {

struct TypeRow {
    const Demo::EffectType* type;  // the lowest id of the name
    std::vector<int32_t> ids;
};

std::vector<TypeRow> typeRows() {
    Demo::registerAllEffectTypes();
    std::vector<TypeRow> rows;
    for (int32_t id = 0; id <= Demo::lastEffectTypeId; ++id) {
        const Demo::EffectType* type = Demo::findEffectType(id);
        if (!type || !type->name) continue;
        const Demo::EffectType* first = Demo::findEffectTypeByName(type->name);
        bool joined = false;
        for (TypeRow& row : rows)
            if (row.type == first) {
                row.ids.push_back(id);
                joined = true;
            }
        if (!joined) rows.push_back({first, {id}});
    }
    return rows;
}

std::string idList(const std::vector<int32_t>& ids) {
    std::string text;
    for (int32_t id : ids) text += (text.empty() ? "" : ", ") + std::to_string(id);
    return text;
}

std::string paramRange(const Demo::EffectParam& p) {
    std::string text = "params[" + std::to_string(p.first);
    if (p.count > 1) text += ".." + std::to_string(p.first + p.count - 1);
    return text + "]";
}

// Types whose parameter text declares event parameters (a shader's Uniform= lines).
const char* const declaredByText = "declared by its text";

// "MeshFile (file, required)" for each key; repeating keys say so.
std::string textKeyWords(const Demo::EffectTextKey& key) {
    std::string notes;
    if (key.file) notes += "file";
    if (key.required) notes += std::string(notes.empty() ? "" : ", ") + "required";
    if (key.repeats) notes += std::string(notes.empty() ? "" : ", ") + "repeats";
    return notes.empty() ? std::string() : " (" + notes + ")";
}

}  // namespace

std::string effectTypesText() {
    std::string out;
    for (const TypeRow& row : typeRows()) {
        std::string line = std::string(row.type->name) + "\t" + idList(row.ids);
        for (const Demo::EffectParam& p : row.type->params) line += "\t" + std::string(p.name) + "=" + paramRange(p);
        if (row.type->textParams) line += "\t" + std::string(declaredByText);
        std::string keys;
        for (const Demo::EffectTextKey& key : row.type->textKeys)
            keys += (keys.empty() ? "" : ", ") + std::string(key.name) + textKeyWords(key);
        if (!keys.empty()) line += "\ttext: " + keys;
        out += line + "\n";
    }
    return out;
}

std::string effectTypesMarkdown() {
    std::string out = "| type | id | named event parameters | text keys |\n|---|---|---|---|\n";
    for (const TypeRow& row : typeRows()) {
        std::string params;
        for (const Demo::EffectParam& p : row.type->params)
            params += (params.empty() ? "" : ", ") + std::string("`") + p.name + "` " + paramRange(p);
        if (row.type->textParams) params += (params.empty() ? "" : ", ") + std::string(declaredByText);
        std::string keys;
        for (const Demo::EffectTextKey& key : row.type->textKeys)
            keys += (keys.empty() ? "" : ", ") + std::string("`") + key.name + "=`" + textKeyWords(key);
        out += "| `" + std::string(row.type->name) + "` | " + idList(row.ids) + " | " +
               (params.empty() ? "none" : params) + " | " + (keys.empty() ? "none" : keys) + " |\n";
    }
    return out;
}

void addScriptTypesCommand(CLI::App& script) {
    auto markdown = std::make_shared<bool>(false);
    CLI::App* t = script.add_subcommand(
        "types", "List the effect types with their ids, named event parameters and text keys");
    t->add_flag("--markdown", *markdown, "Print a Markdown table");
    t->callback([markdown] { std::cout << (*markdown ? effectTypesMarkdown() : effectTypesText()); });
}

}  // namespace lamina
