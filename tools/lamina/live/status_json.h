// The answer to the `status` command: the player's state as one line of JSON.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace lamina {

// How the last reload of the show went.
struct ReloadReport {
    bool ok = false;
    std::string message;                // what failed, or a summary of what changed
    long ms = 0;                        // wall-clock milliseconds the reload took
    std::vector<std::string> recreated; // names of the effects built anew
};

struct LiveStatus {
    // Times in seconds are the frames' places on the 60 fps grid, written as a float is
    // (frame 720 is at 12, not at the 12.000001 its stepped clock reaches).
    double time = 0.0;                              // demo time, seconds
    bool paused = false;
    // A seek going on in slices: its target in seconds, and how far it is from 0 to 1.
    std::optional<std::pair<double, double>> seeking;
    double speed = 1.0;                             // playback rate
    std::optional<std::pair<double, double>> loop;  // start and end, seconds
    double fps = 0.0;                               // frames drawn per wall-clock second
    // The checkpoints seeks start from: how many, their packed bytes, the furthest in
    // seconds, and whether they reach the show's end.
    size_t checkpoints = 0;
    size_t checkpointBytes = 0;
    double checkpointsTo = 0.0;
    bool warm = false;
    std::optional<ReloadReport> reload;             // none before the first reload
    // What files and effects reported since the show last loaded, one line each as the
    // banner shows them ("path: what"); none for a show that loads and plays cleanly.
    std::vector<std::string> problems;
    long rssKb = 0;                                 // resident memory, KiB

    // What the HUD shows besides, for the studio's page.
    int64_t frame = 0;                              // on the 60 fps grid
    double end = 0.0;                               // the show's last moment, seconds
    long revision = 0;                              // reloads that compiled
    double tempo = 0.0;                             // beats per minute
    long bar = 1, beat = 1;                         // bar.beat of time, from 1
    std::optional<std::pair<double, double>> loopRange;  // the loop kept while it is off too
    bool hud = false;                               // the window's HUD is on
    std::vector<int> active;                        // indices of the events playing at time
    std::vector<float> spectrumBars, midiBars;      // the HUD's bars, 0 to 1
    std::optional<std::pair<std::string, bool>> editor;  // a sync editor's address, connected
};

// The status as a JSON object, keys in this order:
//   {"time":12.5,"paused":false,"seeking":{"to":150,"done":0.63},"speed":1,"loop":[2,4],
//    "fps":60,"checkpoints":{"count":40,"bytes":1234567,"to":80.5,"warm":false},
//    "reload":{"ok":true,"message":"","ms":31,"recreated":["fog"]},
//    "problems":["data/a.glsl:2: error: ..."],"rss_kb":81234,
//    "frame":750,"end":220,"revision":3,"tempo":132,"bar":7,"beat":3,"loop_range":[2,4],
//    "hud":true,"active":[0,4],"bars":{"spectrum":[...],"midi":[...]},
//    "editor":{"address":"127.0.0.1:1338","connected":true}}
// seeking, loop, loop_range, reload and editor are null when absent. Numbers read back as the
// same double, whole ones without a decimal point; NaN and infinities are null. Bars have
// three decimals. Strings that are not UTF-8 get U+FFFD for each stray byte.
nlohmann::ordered_json statusObject(const LiveStatus& status);

// statusObject on one line, without a newline.
std::string statusJson(const LiveStatus& status);

// A double as JSON: whole numbers of up to 2^53 as integers (so 4 reads "4", not "4.0"), other
// finite ones as the shortest decimal that reads back, NaN and infinities as null.
nlohmann::ordered_json jsonNumber(double value);

}  // namespace lamina
