// The lamina tool's subcommands. Each noun lives in its own file and adds itself to the app.
#pragma once

#include <CLI/CLI.hpp>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

namespace lamina {

// The check of a number option: a finite number from min to max. (CLI::Range lets nan through,
// since nan compares neither below nor above.) The message names the range; CLI11 puts the
// option's name before it.
inline CLI::Validator finiteRange(double min, double max) {
    char range[64];
    std::snprintf(range, sizeof range, "%.10g to %.10g", min, max);
    const std::string text = range;
    return CLI::Validator(
        [min, max, text](std::string& input) -> std::string {
            double value = 0.0;
            if (!CLI::detail::lexical_cast(input, value) || !std::isfinite(value) || value < min ||
                value > max)
                return "'" + input + "' is not a number from " + text;
            return "";
        },
        "NUMBER from " + text);
}

// Fills dir, which must be a new or an empty folder, with fill(dir, error). When fill fails the
// folder is left as it was: emptied again, and removed when it was new. Each problem is one
// stderr line "lamina NOUN: ..."; true when the folder is filled.
inline bool fillNewFolder(const char* noun, const std::string& dir,
                          const std::function<bool(const std::filesystem::path&, std::string&)>& fill) {
    namespace fs = std::filesystem;
    const fs::path folder(dir);
    std::error_code ec;
    const bool existed = fs::exists(folder, ec);
    if (existed && (!fs::is_directory(folder, ec) || !fs::is_empty(folder, ec))) {
        std::fprintf(stderr, "lamina %s: %s exists and is not an empty folder; give a new one\n", noun, dir.c_str());
        return false;
    }
    if (!existed && !fs::create_directories(folder, ec)) {
        std::fprintf(stderr, "lamina %s: cannot create %s: %s\n", noun, dir.c_str(), ec.message().c_str());
        return false;
    }
    std::string error;
    if (fill(folder, error)) return true;
    std::fprintf(stderr, "lamina %s: %s\n", noun, error.c_str());
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) fs::remove_all(entry.path(), ec);
    if (!existed) fs::remove(folder, ec);
    return false;
}

// A word as a user would type it in a command the tool suggests: quoted when the shell would
// split or expand it.
inline std::string shellWord(const std::string& text) {
    bool plain = !text.empty();
    for (char c : text)
        plain = plain && (std::isalnum(static_cast<unsigned char>(c)) || (c != '\0' && std::strchr("/._-+,:=@%", c)));
    if (plain) return text;
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Each adds one noun (with its verbs) to the tool. A command's callback throws
// CLI::RuntimeError(code) to exit non-zero after printing its own message to stderr.
using CommandRegistrar = void (*)(CLI::App& lamina);

// lamina julia --constant c0,c1,c2,c3 [-o OUT.ebr] [--json]
void addJuliaCommand(CLI::App& lamina);
void addMeshCommand(CLI::App& lamina);  // mesh import, mesh info
void addScriptCommand(CLI::App& lamina);
// `lamina midi notes FILE.mid [--json]` (midi_command.cpp).
void addMidiCommand(CLI::App& lamina);
// lamina import shadertoy EXPORT.json -o DIR (import_command.cpp).
void addImportCommand(CLI::App& lamina);
// lamina capture DIR [--from A] [--to B] [--fps F] [--part K/N] [--size WxH] [-o OUT.mp4] [--png-dir D] [--sheet S]
void addCaptureCommand(CLI::App& lamina);
void addAssetsCommand(CLI::App& lamina);
// lamina live SHOW.toml [--data DIR] [--at T] [--loop A..B] [--speed X] [--paused] [--rocket [HOST:PORT]]
//   [--fullscreen] [--headless] [--no-audio]
void addLiveCommand(CLI::App& lamina);
// lamina new DIR [--soundfont SF2]
void addNewCommand(CLI::App& lamina);
// lamina play [DIR] [--fullscreen]
void addPlayCommand(CLI::App& lamina);
// lamina video join PARTS... -o OUT.mp4 --show DIR
void addVideoCommand(CLI::App& lamina);
// lamina cache info, lamina cache clear
void addCacheCommand(CLI::App& lamina);
// lamina manual-sections [-o FILE], for the build's lamina(1); not listed in --help
void addManualSectionsCommand(CLI::App& lamina);
std::string manualSections();

}  // namespace lamina
