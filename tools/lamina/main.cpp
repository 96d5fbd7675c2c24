// lamina: authoring, rendering and shipping tools for the demo player.
#include "commands.h"
#include "lamina_version.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    CLI::App app{"lamina: tools that author, render and ship a lamina show"};
    app.require_subcommand(1);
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
    };
    for (auto add : nouns) add(app);
    app.set_version_flag("--version", LAMINA_VERSION_TEXT, "print the version and exit");

    // A first word that names no command is reported once, by name.
    if (argc > 1 && argv[1][0] != '-') {
        bool known = false;
        for (const CLI::App* command : app.get_subcommands([](CLI::App*) { return true; }))
            known = known || command->check_name(argv[1]);
        if (!known) {
            std::fprintf(stderr, "lamina: unknown command '%s'; lamina --help lists the commands\n",
                         argv[1]);
            return 2;
        }
    }
    CLI11_PARSE(app, argc, argv);
    return 0;
}
