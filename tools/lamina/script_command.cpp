// lamina script compile | decompile | curve | types: the demo file and its TOML text form.
#include "commands.h"
#include "atomic_output.h"
#include "curve_plot.h"
#include "number_text.h"
#include "script/animator_curve.h"
#include "script/effect_type_list.h"
#include "script/script_toml.h"
#include "timeline_command.h"

#include "base/file_problem.h"
#include "base/file_reader.h"
#include "base/random.h"
#include "script/animator.h"
#include "script/demo_file.h"
#include "script/system.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

namespace lamina {
namespace {

[[noreturn]] void failWith(const std::string& message) {
    std::cerr << "lamina script: " << message << "\n";
    throw CLI::RuntimeError(1);
}

// An option's value that cannot be used: a usage error, status 2.
[[noreturn]] void refuseOption(const std::string& message) {
    std::cerr << "lamina script: " << message << "\n";
    throw CLI::RuntimeError(2);
}

// Scripts and their text forms are far smaller; a larger file is refused unread.
constexpr size_t maxScriptBytes = size_t(256) << 20;

std::string readFile(const std::string& path) {
    std::vector<uint8_t> bytes;
    switch (Demo::readFileBytes(path.c_str(), bytes, maxScriptBytes)) {
    case Demo::FileRead::Ok: break;
    case Demo::FileRead::CannotOpen: {
        // Read before anything else can change errno.
        const std::string problem = Demo::fileReadProblem(Demo::FileRead::CannotOpen, 0, maxScriptBytes);
        failWith(path + ": " + problem);
    }
    case Demo::FileRead::NotRegularFile: failWith(path + ": cannot read (not a regular file)");
    case Demo::FileRead::TooLarge: failWith(path + ": larger than " + std::to_string(maxScriptBytes >> 20) + " MiB");
    case Demo::FileRead::ReadError: failWith(path + ": cannot read");
    }
    return std::string(bytes.begin(), bytes.end());
}

void writeFile(const std::string& path, const void* data, size_t size) {
    std::string error;
    if (!writeFileAtomically(path, data, size, error)) failWith(error);
}

// Whether bytes read as text rather than a demo file, whose first four bytes are a small
// integer: no NUL and no control character but tabs and line ends in the first 4 KiB.
bool looksLikeText(const std::string& bytes) {
    const size_t n = std::min<size_t>(bytes.size(), 4096);
    if (n == 0) return false;
    for (size_t i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return false;
        if (c == 0x7f) return false;
    }
    return true;
}

// A demo file that is exactly a valid version-3 file; anything else is refused, since its text
// form could not reproduce it.
Demo::DemoScript readValidDemoFile(const std::string& path) {
    std::string bytes = readFile(path);
    Demo::DemoFileContents contents =
        Demo::readDemoFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    if (!contents.versionOk && looksLikeText(bytes))
        failWith(path + ": a text file (a TOML script?), not a compiled demo file; compile it first: "
                 "lamina script compile " + path + " -o demo.demo");
    if (!contents.versionOk)
        failWith(path + ": version " + std::to_string(contents.version) + ", expected " +
                 std::to_string(Demo::demoFileVersion));
    if (contents.truncated) failWith(path + ": truncated in its " + contents.truncatedIn + " section");
    if (!contents.problems.empty()) failWith(path + ": " + contents.problems.front());
    if (contents.trailingBytes)
        std::cerr << "lamina script: " << path << ": warning: "
                  << counted(static_cast<long long>(contents.trailingBytes), "byte")
                  << " after the animator section " << (contents.trailingBytes == 1 ? "is" : "are")
                  << " not part of the script and " << (contents.trailingBytes == 1 ? "is" : "are") << " dropped\n";
    return std::move(contents.script);
}

void compile(const std::string& input, const std::string& output) {
    Demo::DemoScript script;
    std::string error;
    if (!scriptFromToml(readFile(input), input, script, error)) failWith(error);
    std::vector<uint8_t> bytes = Demo::writeDemoFile(script);
    writeFile(output, bytes.data(), bytes.size());
}

void decompile(const std::string& input, const std::string& output) {
    std::string text = scriptToToml(readValidDemoFile(input));
    if (output.empty() || output == "-") std::cout << text;
    else writeFile(output, text.data(), text.size());
}

struct CurveOptions {
    std::string file, png;
    int animator = 0;
    double from = 0, to = 10, step = 0.01;
    std::vector<std::string> sync;
};

// Evaluates one animator at event-local times from..to as the player would: sync channels zero
// unless set, and the random generator from the start state of a run, one draw per evaluation
// that has a random component.
void curve(const CurveOptions& o) {
    Demo::DemoScript script = readValidDemoFile(o.file);
    if (o.animator < 0 || static_cast<size_t>(o.animator) >= script.animators.size())
        refuseOption("--animator " + std::to_string(o.animator) + ": the file has " +
                     counted(static_cast<long long>(script.animators.size()), "animator") +
                     (script.animators.empty() ? "" : ", numbered from 0"));
    if (!(o.step > 0) || !std::isfinite(o.from) || !std::isfinite(o.to))
        refuseOption("--step must be positive and --from, --to finite");
    if (o.from > o.to)
        refuseOption("--from " + shortestFloatText(static_cast<float>(o.from)) + " is after --to " +
                     shortestFloatText(static_cast<float>(o.to)));
    const double count = std::floor((o.to - o.from) / o.step + 1e-9) + 1;
    if (count > 10e6) refuseOption("more than 10 million points; use a larger --step");

    std::vector<float> channels(Demo::syncChannelCount, 0.0f);
    for (const std::string& s : o.sync) {
        size_t eq = s.find('=');
        int index = -1;
        float value = 0;
        try {
            index = std::stoi(s.substr(0, eq));
            value = std::stof(s.substr(eq + 1));
        } catch (const std::exception&) {
            refuseOption("--sync " + s + ": expected CHANNEL=VALUE");
        }
        if (eq == std::string::npos || index < 0 || index >= Demo::syncChannelCount)
            refuseOption("--sync " + s + ": channel must be 0 to " + std::to_string(Demo::syncChannelCount - 1));
        channels[static_cast<size_t>(index)] = value;
    }

    const Demo::ParamAnimator& a = script.animators[static_cast<size_t>(o.animator)];
    const std::vector<std::pair<float, float>> points =
        sampleAnimator(a, o.from, o.step, count > 0 ? static_cast<size_t>(count) : 0, channels.data());
    std::printf("time,value\n");
    for (const auto& [u, v] : points)
        std::printf("%s,%s\n", shortestFloatText(u).c_str(), shortestFloatText(v).c_str());
    std::string error;
    if (!o.png.empty() &&
        !writeCurvePng(o.png, "animator " + std::to_string(o.animator) + " of " + o.file, points, error))
        failWith(error);
}

}  // namespace

void addScriptCommand(CLI::App& lamina) {
    CLI::App* script = lamina.add_subcommand("script", "Compile, decompile and inspect demo scripts");
    script->require_subcommand(1);

    static std::string input, output;
    CLI::App* c = script->add_subcommand("compile", "Compile a TOML show script into a demo file");
    c->add_option("SHOW", input, "The TOML script")->required();
    c->add_option("-o,--output", output, "The demo file to write")->required();
    c->callback([] { compile(input, output); });

    static std::string demo, text;
    CLI::App* d = script->add_subcommand("decompile", "Print a demo file as TOML that compiles back to it");
    d->add_option("DEMO", demo, "The demo file")->required();
    d->add_option("-o,--output", text, "Write the TOML here instead of to stdout");
    d->callback([] { decompile(demo, text); });

    static CurveOptions curveOptions;
    CLI::App* k = script->add_subcommand("curve", "Print one animator's values as time,value CSV");
    k->add_option("DEMO", curveOptions.file, "The demo file")->required();
    k->add_option("--animator", curveOptions.animator,
                  "The animator, numbered from 0 in the order the script lists them")->required();
    k->add_option("--from", curveOptions.from,
                  "First time, in seconds from the animator's event's start (default 0)")->capture_default_str();
    k->add_option("--to", curveOptions.to, "Last time, in the same seconds (default 10)")->capture_default_str();
    k->add_option("--step", curveOptions.step, "Seconds between the values (default 0.01)")->capture_default_str();
    k->add_option("--sync", curveOptions.sync, "Set a sync channel, CHANNEL=VALUE (others read 0)");
    k->add_option("--png", curveOptions.png, "Also draw the curve into this PNG file");
    k->callback([] { curve(curveOptions); });

    addScriptTypesCommand(*script);
    addTimelineVerb(*script);
}

}  // namespace lamina
