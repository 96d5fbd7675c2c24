// The answer to the `status` command: the player's state as one line of JSON.
#pragma once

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
};

// One JSON object on one line, no newline, keys in this order:
//   {"time":12.5,"paused":false,"seeking":{"to":150,"done":0.63},"speed":1,"loop":[2,4],
//    "fps":60,"checkpoints":{"count":40,"bytes":1234567,"to":80.5,"warm":false},
//    "reload":{"ok":true,"message":"","ms":31,"recreated":["fog"]},
//    "problems":["data/a.glsl:2: error: ..."],"rss_kb":81234}
// seeking, loop and reload are null when absent. Numbers are the shortest text that reads back as the
// same double; NaN and infinities are written as null. Strings are escaped for JSON, and bytes
// that are not UTF-8 become U+FFFD.
std::string statusJson(const LiveStatus& status);

}  // namespace lamina
