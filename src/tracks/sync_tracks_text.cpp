#include "tracks/sync_tracks_text.h"

#include "script/timeline.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace Demo {
namespace {

bool readNumber(const std::string& text, double& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    out = std::strtod(text.c_str(), &end);
    return errno == 0 && end == text.c_str() + text.size() && std::isfinite(out);
}

}  // namespace

SyncTracksText parseSyncTracksText(const std::string& text) {
    SyncTracksText parsed;
    parsed.firstChannel = firstTrackChannel;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        if (line.empty()) continue;
        const size_t equals = line.find('=');
        const std::string key = line.substr(0, equals);
        const std::string value = equals == std::string::npos ? std::string() : line.substr(equals + 1);
        double number = 0.0;
        if (equals == std::string::npos) {
            parsed.problems.push_back("\"" + line + "\" is not Key=value");
        } else if (key == "Track") {
            if (value.empty()) parsed.problems.push_back("a Track line without a name");
            else parsed.tracks.push_back(value);
        } else if (key == "Rows Per Beat") {
            if (readNumber(value, number) && number > 0.0 && number <= 1000.0) parsed.rowsPerBeat = number;
            else parsed.problems.push_back("Rows Per Beat \"" + value + "\" is not a number above 0, at most 1000");
        } else if (key == "Tempo") {
            if (readNumber(value, number) && number > 0.0 && number <= 1000.0) parsed.tempo = number;
            else parsed.problems.push_back("Tempo \"" + value + "\" is not beats per minute above 0, at most 1000");
        } else if (key == "Channel") {
            if (readNumber(value, number) && number == std::floor(number) && number >= firstTrackChannel &&
                number < syncChannelCount)
                parsed.firstChannel = static_cast<int32_t>(number);
            else
                parsed.problems.push_back("Channel \"" + value + "\" is not a channel from " +
                                          std::to_string(firstTrackChannel) + " to " +
                                          std::to_string(syncChannelCount - 1));
        } else {
            parsed.problems.push_back("unknown setting \"" + key + "\"");
        }
    }
    if (parsed.firstChannel + static_cast<int64_t>(parsed.tracks.size()) > syncChannelCount)
        parsed.problems.push_back(std::to_string(parsed.tracks.size()) + " tracks from channel " +
                                  std::to_string(parsed.firstChannel) + " run past the last channel, " +
                                  std::to_string(syncChannelCount - 1));
    return parsed;
}

}  // namespace Demo
