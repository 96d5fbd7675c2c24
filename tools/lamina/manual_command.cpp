// `lamina manual-sections [-o FILE]` (not listed in --help): the parts of lamina(1) that come
// from the tool's own tables rather than from --help, as a help2man include file: live's
// commands with their replies and its keys (live/command_manual.h), the script's TOML keys
// (script/script_keys.h) and the effect types with their named parameters (the list
// `lamina script types` prints). The build writes lamina(1) from it, so the page lists what
// the tool takes.
#include "atomic_output.h"
#include "commands.h"
#include "live/command_manual.h"
#include "script/effect_type_list.h"
#include "script/script_keys.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace lamina {
namespace {

// Text as roff: backslashes and hyphens escaped, nothing at a line's start read as a request.
std::string roff(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\\') out += "\\e";
        else if (c == '-') out += "\\-";
        else out += c;
    }
    if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out = "\\&" + out;
    return out;
}

std::string tagged(const std::string& tag, const std::string& text) {
    return ".TP\n.B \"" + roff(tag) + "\"\n" + roff(text) + "\n";
}

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator)) parts.push_back(part);
    return parts;
}

// The commands the studio's page may not send, as the studio's parser refuses them.
std::string notFromStudio() {
    std::string names;
    for (size_t i = 0; i < liveCommandManualCount; ++i) {
        const std::string form = liveCommandManual[i].form;
        const std::string name = form.substr(0, form.find(' '));
        const LiveCommandLine line = parseStudioCommand(nlohmann::json{{"cmd", name}});
        if (line.error.find("not available from the studio") != std::string::npos)
            names += (names.empty() ? "" : ", ") + name;
    }
    return names;
}

std::string liveCommandsSection() {
    std::string out = "[LIVE COMMANDS]\n.PP\n" +
                      roff("lamina live reads one command a line on standard input and answers each "
                           "with one line on standard output: ok, with what the command reports "
                           "after it, or error with what is wrong. Blank lines get no answer. "
                           "Times are seconds of demo time; numbers are decimals such as 12, -0.5 "
                           "or 1e3. The window's keys, the studio's page and a sync editor send "
                           "the same commands; the page sends them as JSON objects "
                           "({\"cmd\":\"seek\",\"time\":95.5}) and may not send " +
                           notFromStudio() + ".") +
                      "\n";
    for (size_t i = 0; i < liveCommandManualCount; ++i) {
        const LiveCommandManual& c = liveCommandManual[i];
        std::string text = c.does;
        text += std::string(" Answers: ok") + (c.reply ? std::string(" ") + c.reply : std::string()) + ".";
        out += tagged(c.form, text);
    }
    return out;
}

std::string liveKeysSection() {
    std::string out = "[LIVE KEYS]\n.PP\n" +
                      roff("Keys in the window of lamina live, each the command named beside it.") + "\n";
    for (size_t i = 0; i < liveKeyManualCount; ++i) {
        const LiveKeyManual& k = liveKeyManual[i];
        std::string text;
        if (k.command) {
            const LiveCommandLine line = parseLiveCommand(k.command);
            const LiveCommandManual* entry = line.command ? manualOf(line.command->kind) : nullptr;
            text = std::string(k.command) + ": " + (k.does ? k.does : entry ? entry->does : "");
        } else {
            text = k.does ? k.does : "";
        }
        out += tagged(k.key, text);
    }
    return out;
}

std::string scriptSection() {
    std::string out = "[SCRIPT FILES]\n.PP\n" +
                      roff("A show's script is TOML (lamina script compile turns it into demo.demo). "
                           "These are all the keys of each table; any other key is an error that "
                           "names the file, the line and the key.") +
                      "\n";
    for (size_t t = 0; t < scriptTableCount; ++t) {
        const ScriptTable& table = scriptTables[t];
        out += ".SS \"" + roff(table.name) + "\"\n.PP\n" + roff(std::string(table.what) + ".") + "\n";
        for (size_t k = 0; k < table.count; ++k) {
            const std::string what = table.keys[k].what;
            out += tagged(table.keys[k].key, what.empty() ? "a number" : what);
        }
    }
    return out;
}

// One tagged paragraph per line of `lamina script types`: the name and its ids, then every
// other field the list prints for the type (its named event parameters, and whatever else the
// type table comes to hold, such as the text keys its parameter text reads).
std::string effectTypesSection() {
    std::string out = "[EFFECT TYPES]\n.PP\n" +
                      roff("The effect types of a script's [[effect]] type key, with their numeric "
                           "ids and what lamina script types prints for each: the named event "
                           "parameters (NAME=params[FIRST..LAST]), which events set by name and "
                           "animators drive, and for a type that reads a parameter text its text "
                           "keys (text: KEY, marked file, required or repeats), the only keys the "
                           "compiler lets that text hold.") +
                      "\n";
    for (const std::string& line : split(effectTypesText(), '\n')) {
        const std::vector<std::string> fields = split(line, '\t');
        if (fields.size() < 2) continue;
        std::string text;
        for (size_t i = 2; i < fields.size(); ++i) text += (text.empty() ? "" : ", ") + fields[i];
        out += tagged(fields[0] + " (" + fields[1] + ")", text.empty() ? "no named parameters" : text);
    }
    return out;
}

}  // namespace

std::string manualSections() {
    return liveCommandsSection() + liveKeysSection() + scriptSection() + effectTypesSection();
}

void addManualSectionsCommand(CLI::App& lamina) {
    auto output = std::make_shared<std::string>();
    CLI::App* cmd = lamina.add_subcommand(
        "manual-sections", "Print the parts of lamina(1) made from the tool's tables, for help2man");
    cmd->group("");  // not listed in --help
    cmd->add_option("-o,--output", *output, "Write them to FILE instead of standard output");
    cmd->callback([output] {
        const std::string text = manualSections();
        if (output->empty()) {
            std::cout << text;
            return;
        }
        std::string error;
        if (!writeFileAtomically(*output, text.data(), text.size(), error)) {
            std::fprintf(stderr, "lamina manual-sections: %s\n", error.c_str());
            throw CLI::RuntimeError(1);
        }
    });
}

}  // namespace lamina
