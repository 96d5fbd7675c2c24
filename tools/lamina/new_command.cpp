// `lamina new DIR`: a starter show that plays and captures as it stands: DIR/show.toml (short
// and commented), DIR/demo.demo compiled from it, and DIR/data with every file it needs,
// generated from the recipes in content/starter.
#include "atomic_output.h"
#include "commands.h"
#include "script/script_toml.h"

#include "assets/asset_set.h"
#include "assets/music.h"
#include "script/demo_file.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>

namespace lamina {
namespace {

namespace fs = std::filesystem;

struct NewArgs {
    std::string dir;
    std::string soundfont = assets::defaultSoundfont();
};

// Through AtomicOutput, with the folders on the way made first. False with `error` set.
bool writeBytes(const fs::path& path, const void* data, size_t size, std::string& error) {
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    return writeFileAtomically(path.string(), data, size, error);
}

// Writes everything into dir, which exists and is empty. False with a message on failure.
bool writeStarter(const fs::path& dir, const NewArgs& args, std::string& error) {
    const std::string_view text = assets::starterShowText();
    const fs::path toml = dir / "show.toml";
    if (!writeBytes(toml, text.data(), text.size(), error)) return false;
    const assets::AssetOptions options{args.soundfont};
    for (const assets::Asset& asset : assets::starterAssets()) {
        std::vector<uint8_t> data;
        try {
            data = asset.make(options);
        } catch (const std::exception& e) {
            error = asset.path + ": " + e.what();
            return false;
        }
        if (!writeBytes(dir / asset.path, data.data(), data.size(), error)) return false;
        std::fprintf(stderr, "lamina new: %-28s %9zu bytes\n", asset.path.c_str(), data.size());
    }
    Demo::DemoScript script;
    if (!scriptFromToml(std::string(text), toml.string(), script, error)) return false;
    const std::vector<uint8_t> bytes = Demo::writeDemoFile(script);
    if (!writeBytes(dir / "demo.demo", bytes.data(), bytes.size(), error)) return false;
    return true;
}

int runNew(const NewArgs& args) {
    if (!fillNewFolder("new", args.dir, [&](const fs::path& dir, std::string& error) {
            return writeStarter(dir, args, error);
        }))
        return 1;
    const fs::path dir(args.dir);
    std::printf("%s\n", args.dir.c_str());
    const std::string live = "lamina live " + shellWord((dir / "show.toml").string());
    const std::string capture = "lamina capture " + shellWord(args.dir) + " -o show.mp4";
    std::fprintf(stderr,
                 "lamina new: a 30 s show in %s. Next:\n"
                 "  %-*s  edit it while it plays\n"
                 "  %-*s  the video, with the soundtrack\n",
                 args.dir.c_str(), int(std::max(live.size(), capture.size())), live.c_str(),
                 int(std::max(live.size(), capture.size())), capture.c_str());
    return 0;
}

}  // namespace

void addNewCommand(CLI::App& lamina) {
    auto args = std::make_shared<NewArgs>();
    CLI::App* cmd = lamina.add_subcommand(
        "new", "Start a new show in DIR: a commented show.toml, demo.demo compiled from it, and "
               "data/ with its music, MIDI file, title, loading picture and tune, mesh, programs and "
               "GLSL shader");
    cmd->add_option("DIR", args->dir, "The folder to create (it must not exist, or be empty)")->required();
    cmd->add_option("--soundfont", args->soundfont, "General MIDI soundfont for the music (default " + args->soundfont + ")")->capture_default_str();
    cmd->callback([args]() {
        const int code = runNew(*args);
        if (code != 0) throw CLI::RuntimeError(code);
    });
}

}  // namespace lamina
