// lamina: authoring, rendering and shipping tools for the demo player.
#include "atomic_output.h"
#include "commands.h"
#include "help_format.h"
#include "lamina_version.h"
#include "platform/platform.h"
#include "shader_check.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    // Ctrl-C and SIGTERM end every command by the signal, leaving old outputs as they were;
    // SDL, started later by some commands, must not turn them into a quit message that a
    // command would take for the end of its work. live ends its session on them instead.
    platform::leaveSignalsToCaller();
    lamina::removeTemporariesOnSignals();
    CLI::App app{"Tools that author, render and ship a lamina show", "lamina"};
    app.require_subcommand(1);
    // Set before the commands are added: each takes its parent's formatter when it is made.
    app.formatter(std::make_shared<lamina::HelpFormatter>());
    // One line per noun.
    const std::vector<lamina::CommandRegistrar> nouns = {
        lamina::addJuliaCommand,
        lamina::addMeshCommand,
        lamina::addScriptCommand,
        lamina::addMidiCommand,
        lamina::addCaptureCommand,
        lamina::addAssetsCommand,
        lamina::addLiveCommand,
        lamina::addNewCommand,
        lamina::addImportCommand,
        lamina::addPlayCommand,
        lamina::addVideoCommand,
        lamina::addCacheCommand,
        lamina::addShaderCheckChildCommand,
        lamina::addManualSectionsCommand,
    };
    for (auto add : nouns) add(app);
    app.set_version_flag("--version", LAMINA_VERSION_TEXT, "Print the version and exit");
    // A usage error is one line: what is wrong, and where the help is.
    // It names the command it is about, and a missing verb is answered with the verbs.
    app.failure_message([](const CLI::App* top, const CLI::Error& error) {
        std::string path = "lamina";
        const CLI::App* at = top;
        while (!at->get_subcommands().empty()) {
            at = at->get_subcommands().front();
            path += " " + at->get_name();
        }
        const auto listed = at->get_subcommands([](const CLI::App* sub) { return !sub->get_group().empty(); });
        const std::string what = error.what();
        if (!listed.empty() && what.find("subcommand is required") != std::string::npos) {
            std::string names;
            for (size_t i = 0; i < listed.size(); ++i)
                names += (i == 0 ? "" : i + 1 == listed.size() ? " or " : ", ") + listed[i]->get_name();
            return path + ": a command is needed: " + names + " (" + path + " --help says what each does)\n";
        }
        return path + ": " + what + " (" + path + " --help lists the arguments)\n";
    });

    // A word that names no command is reported once, by name: the noun, and the verb of a noun
    // that has verbs.
    auto named = [](CLI::App* parent, const char* word) -> CLI::App* {
        for (CLI::App* command : parent->get_subcommands([](CLI::App*) { return true; }))
            if (command->check_name(word)) return command;
        return nullptr;
    };
    if (argc > 1 && argv[1][0] != '-') {
        CLI::App* noun = named(&app, argv[1]);
        if (!noun) {
            std::fprintf(stderr, "lamina: unknown command '%s'; lamina --help lists the commands\n",
                         argv[1]);
            return 2;
        }
        const bool hasVerbs = !noun->get_subcommands([](CLI::App*) { return true; }).empty();
        if (hasVerbs && argc > 2 && argv[2][0] != '-' && !named(noun, argv[2])) {
            std::fprintf(stderr, "lamina %s: unknown command '%s'; lamina %s --help lists them\n", argv[1],
                         argv[2], argv[1]);
            return 2;
        }
    }
    // Exit status: 0 success, 1 a command failed, 2 a usage error. CLI11 reports its own parse
    // errors (a missing argument, an unknown option, a bad value) with codes of 100 and up;
    // those are usage errors too. A command's RuntimeError carries its own code.
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        const int code = app.exit(error);
        const bool fromCommand = dynamic_cast<const CLI::RuntimeError*>(&error) != nullptr;
        return code == 0 || fromCommand ? code : 2;
    }
    return 0;
}
