// `lamina assets OUTDIR`: writes every data file of the shipped show.
#include "commands.h"
#include "number_text.h"

#include "atomic_output.h"

#include "assets/asset_set.h"
#include "assets/music.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>

namespace lamina {

namespace {

struct AssetsArgs {
    std::string outDir;
    std::string soundfont = assets::defaultSoundfont();
    std::vector<std::string> only;
    bool list = false;
};

bool selected(const AssetsArgs& args, const std::string& path) {
    if (args.only.empty()) return true;
    for (const std::string& prefix : args.only)
        if (path.compare(0, prefix.size(), prefix) == 0) return true;
    return false;
}

int runAssets(const AssetsArgs& args) {
    namespace fs = std::filesystem;
    const auto& all = assets::showAssets();
    if (args.list) {
        for (const auto& a : all) std::cout << a.path << "\t" << a.description << "\n";
        return 0;
    }
    // Every prefix has to name something, so a misspelt one is refused before anything is made.
    for (const std::string& prefix : args.only) {
        const bool matches = std::any_of(all.begin(), all.end(), [&](const auto& a) {
            return a.path.compare(0, prefix.size(), prefix) == 0;
        });
        if (!matches) {
            std::cerr << "lamina assets: --only " << prefix << " matches no file (--list lists them)\n";
            return 2;
        }
    }
    assets::AssetOptions options{args.soundfont};
    const auto start = std::chrono::steady_clock::now();
    size_t written = 0, bytes = 0;
    for (const auto& asset : all) {
        if (!selected(args, asset.path)) continue;
        const auto begin = std::chrono::steady_clock::now();
        std::vector<uint8_t> data;
        try {
            data = asset.make(options);
        } catch (const std::exception& e) {
            std::cerr << "lamina assets: " << asset.path << ": " << e.what() << "\n";
            return 1;
        }
        const fs::path path = fs::path(args.outDir) / asset.path;
        std::error_code ec;
        fs::create_directories(path.parent_path(), ec);
        std::string error;
        if (!writeFileAtomically(path.string(), data.data(), data.size(), error)) {
            std::cerr << "lamina assets: " << error << "\n";
            return 1;
        }
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
        std::fprintf(stderr, "lamina assets: %-34s %9zu bytes %7.0f ms\n", asset.path.c_str(), data.size(), ms);
        ++written;
        bytes += data.size();
    }
    if (written == 0) {
        std::cerr << "lamina assets: no asset matches --only\n";
        return 1;
    }
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fprintf(stderr, "lamina assets: %s, %s in %.1f s\n", counted(static_cast<long long>(written), "file").c_str(),
                 counted(static_cast<long long>(bytes), "byte").c_str(), s);
    return 0;
}

}  // namespace

void addAssetsCommand(CLI::App& lamina) {
    auto args = std::make_shared<AssetsArgs>();
    CLI::App* cmd = lamina.add_subcommand("assets", "Generate every data file of the shipped show into OUTDIR");
    cmd->add_option("OUTDIR", args->outDir, "Directory to write into (files go under OUTDIR/data); required unless --list");
    cmd->add_option("--soundfont", args->soundfont, "General MIDI soundfont for the music (default " + args->soundfont + ")")->capture_default_str();
    cmd->add_option("--only", args->only, "Write only the files whose path starts with this (repeatable)")
        ->allow_extra_args(false);
    cmd->add_flag("--list", args->list, "List the files and what they are, write nothing");
    cmd->callback([args]() {
        if (args->outDir.empty() && !args->list) {
            std::cerr << "lamina assets: OUTDIR is required\n";
            throw CLI::RuntimeError(2);
        }
        const int code = runAssets(*args);
        if (code != 0) throw CLI::RuntimeError(code);
    });
}

}  // namespace lamina
