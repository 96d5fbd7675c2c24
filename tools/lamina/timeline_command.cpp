#include "timeline_command.h"
#include "number_text.h"

#include "script/script_toml.h"
#include "show_end.h"
#include "timeline/timeline_picture.h"

#include "base/file_problem.h"
#include "base/file_reader.h"
#include "player/effect_types.h"
#include "script/demo_file.h"
#include "script/effect_factory.h"

#include <toml++/toml.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <set>

namespace lamina {
namespace {

constexpr size_t maxInputBytes = size_t(256) << 20;
constexpr double maxPicturePixels = 120e6;  // about half a gigabyte of image

struct Failure {
    std::string message;
    int status = 1;  // 2: an option's value cannot be used (a usage error)
};

struct LoadedShow {
    Demo::DemoScript script;
    std::vector<std::string> labels;  // per event
    double tempo = 0.0;               // from the TOML's `tempo`; 0: none
};

bool isToml(const std::string& path) {
    std::string extension = std::filesystem::path(path).extension().string();
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension == ".toml";
}

std::string readInput(const std::string& path) {
    std::vector<uint8_t> bytes;
    switch (Demo::readFileBytes(path.c_str(), bytes, maxInputBytes)) {
    case Demo::FileRead::Ok: break;
    case Demo::FileRead::CannotOpen: {
        // Read before anything else can change errno.
        const std::string problem = Demo::fileReadProblem(Demo::FileRead::CannotOpen, 0, maxInputBytes);
        throw Failure{path + ": " + problem};
    }
    case Demo::FileRead::NotRegularFile: throw Failure{path + ": cannot read (not a regular file)"};
    case Demo::FileRead::TooLarge: throw Failure{path + ": larger than " + std::to_string(maxInputBytes >> 20) + " MiB"};
    case Demo::FileRead::ReadError: throw Failure{path + ": cannot read"};
    }
    return std::string(bytes.begin(), bytes.end());
}

// Labels are the effects' TOML names; the compiler has checked that every effect has one and
// numbered them in order.
LoadedShow loadToml(const std::string& path) {
    LoadedShow show;
    const std::string text = readInput(path);
    std::string error;
    if (!scriptFromToml(text, path, show.script, error)) throw Failure{error};
    const toml::table root = toml::parse(text, path);
    std::vector<std::string> names;
    if (const toml::array* effects = root["effect"].as_array())
        for (const toml::node& effect : *effects) names.push_back((*effect.as_table())["name"].value_or(std::string()));
    for (const Demo::TimelineEvent& e : show.script.events)
        show.labels.push_back(e.effectIndex >= 0 && static_cast<size_t>(e.effectIndex) < names.size()
                                  ? names[static_cast<size_t>(e.effectIndex)]
                                  : "#" + std::to_string(e.effectIndex));
    show.tempo = root["tempo"].value_or(0.0);
    return show;
}

// Labels are the effects' type names.
LoadedShow loadDemoFile(const std::string& path) {
    LoadedShow show;
    const std::string bytes = readInput(path);
    Demo::DemoFileContents contents =
        Demo::readDemoFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    if (!contents.versionOk)
        throw Failure{path + ": not a demo file (version " + std::to_string(contents.version) + ", expected " +
                      std::to_string(Demo::demoFileVersion) + ")"};
    if (contents.truncated) throw Failure{path + ": truncated in its " + contents.truncatedIn + " section"};
    if (!contents.problems.empty()) throw Failure{path + ": " + contents.problems.front()};
    show.script = std::move(contents.script);
    Demo::registerAllEffectTypes();
    for (const Demo::TimelineEvent& e : show.script.events) {
        const Demo::EffectType* type = nullptr;
        if (e.effectIndex >= 0 && static_cast<size_t>(e.effectIndex) < show.script.effects.size())
            type = Demo::findEffectType(show.script.effects[static_cast<size_t>(e.effectIndex)].typeId);
        show.labels.push_back(type ? type->name : "#" + std::to_string(e.effectIndex));
    }
    return show;
}

std::string seconds(double t) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f s", t);
    return text;
}

void draw(const TimelineOptions& o) {
    if (o.width < timelineMinWidth || o.width > timelineMaxWidth)
        throw Failure{"--width must be from " + std::to_string(timelineMinWidth) + " to " +
                      std::to_string(timelineMaxWidth), 2};
    if ((o.from && !std::isfinite(*o.from)) || (o.to && !std::isfinite(*o.to)))
        throw Failure{"--from and --to must be finite", 2};

    const LoadedShow show = isToml(o.input) ? loadToml(o.input) : loadDemoFile(o.input);
    const Demo::DemoScript& script = show.script;

    TimelinePicture picture;
    std::set<int32_t> animated;
    for (const Demo::ParamAnimator& a : script.animators) animated.insert(a.eventIndex);
    for (size_t i = 0; i < script.events.size(); ++i) {
        const Demo::TimelineEvent& e = script.events[i];
        TimelineBar bar;
        bar.start = e.start;
        bar.end = static_cast<double>(e.start) + e.duration;
        bar.layer = e.layer;
        bar.label = show.labels[i];
        bar.animated = animated.count(static_cast<int32_t>(i)) > 0;
        picture.bars.push_back(std::move(bar));
    }

    TimelineFrame frame;
    frame.from = o.from.value_or(0.0);
    frame.to = o.to.value_or(std::max(showEndSeconds(script), frame.from + 1.0));
    if (!(frame.to > frame.from)) throw Failure{"--to must be after --from", 2};
    frame.width = o.width;

    // The media, found as the player finds them from its working folder.
    const std::string dataDir =
        !o.data.empty() ? o.data : std::filesystem::path(o.input).parent_path().string();
    const ShowMedia media = findShowMedia(script, dataDir);
    Soundtrack sound;
    MidiNotes midi;
    const bool soundRead = readSoundtrack(media, sound);
    const bool midiRead = readMidiNotes(media, midi);
    if (!media.soundPath.empty() && !soundRead)
        std::cerr << "lamina script timeline: " << media.soundPath << ": cannot read the soundtrack; drawn without it\n";
    if (!media.midiPath.empty() && !midiRead)
        std::cerr << "lamina script timeline: " << media.midiPath << ": cannot read the MIDI file; drawn without its notes\n";

    std::string grid = "grid: seconds";
    if (show.tempo > 0 || (midiRead && midi.tempo > 0)) {
        frame.tempo = show.tempo > 0 ? show.tempo : midi.tempo;
        frame.beatOrigin = media.hasMidiEvent ? media.midiStart : 0.0;
        char text[160];
        std::snprintf(text, sizeof text, "grid: beats, bars of 4 and phrases of 16 beats (%.2f s) at %.5g BPM %s",
                      16 * 60.0 / frame.tempo, frame.tempo,
                      show.tempo > 0 ? "(the script's tempo)" : "(the MIDI file's tempo)");
        grid = text;
    }
    if (midiRead) picture.midiTracks = midiRowTracks(midi);
    frame.midiRows = static_cast<int>(picture.midiTracks.size());
    picture.layout = layoutTimeline(picture.bars, frame);
    if (static_cast<double>(picture.layout.width) * picture.layout.height > maxPicturePixels)
        throw Failure{"the picture would be " + std::to_string(picture.layout.width) + " x " +
                      std::to_string(picture.layout.height) + " pixels; draw a shorter range or a narrower one"};

    picture.sound = soundRead ? &sound : nullptr;
    picture.midi = midiRead ? &midi : nullptr;
    picture.title = std::filesystem::path(o.input).filename().string() + "   " + clockText(frame.from, 1) + " to " +
                    clockText(frame.to, 1) + "   " + counted(static_cast<long long>(script.events.size()), "event") + ", " +
                    counted(static_cast<long long>(script.animators.size()), "animator");
    picture.legend = grid;
    if (soundRead)
        picture.legend += "      sound: " + std::filesystem::path(media.soundPath).filename().string() + " from " +
                          seconds(media.soundStart);
    if (midiRead)
        picture.legend += "      MIDI: " + std::filesystem::path(media.midiPath).filename().string() + " from " +
                          seconds(media.midiStart);
    std::string error;
    if (!writeTimelinePng(picture, o.png, error)) throw Failure{error};
}

}  // namespace

