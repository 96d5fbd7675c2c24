// lamina video join: the videos of a capture's parts made one, the pictures copied as they are
// and the soundtrack rendered once from the show over the whole.
#pragma once

#include <string>
#include <vector>

namespace lamina {

struct JoinOptions {
    std::vector<std::string> parts;  // videos of `lamina capture --part`, in any order
    std::string showDir;             // the show they were captured from, for the soundtrack
    std::string output;
};

struct JoinResult {
    bool ok = false;
    std::string error;
    long frames = 0;
};

// Runs once per process, as runCapture does: the platform is set up to play the show unseen.
JoinResult joinVideos(const JoinOptions& options);

}  // namespace lamina
