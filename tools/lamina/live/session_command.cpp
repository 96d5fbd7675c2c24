#include "live/session_command.h"

#include "platform/platform.h"

#include <cctype>
#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <vector>

namespace lamina {
namespace {

// A loop must hold at least one frame of the live grid (FramePlayback::liveFramesPerSecond):
// a shorter one would round to an empty loop, which plays as no loop at all.
constexpr double liveFrameSeconds = 1.0 / 60.0;
// The longest wait-reload: a day, far inside what the loop's clock can add without overflow.
constexpr double maxWaitSeconds = 86400.0;

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string trimmed(const std::string& text) {
    size_t begin = 0, end = text.size();
    while (begin < end && isSpace(text[begin])) ++begin;
    while (end > begin && isSpace(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && isSpace(text[i])) ++i;
        size_t start = i;
        while (i < text.size() && !isSpace(text[i])) ++i;
        if (i > start) out.push_back(text.substr(start, i - start));
    }
    return out;
}

// [+-] digits [. digits] [e [+-] digits], with at least one digit before the exponent. Checked
// by hand because from_chars would also take "inf", "nan" and hex.
bool isDecimal(const std::string& s) {
    size_t i = 0, n = s.size();
    auto digits = [&] {
        size_t start = i;
        while (i < n && s[i] >= '0' && s[i] <= '9') ++i;
        return i - start;
    };
    if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
    size_t mantissa = digits();
    if (i < n && s[i] == '.') {
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0) return false;
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
        if (digits() == 0) return false;
    }
    return i == n;
}

// The value of a finite decimal, or the error "<command>: '<word>' is not a number".
std::optional<double> number(const std::string& command, const std::string& word, std::string& error) {
    double value = 0.0;
    if (isDecimal(word)) {
        const char* first = word.data() + (word[0] == '+' ? 1 : 0);
        auto [end, status] = std::from_chars(first, word.data() + word.size(), value);
        if (status == std::errc() && end == word.data() + word.size() && std::isfinite(value))
            return value;
        error = command + ": '" + word + "' is not a finite number";
        return std::nullopt;
    }
    error = command + ": '" + word + "' is not a number";
    return std::nullopt;
}

// The line's words after the command, checked for count: "missing <what>" when short,
// "unexpected argument" when long.
bool argumentCount(const std::vector<std::string>& w, size_t wanted, size_t optional,
                   const std::string& command, const char* missing, std::string& error) {
    size_t given = w.size() - 1;
    if (given < wanted) {
        error = command + ": missing " + missing;
        return false;
    }
    if (given > wanted + optional) {
        error = command + ": unexpected argument '" + w[1 + wanted + optional] + "'";
        return false;
    }
    return true;
}

struct Plain {
    const char* name;
    LiveCommandKind kind;
    bool fromStudio;  // the page may send it
};
const Plain plainCommands[] = {
    {"pause", LiveCommandKind::Pause, true},
    {"play", LiveCommandKind::Play, true},
    {"toggle-play", LiveCommandKind::TogglePlay, true},
    {"step", LiveCommandKind::Step, true},
    {"slower", LiveCommandKind::Slower, true},
    {"faster", LiveCommandKind::Faster, true},
    {"loop-toggle", LiveCommandKind::LoopToggle, true},
    {"loop-in", LiveCommandKind::LoopIn, true},
    {"loop-out", LiveCommandKind::LoopOut, true},
    {"home", LiveCommandKind::Home, true},
    {"cancel-seek", LiveCommandKind::CancelSeek, true},
    {"hud", LiveCommandKind::Hud, true},
    {"reload", LiveCommandKind::Reload, true},
    {"status", LiveCommandKind::Status, true},
    {"quit", LiveCommandKind::Quit, false},
    {"screenshot", LiveCommandKind::Screenshot, false},
};

LiveCommandLine failure(std::string error) {
    LiveCommandLine line;
    line.error = std::move(error);
    return line;
}

LiveCommandLine success(const LiveCommand& command) {
    LiveCommandLine line;
    line.command = command;
    return line;
}

}  // namespace

