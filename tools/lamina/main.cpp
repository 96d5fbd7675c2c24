// lamina: authoring, rendering and shipping tools for the demo player.
#include "commands.h"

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
    };
    for (auto add : nouns) add(app);
    CLI11_PARSE(app, argc, argv);
    return 0;
}
