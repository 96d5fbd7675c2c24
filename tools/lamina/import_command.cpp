// `lamina import shadertoy EXPORT.json -o DIR`: a Shadertoy project made into a show that
// plays at once: DIR/show.toml, DIR/demo.demo compiled from it, DIR/data with the sources,
// the stand-ins and the starter show's music.
#include "atomic_output.h"
#include "commands.h"
#include "script/script_toml.h"

#include "assets/asset_set.h"
#include "assets/music.h"
#include "base/file_problem.h"
#include "base/file_reader.h"
#include "import/shadertoy_import.h"
#include "script/demo_file.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>

namespace lamina {
namespace {

namespace fs = std::filesystem;

struct ImportArgs {
    std::string exportPath;
    std::string dir;
    std::string soundfont = assets::defaultSoundfont();
};

bool writeBytes(const fs::path& path, const void* data, size_t size, std::string& error) {
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    return writeFileAtomically(path.string(), data, size, error);
}

bool writeShow(const fs::path& dir, const ImportedShow& show, const ImportArgs& args, std::string& error) {
    const fs::path toml = dir / "show.toml";
    if (!writeBytes(toml, show.toml.data(), show.toml.size(), error)) return false;
    for (const auto& [path, bytes] : show.files)
        if (!writeBytes(dir / path, bytes.data(), bytes.size(), error)) return false;
    // The starter show's music, so the project plays with a soundtrack at once.
    for (const assets::Asset& asset : assets::starterAssets()) {
        if (asset.path != importedMusicPath) continue;
        std::vector<uint8_t> data;
        try {
            data = asset.make(assets::AssetOptions{args.soundfont});
        } catch (const std::exception& e) {
            error = asset.path + ": " + e.what();
            return false;
        }
        if (!writeBytes(dir / asset.path, data.data(), data.size(), error)) return false;
    }
    Demo::DemoScript script;
    if (!scriptFromToml(show.toml, toml.string(), script, error)) return false;
    const std::vector<uint8_t> bytes = Demo::writeDemoFile(script);
    return writeBytes(dir / "demo.demo", bytes.data(), bytes.size(), error);
}

int runImport(const ImportArgs& args) {
    std::vector<uint8_t> bytes;
    const Demo::FileRead read = Demo::readFileBytes(args.exportPath.c_str(), bytes, maxShadertoyExportBytes);
    const std::string unread = Demo::fileReadProblem(read, bytes.size(), maxShadertoyExportBytes);
    if (!unread.empty()) {
        std::fprintf(stderr, "lamina import: %s: %s\n", args.exportPath.c_str(), unread.c_str());
        return 1;
    }
    ImportedShow show;
    std::string error;
    if (!importShadertoy(std::string(bytes.begin(), bytes.end()), show, error)) {
        std::fprintf(stderr, "lamina import: %s: %s\n", args.exportPath.c_str(), error.c_str());
        return 1;
    }
    if (!fillNewFolder("import", args.dir, [&](const fs::path& dir, std::string& problem) {
            return writeShow(dir, show, args, problem);
        }))
        return 1;
    const fs::path dir(args.dir);
    for (const std::string& line : show.substitutions) std::fprintf(stderr, "lamina import: %s\n", line.c_str());
    std::printf("%s\n", args.dir.c_str());
    std::fprintf(stderr, "lamina import: a show in %s. Next:\n  lamina live %s\n", args.dir.c_str(),
                 (dir / "show.toml").string().c_str());
    return 0;
}

}  // namespace

void addImportCommand(CLI::App& lamina) {
    CLI::App* import = lamina.add_subcommand("import", "Make a show from another tool's project");
    import->require_subcommand(1);
    auto args = std::make_shared<ImportArgs>();
    CLI::App* shadertoy = import->add_subcommand(
        "shadertoy", "A Shadertoy project as its API or a browser exporter writes it in JSON: one "
                     "shader effect per pass in Shadertoy's order, the sources under data/shaders/, "
                     "stand-ins named for the inputs it has no file for (one line each), the music "
                     "and a clear of a new show");
    shadertoy->add_option("EXPORT", args->exportPath, "The exported JSON file")->required();
    shadertoy->add_option("-o,--output", args->dir, "The show folder to create (new, or empty)")->required();
    shadertoy->add_option("--soundfont", args->soundfont, "General MIDI soundfont for the music")
        ->capture_default_str();
    shadertoy->callback([args]() {
        const int code = runImport(*args);
        if (code != 0) throw CLI::RuntimeError(code);
    });
}

}  // namespace lamina
