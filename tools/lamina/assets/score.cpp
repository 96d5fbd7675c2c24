#include "assets/score.h"

#include "assets/content.h"
#include "assets/midi_writer.h"

#include <toml++/toml.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <sstream>
#include <stdexcept>

namespace lamina::assets {

int noteNumber(const std::string& name) {
    static const int pitchClass[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    if (name.size() < 2 || name[0] < 'A' || name[0] > 'G') return -1;
    int pc = pitchClass[name[0] - 'A'];
    size_t i = 1;
    if (name[i] == '#') pc += 1, ++i;
    else if (name[i] == 'b') pc -= 1, ++i;
    if (i >= name.size()) return -1;
    int octave = 0;
    bool negative = false;
    if (name[i] == '-') negative = true, ++i;
    if (i >= name.size()) return -1;
    for (; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9') return -1;
        octave = octave * 10 + (name[i] - '0');
    }
    if (negative) octave = -octave;
    const int n = 12 * (octave + 1) + pc;
    return (n >= 0 && n <= 127) ? n : -1;
}

namespace {

struct Chord {
    int root = 0;
    std::vector<int> notes;
};

struct Track {
    std::string name, kind;
    int channel = 0, program = 0, velocity = 100, length = 1, transpose = 0;
    struct Hit {
        int channel, note, velocity;
    };
    std::map<char, std::vector<Hit>> hits;  // drums: step character -> notes struck together
    struct Layer {
        int channel, program;
        const toml::table* mix;
    };
    std::vector<Layer> layers;  // further channels the track plays on (drum layers)
    const toml::table* patterns = nullptr;
};

[[noreturn]] void fail(const std::string& recipe, const std::string& why) {
    throw std::runtime_error(recipe + ": " + why);
}

std::vector<uint8_t> textBytes(const std::string& s) { return {s.begin(), s.end()}; }

class Compiler {
public:
    Compiler(std::string recipe, const toml::table& score) : recipe_(std::move(recipe)), score_(score) {}

    CompiledScore run() {
        CompiledScore out;
        out.bpm = score_["bpm"].value_or(120.0);
        out.division = static_cast<uint16_t>(score_["division"].value_or(480));
        out.beatsPerBar = score_["beats_per_bar"].value_or(4);
        stepsPerBeat_ = score_["steps_per_beat"].value_or(4);
        ticksPerStep_ = out.division / stepsPerBeat_;
        stepsPerBar_ = stepsPerBeat_ * out.beatsPerBar;
        out.tempo = static_cast<uint32_t>(std::lround(60000000.0 / out.bpm));
        readRender(out.render);
        readChords();
        readTracks();
        tracks_.resize(trackInfo_.size());
        writeTrackHeads(out);
        int bar = 0;
        const toml::array* sections = score_["section"].as_array();
        if (!sections) fail(recipe_, "no [[section]]");
        for (const toml::node& node : *sections) {
            const toml::table& s = *node.as_table();
            const std::string name = s["name"].value_or(std::string("section"));
            const int bars = s["bars"].value_or(0);
            if (bars <= 0) fail(recipe_, "section " + name + " has no bars");
            std::vector<std::string> chordNames;
            if (const toml::array* c = s["chords"].as_array())
                for (const toml::node& n : *c) chordNames.push_back(n.value_or(std::string()));
            if (chordNames.empty()) fail(recipe_, "section " + name + " has no chords");
            for (int b = 0; b < bars; ++b) {
                const std::string& chordName = chordNames[static_cast<size_t>(b) % chordNames.size()];
                auto chord = chords_.find(chordName);
                if (chord == chords_.end()) fail(recipe_, "unknown chord " + chordName);
                for (size_t t = 0; t < trackInfo_.size(); ++t) {
                    std::string pattern = s[trackInfo_[t].name].value_or(std::string());
                    if (b == 0 && s["first"][trackInfo_[t].name]) pattern = s["first"][trackInfo_[t].name].value_or(std::string());
                    if (b == bars - 1 && s["last"][trackInfo_[t].name]) pattern = s["last"][trackInfo_[t].name].value_or(std::string());
                    if (pattern.empty()) continue;
                    playBar(t, pattern, b, bar + b, chord->second);
                }
            }
            out.sections.push_back({name, bar, bars});
            bar += bars;
        }
        out.bars = bar;
        const uint32_t endTick = static_cast<uint32_t>(bar) * stepsPerBar_ * ticksPerStep_;
        out.musicSeconds = out.tempo * 1e-6 * (static_cast<double>(endTick) / out.division);
        for (const Track& t : trackInfo_) out.trackNames.push_back(t.name);
        out.midi = writeMidi(tracks_, out.division);
        return out;
    }

private:
    void readRender(RenderSettings& r) {
        const toml::node_view<const toml::node> s = score_["render"];
        r.gain = s["gain"].value_or(r.gain);
        r.reverbRoom = s["reverb_room"].value_or(r.reverbRoom);
        r.reverbDamp = s["reverb_damp"].value_or(r.reverbDamp);
        r.reverbWidth = s["reverb_width"].value_or(r.reverbWidth);
        r.reverbLevel = s["reverb_level"].value_or(r.reverbLevel);
        r.chorusLevel = s["chorus_level"].value_or(r.chorusLevel);
        r.peak = s["peak"].value_or(r.peak);
        r.tailSeconds = s["tail_seconds"].value_or(r.tailSeconds);
        r.loop = s["loop"].value_or(r.loop);
        r.quality = s["quality"].value_or(r.quality);
    }

    int note(const std::string& name) {
        const int n = noteNumber(name);
        if (n < 0) fail(recipe_, "bad note name '" + name + "'");
        return n;
    }

    void readChords() {
        const toml::table* chords = score_["chords"].as_table();
        if (!chords) fail(recipe_, "no [chords]");
        for (const auto& [key, value] : *chords) {
            Chord c;
            const toml::table& t = *value.as_table();
            c.root = note(t["root"].value_or(std::string()));
            if (const toml::array* notes = t["notes"].as_array())
                for (const toml::node& n : *notes) c.notes.push_back(note(n.value_or(std::string())));
            if (c.notes.empty()) fail(recipe_, "chord " + std::string(key.str()) + " has no notes");
            chords_[std::string(key.str())] = c;
        }
    }

    void readTracks() {
        const toml::array* tracks = score_["track"].as_array();
        if (!tracks) fail(recipe_, "no [[track]]");
        for (const toml::node& node : *tracks) {
            const toml::table& t = *node.as_table();
            Track track;
            track.name = t["name"].value_or(std::string());
            track.kind = t["kind"].value_or(std::string("drums"));
            track.channel = t["channel"].value_or(1) - 1;
            track.program = t["program"].value_or(0);
            track.velocity = t["velocity"].value_or(100);
            track.length = t["length"].value_or(1);
            track.transpose = t["transpose"].value_or(0);
            if (track.channel < 0 || track.channel > 15) fail(recipe_, "track " + track.name + ": channel not 1 to 16");
            // A hit is [note, velocity] on the track's channel or [note, velocity, channel]; a
            // list of such hits strikes them together.
            if (const toml::table* hits = t["hits"].as_table())
                for (const auto& [key, value] : *hits) {
                    const toml::array& a = *value.as_array();
                    auto hitOf = [&](const toml::array& h) {
                        return Track::Hit{h.size() > 2 ? h.get(2)->value_or(1) - 1 : track.channel, h.get(0)->value_or(36),
                                          h.get(1)->value_or(100)};
                    };
                    if (!a.empty() && a.get(0)->is_array())
                        for (const toml::node& h : a) track.hits[key.str()[0]].push_back(hitOf(*h.as_array()));
                    else
                        track.hits[key.str()[0]].push_back(hitOf(a));
                }
            if (const toml::array* layers = t["layer"].as_array())
                for (const toml::node& node : *layers) {
                    const toml::table& l = *node.as_table();
                    track.layers.push_back({l["channel"].value_or(1) - 1, l["program"].value_or(0), l["mix"].as_table()});
                }
            track.patterns = score_["patterns"][track.name].as_table();
            trackInfo_.push_back(track);
            const toml::table* mix = t["mix"].as_table();
            mixes_.push_back(mix);
        }
    }

    void message(size_t track, uint32_t tick, uint8_t status, uint8_t d1, uint8_t d2) {
        tracks_[track].messages.push_back({tick, status, d1, d2, {}});
    }

    void metaEvent(size_t track, uint32_t tick, uint8_t type, std::vector<uint8_t> data) {
        tracks_[track].messages.push_back({tick, 0xFF, type, 0, std::move(data)});
    }

    void writeTrackHeads(const CompiledScore& out) {
        for (size_t t = 0; t < trackInfo_.size(); ++t) {
            const Track& track = trackInfo_[t];
            metaEvent(t, 0, 0x03, textBytes(track.name));
            if (t == 0) {
                metaEvent(t, 0, 0x51, {static_cast<uint8_t>(out.tempo >> 16), static_cast<uint8_t>(out.tempo >> 8),
                                       static_cast<uint8_t>(out.tempo)});
                metaEvent(t, 0, 0x58, {static_cast<uint8_t>(out.beatsPerBar), 2, 24, 8});
            }
            std::vector<Track::Layer> channels{{track.channel, track.program, mixes_[t]}};
            channels.insert(channels.end(), track.layers.begin(), track.layers.end());
            for (const Track::Layer& ch : channels) {
                const auto status = [&](int kind) { return static_cast<uint8_t>((kind << 4) | ch.channel); };
                message(t, 0, status(12), static_cast<uint8_t>(ch.program), 0);
                auto cc = [&](const char* key, int controller, int fallback) {
                    const int value = ch.mix ? (*ch.mix)[key].value_or(fallback) : fallback;
                    message(t, 0, status(11), static_cast<uint8_t>(controller), static_cast<uint8_t>(value));
                };
                cc("volume", 7, 100);
                cc("pan", 10, 64);
                cc("reverb", 91, 40);
                cc("chorus", 93, 0);
            }
        }
    }

    // Pattern steps: one character per step. Drums: a hit character from the track's `hits`.
    // Bass: r root, o root an octave up, f fifth, upper case accented. Chords: c the chord.
    // Arp: digits index the chord's notes, going up an octave past the last. '-' holds the
    // previous note one more step; '.' is a rest. Melodies are tokens NOTE/STEPS[:VELOCITY].
    void playBar(size_t t, const std::string& patternName, int barInSection, int bar, const Chord& chord) {
        const Track& track = trackInfo_[t];
        if (!track.patterns || !(*track.patterns)[patternName])
            fail(recipe_, "track " + track.name + ": no pattern " + patternName);
        const toml::node& pattern = *(*track.patterns).get(patternName);
        const uint32_t barTick = static_cast<uint32_t>(bar) * stepsPerBar_ * ticksPerStep_;
        auto playOn = [&](int channel, int key, int velocity, int step, int steps) {
            const auto on = static_cast<uint8_t>(0x90 | channel), off = static_cast<uint8_t>(0x80 | channel);
            key += track.transpose;
            if (key < 0 || key > 127) fail(recipe_, "track " + track.name + ": note out of range");
            const uint32_t start = barTick + static_cast<uint32_t>(step) * ticksPerStep_;
            message(t, start, on, static_cast<uint8_t>(key), static_cast<uint8_t>(std::clamp(velocity, 1, 127)));
            message(t, start + static_cast<uint32_t>(steps) * ticksPerStep_, off, static_cast<uint8_t>(key), 64);
        };
        auto play = [&](int key, int velocity, int step, int steps) { playOn(track.channel, key, velocity, step, steps); };
        if (track.kind == "melody") {
            const std::string text = pattern.value_or(std::string());
            playMelody(t, text, barInSection, barTick, play);
            return;
        }
        const toml::array* bars = pattern.as_array();
        if (!bars || bars->empty()) fail(recipe_, "track " + track.name + ": pattern " + patternName + " is not a list of bars");
        const std::string steps = bars->get(static_cast<size_t>(barInSection) % bars->size())->value_or(std::string());
        if (static_cast<int>(steps.size()) != stepsPerBar_)
            fail(recipe_, "track " + track.name + ": a bar of pattern " + patternName + " is not " +
                              std::to_string(stepsPerBar_) + " steps");
        for (int s = 0; s < stepsPerBar_; ++s) {
            const char c = steps[static_cast<size_t>(s)];
            if (c == '.' || c == '-') continue;
            int length = track.kind == "drums" ? track.length : 1;
            if (track.kind != "drums")
                while (s + length < stepsPerBar_ && steps[static_cast<size_t>(s + length)] == '-') ++length;
            const bool accent = std::isupper(static_cast<unsigned char>(c)) != 0;
            const int velocity = accent ? std::min(127, track.velocity + 20) : track.velocity;
            if (track.kind == "drums") {
                auto hit = track.hits.find(c);
                if (hit == track.hits.end()) fail(recipe_, "track " + track.name + ": no hit '" + std::string(1, c) + "'");
                for (const Track::Hit& h : hit->second) playOn(h.channel, h.note, h.velocity, s, length);
            } else if (track.kind == "bass") {
                const char k = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                const int key = k == 'o' ? chord.root + 12 : k == 'f' ? chord.root + 7 : chord.root;
                play(key, velocity, s, length);
            } else if (track.kind == "chords") {
                for (int n : chord.notes) play(n, velocity, s, length);
            } else if (track.kind == "arp") {
                if (c < '0' || c > '9') fail(recipe_, "track " + track.name + ": arp steps are digits");
                const int i = c - '0';
                const int n = static_cast<int>(chord.notes.size());
                play(chord.notes[static_cast<size_t>(i % n)] + 12 * (i / n), velocity, s, length);
            } else {
                fail(recipe_, "track " + track.name + ": unknown kind " + track.kind);
            }
        }
    }

    template <typename Play>
    void playMelody(size_t t, const std::string& text, int barInSection, uint32_t, Play& play) {
        // The melody spans whole bars; this bar plays its part of it.
        std::istringstream in(text);
        std::string token;
        struct Note {
            int key, velocity, step, steps;
        };
        std::vector<Note> notes;
        int step = 0;
        while (in >> token) {
            if (token == "|") continue;
            const size_t slash = token.find('/');
            if (slash == std::string::npos) fail(recipe_, "track " + trackInfo_[t].name + ": melody token '" + token + "' has no /STEPS");
            const std::string name = token.substr(0, slash);
            const size_t colon = token.find(':', slash);
            const int steps = std::stoi(token.substr(slash + 1, colon - slash - 1));
            const int velocity = colon == std::string::npos ? trackInfo_[t].velocity : std::stoi(token.substr(colon + 1));
            if (name != "r") notes.push_back({note(name), velocity, step, steps});
            step += steps;
        }
        if (step == 0 || step % stepsPerBar_ != 0)
            fail(recipe_, "track " + trackInfo_[t].name + ": a melody must fill whole bars");
        const int melodyBars = step / stepsPerBar_;
        const int first = (barInSection % melodyBars) * stepsPerBar_;
        for (const Note& n : notes)
            if (n.step >= first && n.step < first + stepsPerBar_) play(n.key, n.velocity, n.step - first, n.steps);
    }

    std::string recipe_;
    const toml::table& score_;
    int stepsPerBeat_ = 4, stepsPerBar_ = 16;
    uint32_t ticksPerStep_ = 120;
    std::map<std::string, Chord> chords_;
    std::vector<Track> trackInfo_;
    std::vector<const toml::table*> mixes_;
    std::vector<MidiTrackData> tracks_;
};

}  // namespace

CompiledScore compileScore(const std::string& recipeName) {
    toml::table score;
    try {
        score = toml::parse(contentText(recipeName), std::string_view(recipeName));
    } catch (const toml::parse_error& e) {
        std::ostringstream why;
        why << e.description() << " at line " << e.source().begin.line;
        fail(recipeName, why.str());
    }
    return Compiler(recipeName, score).run();
}

}  // namespace lamina::assets
