// lamina video join PARTS... -o OUT.mp4 --show DIR
#include "capture/video_join.h"
#include "number_text.h"
#include "commands.h"

#include <cstdio>
#include <memory>

namespace lamina {

void addVideoCommand(CLI::App& lamina) {
    CLI::App* video = lamina.add_subcommand("video", "Work with captured videos");
    video->require_subcommand(1);
    auto options = std::make_shared<JoinOptions>();
    CLI::App* join = video->add_subcommand(
        "join", "Join the videos of lamina capture --part into one: the pictures are copied as "
                "they are, the soundtrack is rendered once from the show over the whole");
    join->add_option("PARTS", options->parts, "The parts' videos, in any order")->required();
    join->add_option("-o,--output", options->output, "The joined MP4")->required();
    join->add_option("--show", options->showDir, "The show folder the parts were captured from")
        ->required();
    join->callback([options] {
        JoinResult result = joinVideos(*options);
        if (!result.ok) {
            std::fprintf(stderr, "lamina video join: %s\n", result.error.c_str());
            throw CLI::RuntimeError(1);
        }
        std::fprintf(stderr, "lamina video join: %s from %s\n", counted(result.frames, "frame").c_str(),
                     counted(static_cast<long long>(options->parts.size()), "part").c_str());
        std::printf("%s\n", options->output.c_str());
    });
}

}  // namespace lamina