LiveCommandLine parseLiveCommand(const std::string& text) {
    const std::string line = trimmed(text);
    const std::vector<std::string> w = words(line);
    if (w.empty()) return {};
    const std::string& name = w[0];
    LiveCommand command;
    std::string error;

    for (const Plain& plain : plainCommands) {
        if (name != plain.name) continue;
        if (!argumentCount(w, 0, 0, name, "", error)) return failure(error);
        command.kind = plain.kind;
        return success(command);
    }

    if (name == "seek") {
        if (!argumentCount(w, 1, 0, name, "time", error)) return failure(error);
        auto t = number(name, w[1], error);
        if (!t) return failure(error);
        if (*t < 0.0) return failure("seek: " + w[1] + " is negative");
        command.kind = LiveCommandKind::Seek;
        command.time = *t + 0.0;  // -0 reads as 0
        return success(command);
    }
    if (name == "speed") {
        if (!argumentCount(w, 1, 0, name, "factor", error)) return failure(error);
        auto x = number(name, w[1], error);
        if (!x) return failure(error);
        if (*x < 0.25 || *x > 4.0) return failure("speed: " + w[1] + " is outside 0.25 to 4");
        command.kind = LiveCommandKind::Speed;
        command.speed = *x;
        return success(command);
    }
    if (name == "loop") {
        if (w.size() >= 2 && w[1] == "off") {
            if (w.size() > 2) return failure("loop off: unexpected argument '" + w[2] + "'");
            command.kind = LiveCommandKind::LoopOff;
            return success(command);
        }
        if (!argumentCount(w, 1, 1, name, "start and end (or 'off')", error)) return failure(error);
        if (!argumentCount(w, 2, 0, name, "end", error)) return failure(error);
        auto a = number(name, w[1], error);
        if (!a) return failure(error);
        auto b = number(name, w[2], error);
        if (!b) return failure(error);
        if (*a < 0.0) return failure("loop: start " + w[1] + " is negative");
        if (*b < 0.0) return failure("loop: end " + w[2] + " is negative");
        if (!(*a < *b)) return failure("loop: start " + w[1] + " is not before end " + w[2]);
        if (*b - *a < liveFrameSeconds)
            return failure("loop: " + w[1] + " to " + w[2] + " is shorter than a frame (1/60 s)");
        command.kind = LiveCommandKind::Loop;
        command.loopStart = *a;
        command.loopEnd = *b;
        return success(command);
    }
    if (name == "beats") {
        if (!argumentCount(w, 1, 0, name, "count", error)) return failure(error);
        auto n = number(name, w[1], error);
        if (!n) return failure(error);
        if (*n != std::floor(*n) || std::fabs(*n) > 10000.0)
            return failure("beats: " + w[1] + " is not a whole number from -10000 to 10000");
        command.kind = LiveCommandKind::Beats;
        command.count = *n + 0.0;
        return success(command);
    }
    if (name == "event" || name == "marker") {
        if (!argumentCount(w, 1, 0, name, "direction", error)) return failure(error);
        auto d = number(name, w[1], error);
        if (!d) return failure(error);
        if (*d != 1.0 && *d != -1.0) return failure(name + ": " + w[1] + " is not -1 or 1");
        command.kind = name == "event" ? LiveCommandKind::Event : LiveCommandKind::Marker;
        command.direction = *d > 0 ? 1 : -1;
        return success(command);
    }
    if (name == "shot") {
        if (w.size() < 2) return failure("shot: missing path");
        command.kind = LiveCommandKind::Shot;
        command.path = trimmed(line.substr(name.size()));
        return success(command);
    }
    if (name == "wait-reload") {
        if (!argumentCount(w, 0, 1, name, "", error)) return failure(error);
        command.kind = LiveCommandKind::WaitReload;
        if (w.size() == 2) {
            auto s = number(name, w[1], error);
            if (!s) return failure(error);
            if (!(*s > 0.0)) return failure("wait-reload: " + w[1] + " is not positive");
            if (*s > maxWaitSeconds)
                return failure("wait-reload: " + w[1] + " is longer than a day (86400 s)");
            command.waitSeconds = *s;
        }
        return success(command);
    }
    // Commands are lower case; a line whose command is one in other letters is named as it
    // should be, its arguments (a path) as they were.
    std::string lower = name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    lower += line.substr(name.size());
    if (lower != line && parseLiveCommand(lower).command)
        return failure("unknown command '" + name + "' (commands are lower case: '" + lower + "')");
    return failure("unknown command '" + name + "' (man lamina lists them under LIVE COMMANDS)");
}