int drawShowTimeline(const TimelineOptions& options) {
    try {
        draw(options);
        return 0;
    } catch (const Failure& f) {
        std::cerr << "lamina script timeline: " << f.message << "\n";
        return f.status;
    } catch (const toml::parse_error& e) {  // the compiler parsed the same text first
        std::cerr << "lamina script timeline: " << options.input << ": " << e.description() << "\n";
    } catch (const std::bad_alloc&) {
        std::cerr << "lamina script timeline: out of memory\n";
    }
    return 1;
}

void addTimelineVerb(CLI::App& script) {
    static TimelineOptions options;
    static double from = 0, to = 0;
    CLI::App* t = script.add_subcommand("timeline", "Draw the show's timeline, soundtrack and MIDI notes as a PNG");
    t->add_option("SHOW", options.input, "The TOML script or the demo file")->required();
    t->add_option("--png", options.png, "The PNG file to write")->required();
    t->add_option("--data", options.data, "The folder the show's file names are relative to (default: the SHOW's)");
    CLI::Option* fromOption = t->add_option("--from", from, "First second shown (default 0)");
    CLI::Option* toOption = t->add_option("--to", to, "Last second shown (default: the end of the last event)");
    t->add_option("--width", options.width, "Picture width in pixels (default " + std::to_string(options.width) + "; " +
                      std::to_string(timelineMinWidth) + " to " + std::to_string(timelineMaxWidth) + ")")->capture_default_str();
    t->callback([fromOption, toOption] {
        if (fromOption->count()) options.from = from;
        if (toOption->count()) options.to = to;
        if (int code = drawShowTimeline(options)) throw CLI::RuntimeError(code);
    });
}

}  // namespace lamina