namespace {

// The named fields each command with arguments takes from a JSON message, in the order the
// line form takes its words.
struct StudioArguments {
    const char* command;
    const char* fields[2];
};
const StudioArguments studioArguments[] = {
    {"seek", {"time", nullptr}},
    {"speed", {"speed", nullptr}},
    {"loop", {"start", "end"}},
    {"beats", {"count", nullptr}},
    {"event", {"direction", nullptr}},
    {"marker", {"direction", nullptr}},
};

// The shortest text that reads back as the same double, so the line parser sees the value the
// page sent.
std::string numberWord(double value) {
    char text[32];
    auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

}  // namespace

LiveCommandLine parseStudioCommand(const nlohmann::json& message) {
    if (!message.is_object()) return failure("a command is a JSON object");
    auto cmd = message.find("cmd");
    if (cmd == message.end() || !cmd->is_string()) return failure("a command needs \"cmd\", a string");
    const std::string name = cmd->get<std::string>();
    // Only the page's own commands: words in its name would be taken for arguments.
    if (name.empty() || name.find_first_of(" \t\r\n\v\f") != std::string::npos)
        return failure("unknown command '" + name + "'");
    for (const Plain& plain : plainCommands)
        if (name == plain.name && !plain.fromStudio) return failure(name + ": not available from the studio");
    if (name == "shot" || name == "wait-reload")
        return failure(name + ": not available from the studio");
    if (name == "loop-off") return parseLiveCommand("loop off");
    std::string line = name;
    for (const StudioArguments& arguments : studioArguments) {
        if (name != arguments.command) continue;
        for (const char* field : arguments.fields) {
            if (!field) break;
            auto value = message.find(field);
            if (value == message.end()) return failure(name + ": missing \"" + field + "\"");
            if (!value->is_number()) return failure(name + ": \"" + field + "\" must be a number");
            line += " " + numberWord(value->get<double>());
        }
    }
    return parseLiveCommand(line);
}

std::optional<LiveCommand> commandForKey(int key, bool shift) {
    LiveCommand command;
    const struct {
        int key;
        LiveCommandKind kind;
    } plainKeys[] = {
        {platform::keys::escape, LiveCommandKind::Escape},
        {' ', LiveCommandKind::TogglePlay},
        {platform::keys::home, LiveCommandKind::Home},
        {'[', LiveCommandKind::LoopIn},
        {']', LiveCommandKind::LoopOut},
        {'l', LiveCommandKind::LoopToggle},
        {'L', LiveCommandKind::LoopToggle},
        {'-', LiveCommandKind::Slower},
        {'=', LiveCommandKind::Faster},
        {'+', LiveCommandKind::Faster},
        {'.', LiveCommandKind::Step},
        {'h', LiveCommandKind::Hud},
        {'H', LiveCommandKind::Hud},
        {platform::keys::f5, LiveCommandKind::Reload},
        {'s', LiveCommandKind::Screenshot},
        {'S', LiveCommandKind::Screenshot},
    };
    for (const auto& k : plainKeys) {
        if (key != k.key) continue;
        command.kind = k.kind;
        return command;
    }
    if (key == platform::keys::left || key == platform::keys::right) {
        command.kind = LiveCommandKind::Beats;
        command.count = (shift ? 16.0 : 1.0) * (key == platform::keys::left ? -1.0 : 1.0);
        return command;
    }
    if (key == platform::keys::pageUp || key == platform::keys::pageDown) {
        // With Shift, the markers the studio shows on its ruler.
        command.kind = shift ? LiveCommandKind::Marker : LiveCommandKind::Event;
        command.direction = key == platform::keys::pageUp ? -1 : 1;
        return command;
    }
    return std::nullopt;
}

std::string errorReply(const std::string& text) {
    std::string reply = "error " + text;
    for (char& c : reply)
        if (c == '\n' || c == '\r') c = ' ';
    return reply;
}

}  // namespace lamina
